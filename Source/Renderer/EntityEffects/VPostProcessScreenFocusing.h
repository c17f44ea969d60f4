// Post-processor of screen focusing: the focused entities and particle effects are
// drawn into "ScreenFocusingTexture"; the scene is down-sampled and blurred, and the
// focusing technique lays the sharp pre-pass over the blurred, tinted scene with a
// strength that fades in, fades out, pulses or stays full. Priority 10002030. The
// strength animation runs at the start of every Execute; a finished fade-out stops
// the effect and drops every record of its manager.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"

class VPostProcessScreenFocusing : public VEntityEffectPostProcessBase {
 public:
  VPostProcessScreenFocusing(IVRendererNode* node = nullptr) : VPostProcessScreenFocusing(nullptr, node) {}
  VPostProcessScreenFocusing(VScreenFocusingManager* manager, IVRendererNode* node);
  ~VPostProcessScreenFocusing() override;

  void DeInitializePostProcessor() override;
  void Execute() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // The speed (float) and the renderer node: loading joins the node, initialises, then
  // stops at strength 0.
  void Serialize(VArchive& ar) override;

  // Stores state and speed; Stop switches the effect off, AniPlus starts at strength 0 and
  // AniMinus at 1 (both switch it on); Loop and Full change nothing more.
  void ShowEffect(eScreenFocusingState eState, float fSpeed);
  // The rendering of the pre-pass, composite, down-sample and copy contexts.
  void Enable() override;
  void Disable() override;
  // The speed alone; it applies from the next Execute.
  void SetSpeed(float fSpeed);
  // The manager whose records a finished fade-out drops (not owned).
  void AddManager(VScreenFocusingManager* pManager) { SetManager(pManager); }
  VScreenFocusingManager* GetManager() const;
  // The editor's "m_eState": "Stop", "AniPlus" (strength 0), "AniMinus" (1), "Loop" (0), "Full" (1).
  void OnVariableValueChanged(const char* szName, const char* szValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) override;
  // Advances the strength by the frame time (one that is not finite or below 0 counts as
  // 0); false when nothing is to be drawn this frame.
  bool AnimateStrength(float fFrameTime);

  eScreenFocusingState GetState() const { return m_eState; }
  float GetStrength() const { return m_fStrength; }
  float GetSpeed() const { return m_fSpeed; }
  VisRenderContext_cl* GetDownSampleContext() const { return m_spDownSampleContext; }
  VisRenderContext_cl* GetCopyContext() const { return m_spCopyContext; }
  VisRenderableTexture_cl* GetCompositeTexture() const { return m_spCompositeTexture; }

  int m_iWidth = 300, m_iHeight = 600;

  V_DECLARE_SERIAL(VPostProcessScreenFocusing, )
  V_DECLARE_VARTABLE(VPostProcessScreenFocusing)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  VTextureObject* _GetCompositeTarget(IVRendererNode* node) override;
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;

 private:
  VCompiledTechniquePtr m_spDownSampleTechnique;  // "DownScreen4x4Effect"
  VisRenderContextPtr m_spDownSampleContext, m_spCopyContext;
  VisRenderableTexturePtr m_spCompositeTexture;   // "PostProcessScreenFocusingTexture"
  VisRenderableTexturePtr m_spDownSampleTexture;  // the blurred scene
  float m_fSpeed = 0.5f;
  float m_fStrength = 0.0f;
  eScreenFocusingState m_eState = SCREENFOCUSING_STOP;
};
