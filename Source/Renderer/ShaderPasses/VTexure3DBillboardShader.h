// The pass of billboards placed in the world (a mesh-buffer object per billboard, kind
// 4): before each billboard it receives, from the object's record, its size shrunk by
// how far it has faded with the camera's distance and its fade distances ("vTexSize"),
// and its shape pair ("ShapeParameters"). Other kinds of object are skipped; a kind-4
// item without a mesh-buffer object gets nothing written and is drawn.
#pragma once

#include "Base/VBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

struct VPassConstantName_t;

class V_EXPORT VTexure3DBillboardShader : public VCompiledShaderPass {
 public:
  enum { CONSTANT_SHAPEPARAMETERS = 0, CONSTANT_TEXSIZE = 1, CONSTANT_COUNT = 2 };
  static const VPassConstantName_t s_Constants[CONSTANT_COUNT];

  VTexure3DBillboardShader() = default;
  ~VTexure3DBillboardShader() override = default;

  // Looks up the vertex-stage registers by name and installs OnBeforeDraw.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;
  // Nothing: the pass's constants are all per object.
  void UpdateShaderParameters() {}
  // Kind 4 with a record: ((1 - t) w0, (1 - t) w1, w2, w3) and (w4, w5, 0, 1); without
  // one (0, 0, 0, 1) for the size and no shape; draws. Other kinds: skipped.
  static int OnBeforeDraw(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);

  int GetShapeParametersConstant() const { return m_iConstants[CONSTANT_SHAPEPARAMETERS]; }
  int GetTexSizeConstant() const { return m_iConstants[CONSTANT_TEXSIZE]; }

  V_DECLARE_DYNCREATE(VTexure3DBillboardShader)

 private:
  int m_iConstants[CONSTANT_COUNT] = {-1, -1};
};
