// A development view that shows a renderer texture full-screen: the shadow map of
// the scene's shadow-casting light (type 0) or the renderer's depth texture (type
// 1). Priority 10002080.
#pragma once

#include "Renderer/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VPostProcessDebug : public VPostProcessFrameBase {
 public:
  enum eDebugType : int { DEBUG_SHADOWMAP = 0, DEBUG_DEPTHMAP = 1 };

  explicit VPostProcessDebug(IVRendererNode* node = nullptr);
  ~VPostProcessDebug() override;

  void DeInitializePostProcessor() override;

  void ShowEffect(bool bShow);
  bool GetEffectVisible() const { return m_bShow; }
  // "m_bShow" ("Show", "Hide") and "m_eType" ("ShadowMap", "DepthMap").
  void OnVariableValueChanged(const char* szName, const char* szValue);

  int m_eType = DEBUG_SHADOWMAP;

  V_DECLARE_DYNCREATE(VPostProcessDebug)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  void _OnInitialized() override { ShowEffect(m_bShow); }

 private:
  VCompiledTechniquePtr m_spTechnique;
  VisRenderableTexturePtr m_spScratch;
  bool m_bShow = false;
};
