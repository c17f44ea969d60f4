// Screen-space outline of entities: drawn from the textures of the normal pre-pass
// (VNormalRenderer), with a depth threshold and a depth range, in a colour, over the
// scene. An editor component (display name "OutlinePostProcessing") with its
// properties and stored fields; the game never sets its chain up at run time:
// InitializePostProcessor does nothing, so a scene that holds one draws no outline.
// SetUpChain gives it its techniques, contexts, intermediate texture, size and
// normal pre-pass; Execute and DeInitializePostProcessor work on what it was given.
// Priority 10002010.
#pragma once

#include <memory>

#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Renderer/ScreenEffects/VNormalRenderer.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"

class VPostProcessOutline : public VPostProcessFrameBase {
 public:
  enum eType : int { PIXELSHADER2 = 0, PIXELSHADER3 = 1 };
  enum eViewportSize : int { VIEWPORT_NO = 0, VIEWPORT_HALFSIZE = 1, VIEWPORT_QUATERSIZE = 2 };
  // The techniques: the edge and compose passes of PixelShader2, the edge and copy passes of PixelShader3.
  enum eTechnique { TECH_EDGE2 = 0, TECH_COMPOSE2, TECH_EDGE3, TECH_COPY3, TECH_COUNT };

  explicit VPostProcessOutline(IVRendererNode* node = nullptr);
  ~VPostProcessOutline() override;

  // Does nothing: the outline chain is not set up at run time.
  void InitializePostProcessor() override {}
  // When the chain was set up: releases the techniques and the texture, takes the
  // target context off the node, lets go of the second context and ends the pre-pass.
  void DeInitializePostProcessor() override;
  // The passes of m_eType (other values draw nothing); nothing before SetUpChain.
  void Execute() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // m_eType (int; loaded as PixelShader3 whatever was stored), the active flag (bool), the
  // renderer node (joined), m_uiColor, m_fDepthRange, m_fGapDepth, m_fOutLineThickness,
  // m_eViewportSize (int).
  void Serialize(VArchive& ar) override;

  // Gives the post-processor what Execute draws with: the four techniques, the target
  // context (into the intermediate texture; it joins the node's container with a render
  // loop that calls Execute), the second context (into the final target), the
  // intermediate texture, the size of the edge filter's texel steps, the constants
  // switch and the normal pre-pass (owned; null for none). Marks it initialised.
  // Nothing without a node.
  void SetUpChain(VCompiledTechnique* const techniques[TECH_COUNT], VisRenderContext_cl* pTargetContext,
                  VisRenderContext_cl* pSecondContext, VTextureObject* pIntermediate, int iWidth, int iHeight, bool bConstants,
                  VNormalRenderer* pNormalRenderer);

  VNormalRenderer* GetNormalRenderer() const { return m_pNormalRenderer.get(); }
  VisRenderContext_cl* GetSecondContext() const { return m_spSecondContext; }

  int m_eType = PIXELSHADER2;
  float m_fDepthRange = 1000.0f;
  VColorRef m_uiColor{0, 0, 0, 255};
  float m_fGapDepth = 0.05f;
  float m_fOutLineThickness = 1.2f;
  int m_eViewportSize = VIEWPORT_NO;
  int m_iWidth = 0, m_iHeight = 0;
  bool m_bConstants = false;

  V_DECLARE_SERIAL(VPostProcessOutline, )
  V_DECLARE_VARTABLE(VPostProcessOutline)

 protected:
  bool _CreateContext() override { return false; }
  bool _CreateTechniques(VShaderEffectLib*) override { return false; }

 private:
  // The normal pre-pass's two textures (null without a pre-pass).
  VTextureObject* NormalTexture() const;
  VTextureObject* NormalInfoTexture() const;
  // "g_vDepthData": the gap depth and the target context's far plane over the depth range.
  void WriteDepthData(VShaderConstantBuffer* buffer) const;
  void WriteEdgeColor(VShaderConstantBuffer* buffer) const;
  // The thickness, 1.0 when it is 0 or less (kept).
  float ClampThickness();

  VTextureObjectPtr m_spIntermediate;
  VisRenderContextPtr m_spSecondContext;
  VCompiledTechniquePtr m_spTechniques[TECH_COUNT];
  std::unique_ptr<VNormalRenderer> m_pNormalRenderer;
};
