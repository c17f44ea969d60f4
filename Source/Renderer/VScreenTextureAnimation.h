// A cycling sequence of up to five full-screen textures laid over the scene,
// blending from one to the next over time (the fog textures when none is named).
// Priority 10003000, the last of the game's post-processors.
#pragma once

#include <vector>

#include "Base/VString.h"
#include "Renderer/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VScreenTextureAnimation : public VPostProcessFrameBase {
 public:
  static constexpr int MAX_BLEND_TEXTURES = 5;

  explicit VScreenTextureAnimation(IVRendererNode* node = nullptr);
  ~VScreenTextureAnimation() override;

  void DeInitializePostProcessor() override;
  void Execute() override;

  // Shown flag, blend time 0, active switch and drawing switch follow show (the contexts stay as they are).
  void ShowEffect(bool bShow);
  bool GetEffectVisible() const { return m_bShow; }
  // "m_bShow" ("Show", "Hide"), "m_fBlendSpeed" (a number) and "m_strBlendTextureName[0]" to
  // "[4]" (a name; "<<empty>>" is none); the blend textures are rebuilt from the names after.
  void OnVariableValueChanged(const char* szName, const char* szValue);
  // Builds the blend textures from the names (those that load, in order).
  void BuildBlendTextures();
  // Advances the blend time, wrapping after (number of textures x time per texture).
  void AdvanceBlendTime(float fFrameTime);

  int GetBlendTextureCount() const { return (int)m_BlendTextures.size(); }
  VTextureObject* GetBlendTexture(int i) const { return m_BlendTextures[(size_t)i]; }
  float GetBlendTime() const { return m_fBlendTime; }
  int GetDrawSwitch() const { return m_iDraw; }
  VisRenderContext_cl* GetCopyContext() const { return m_spCopyContext; }

  VString m_strBlendTextureName[MAX_BLEND_TEXTURES];
  float m_fBlendSpeed = 1.0f;
  int m_iWidth = 300, m_iHeight = 600;
  float m_fTimePerTexture = 1.0f;

  V_DECLARE_DYNCREATE(VScreenTextureAnimation)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;

 private:
  VCompiledTechniquePtr m_spTechnique, m_spCopyTechnique;
  std::vector<VTextureObjectPtr> m_BlendTextures;
  VisRenderableTexturePtr m_spScratch;
  VisRenderContextPtr m_spCopyContext;
  int m_iDraw = 0;
  float m_fBlendTime = 0.0f;
  bool m_bShow = false;
};
