// Radial blur of the whole screen: a strength that holds, fades out once over a
// play time, or fades out repeatedly. Each frame that draws, "RadialBlurEffect"
// gets the scene, "fSampleRange" (the current strength), "fModulateStart" and the
// sixteen sample steps "g_vFilter" from the width. Priority 10002020.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"

class VRadialBlur : public VPostProcessFrameBase {
 public:
  enum ePlayType { PLAY_STATIC = 0, PLAY_ONCE = 1, PLAY_LOOP = 2, PLAY_DISABLE = 3 };

  explicit VRadialBlur(IVRendererNode* node = nullptr);
  ~VRadialBlur() override;

  void DeInitializePostProcessor() override;
  void Execute() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // m_fSampleRange, m_fModulateStart, m_fPlayMaxTime (floats), the renderer node (the
  // post-processor joins it and initialises), then m_ePlayType (int); the play time restarts.
  void Serialize(VArchive& ar) override;
  // The strength of the current frame by the play type; false when nothing is drawn. A
  // frame time that is not a number, or below 0, counts as 0.
  bool AdvanceStrength(float fFrameTime);

  // Starts one fade from the full strength to 0 (nothing while the option is off).
  void ShowEffect();
  // A play time that is not a number is refused.
  void SetMaxTime(float t) {
    if (t == t && t - t == 0.0f) m_fPlayMaxTime = t;
  }
  float GetMaxTime() const { return m_fPlayMaxTime; }
  int GetPlayType() const { return m_ePlayType; }
  float GetCurrentSampleRange() const { return m_fCurrentSampleRange; }

  int m_iWidth = 300, m_iHeight = 600;
  float m_fSampleRange = 4.0f;
  float m_fModulateStart = 10.0f;
  float m_fCurrentSampleRange = 0.0f;
  float m_fPlayMaxTime = 0.5f;
  float m_fPlayTime = 0.0f;
  int m_ePlayType = PLAY_DISABLE;

  V_DECLARE_SERIAL(VRadialBlur, )
  V_DECLARE_VARTABLE(VRadialBlur)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  void _DestroyContext() override;
  // Becomes the scene manager's radial blur.
  void _OnInitialized() override;

 private:
  VCompiledTechniquePtr m_spTechnique;
};
