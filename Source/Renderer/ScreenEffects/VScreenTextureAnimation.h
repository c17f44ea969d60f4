// A cycling sequence of up to five full-screen textures laid over the scene,
// blending from one to the next over time (the fog textures when none is named).
// "ScreenTextureAnimationEffect" gets the scene and the textures, the blend time and
// the texture count and draws into a scratch texture, which "CopyScreenEffect" then
// copies into the node's final target. Priority 10003000, the last of the game's
// post-processors.
#pragma once

#include <vector>

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VScreenTextureAnimation : public VPostProcessFrameBase {
 public:
  static constexpr int MAX_BLEND_TEXTURES = 5;

  explicit VScreenTextureAnimation(IVRendererNode* node = nullptr);
  ~VScreenTextureAnimation() override;

  void DeInitializePostProcessor() override;
  // Advances the blend time and, while the drawing switch is on, draws the two passes.
  void Execute() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // m_fBlendSpeed, the time per texture (floats) and the five names; loading then
  // initialises (the node is not stored).
  void Serialize(VArchive& ar) override;

  // Shown flag, blend time 0, active switch and drawing switch follow show (the contexts stay as they are).
  void ShowEffect(bool bShow);
  bool GetEffectVisible() const { return m_bShow; }
  // "m_bShow" ("Show", "Hide"), "m_fBlendSpeed" (a number) and "m_strBlendTextureName[0]" to
  // "[4]" (a name; "<<empty>>" is none); the blend textures are rebuilt from the names after.
  void OnVariableValueChanged(const char* szName, const char* szValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) override;
  // Builds the blend textures from the names (those that load, in order).
  void BuildBlendTextures();
  // Advances the blend time, wrapping after (number of textures x time per texture); a
  // frame time that is not a number, or below 0, counts as 0, and a time that is no longer a number
  // starts again at 0.
  void AdvanceBlendTime(float fFrameTime);

  int GetBlendTextureCount() const { return (int)m_BlendTextures.size(); }
  VTextureObject* GetBlendTexture(int i) const { return m_BlendTextures[(size_t)i]; }
  float GetBlendTime() const { return m_fBlendTime; }
  int GetDrawSwitch() const { return m_iDraw; }
  VisRenderContext_cl* GetCopyContext() const { return m_spCopyContext; }
  VisRenderableTexture_cl* GetScratchTexture() const { return m_spScratch; }

  VString m_strBlendTextureName[MAX_BLEND_TEXTURES];
  float m_fBlendSpeed = 1.0f;
  int m_iWidth = 300, m_iHeight = 600;
  float m_fTimePerTexture = 1.0f;

  bool m_bShow = false;

  V_DECLARE_SERIAL(VScreenTextureAnimation, )
  V_DECLARE_VARTABLE(VScreenTextureAnimation)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // The two techniques, the scratch texture and both contexts (the blend textures stay).
  void _DestroyContext() override;

 private:
  VCompiledTechniquePtr m_spTechnique, m_spCopyTechnique;
  std::vector<VTextureObjectPtr> m_BlendTextures;
  VisRenderableTexturePtr m_spScratch;
  VisRenderContextPtr m_spCopyContext;
  int m_iDraw = 0;
  float m_fBlendTime = 0.0f;
};
