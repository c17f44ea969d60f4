// Base of the screen effects that draw one full-screen pass with one technique into
// the renderer's final colour target (the screen filter, the debug view): the
// context with its scratch texture, the technique, the shown flag with the show and
// hide rule, and the tear-down that takes the effect out of the scene manager.
#pragma once

#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VFullScreenPostProcessBase : public VPostProcessFrameBase {
 public:
  ~VFullScreenPostProcessBase() override = default;

  void DeInitializePostProcessor() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  // Shown: active and the context rendering; hidden: neither.
  void ShowEffect(bool bShow);
  bool GetEffectVisible() const { return m_bShow; }

  V_DECLARE_DYNAMIC(VFullScreenPostProcessBase)

 protected:
  VFullScreenPostProcessBase(IVRendererNode* node, float priority, const char* szContextName, const char* szClassName, const char* szTechnique);

  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // The technique, the scratch texture and the context.
  void _DestroyContext() override;
  // The stored visibility is applied again once initialised.
  void _OnInitialized() override { ShowEffect(m_bShow); }
  // Lets go of the scene manager's reference to this effect (when it holds this one).
  virtual void _ForgetInSceneManager() = 0;
  // "m_bShow" with "Show" or "Hide"; true when the name was "m_bShow".
  bool HandleShowVariable(const char* szName, const char* szValue);

  VCompiledTechniquePtr m_spTechnique;
  VisRenderableTexturePtr m_spScratch;
  bool m_bShow = false;

 private:
  const char* m_szContextName;
  const char* m_szClassName;
  const char* m_szTechnique;
};
