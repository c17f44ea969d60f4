// The pass of textures placed in the world (a mesh-buffer object per picture, kind 4):
// before each picture it receives the video size ("vViewportSize") and, from the
// object's record, its size ("vTexSize") and offset ("vPosOffset"), both shrunk by how
// far the picture has faded with the camera's distance and scaled by the view rate.
// Other kinds of object are skipped; a kind-4 item without a mesh-buffer object gets
// nothing written and is drawn.
//
// The view rate is the host's: SetViewRate derives it from the video size (1 at
// 1920 x 1080 and below) and it stays for the run; ResetViewRate (at the plug-in's
// shut-down) puts it back to 1.
#pragma once

#include "Base/VBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

struct VPassConstantName_t;

class V_EXPORT VTexure3DShaderShader : public VCompiledShaderPass {
 public:
  enum { CONSTANT_VIEWPORTSIZE = 0, CONSTANT_TEXSIZE = 1, CONSTANT_POSOFFSET = 2, CONSTANT_COUNT = 3 };
  static const VPassConstantName_t s_Constants[CONSTANT_COUNT];

  VTexure3DShaderShader() = default;
  ~VTexure3DShaderShader() override = default;

  // Looks up the vertex-stage registers by name and installs OnBeforeDraw.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;
  // Nothing: the pass's constants are all per object.
  void UpdateShaderParameters() {}
  // Kind 4: the video size; with a record ((1 - t) w0 r, (1 - t) w1 r, 0, 0) and
  // ((1 - t) w4 r, (1 - t) w5 r, 0, 0) (t the fade, r the view rate), without one
  // (0, 0, 0, 1) for both; draws. Other kinds: skipped.
  static int OnBeforeDraw(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  // The view rate from a video size: the smaller of width / 1920 and height / 1080 when
  // it is at least 1, else 1.
  static void SetViewRate(int iWidth, int iHeight);
  static float GetViewRate();
  static void ResetViewRate();

  int GetViewportSizeConstant() const { return m_iConstants[CONSTANT_VIEWPORTSIZE]; }
  int GetTexSizeConstant() const { return m_iConstants[CONSTANT_TEXSIZE]; }
  int GetPosOffsetConstant() const { return m_iConstants[CONSTANT_POSOFFSET]; }

  V_DECLARE_DYNCREATE(VTexure3DShaderShader)

 private:
  int m_iConstants[CONSTANT_COUNT] = {-1, -1, -1};
};
