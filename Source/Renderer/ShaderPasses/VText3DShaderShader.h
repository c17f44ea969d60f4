// The pass of text placed in the world (a mesh-buffer object per text, kind 4): before
// each text it receives the video size ("vViewportSize") and the half width of the text
// from the object's record ("fTextHalfWidth"). Other kinds of object are skipped; a
// kind-4 item without a mesh-buffer object gets nothing written and is drawn.
#pragma once

#include "Base/VBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

struct VPassConstantName_t;

class V_EXPORT VText3DShaderShader : public VCompiledShaderPass {
 public:
  enum { CONSTANT_VIEWPORTSIZE = 0, CONSTANT_TEXTHALFWIDTH = 1, CONSTANT_COUNT = 2 };
  static const VPassConstantName_t s_Constants[CONSTANT_COUNT];

  VText3DShaderShader() = default;
  ~VText3DShaderShader() override = default;

  // Looks up the vertex-stage registers by name and installs OnBeforeDraw.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;
  // Nothing: the pass's constants are all per object.
  void UpdateShaderParameters() {}
  // Kind 4: (width, height, 0, 1) and (h, h, h, 1) with h the record's word 0 (0 without
  // a record); draws. Other kinds: skipped.
  static int OnBeforeDraw(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  int GetViewportSizeConstant() const { return m_iConstants[CONSTANT_VIEWPORTSIZE]; }
  int GetTextHalfWidthConstant() const { return m_iConstants[CONSTANT_TEXTHALFWIDTH]; }

  V_DECLARE_DYNCREATE(VText3DShaderShader)

 private:
  int m_iConstants[CONSTANT_COUNT] = {-1, -1};
};
