// A masked, pulsing screen blur for critical shots. While shown it pulses without
// end: the intensity rises from 0 to 1, falls back to 0, pauses and starts again.
// Effect type 1 uses the damage texture and a faster pulse with a longer pause.
// Each frame that draws, "CriticalShotedEffect" gets the scene on sampler 0, the
// mask (or the damage texture) on sampler 1 and "fBlurIntensity". Priority 10002050.
#pragma once

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"

class VCriticalShotedBlur : public VPostProcessFrameBase {
 public:
  enum ePhase : int { PHASE_OFF = 0, PHASE_RISING = 1, PHASE_FALLING = 2, PHASE_PAUSING = 3 };

  explicit VCriticalShotedBlur(IVRendererNode* node = nullptr);
  ~VCriticalShotedBlur() override;

  void DeInitializePostProcessor() override;
  // Advances the pulse by the frame time and draws on the frames it gives.
  void Execute() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // The three phase lengths, the colour, near and far, the mask file name; loading
  // then initialises (the node is not stored).
  void Serialize(VArchive& ar) override;

  // Showing starts the pulse at its rise from 0; hiding stops it.
  void ShowEffect(bool bShow);
  // Type 1: rise 0.05 s, fall 0.1 s, pause 1.0 s with the damage texture; any other type
  // 0.15 s, 0.3 s, 0.5 s with the mask. Nothing when the type does not change.
  void SetEffectType(int iType);
  bool GetEffectVisible() const { return m_bShow; }
  int GetEffectType() const { return m_iEffectType; }
  // "m_bShow" with "Show" or "Hide"; "m_sMaskTextureFile" with a file name loads the mask.
  void OnVariableValueChanged(const char* szName, const char* szValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) override;
  // Advances the pulse by the frame time (one that is not a number, or below 0, counts as 0); false on
  // frames that draw nothing. A phase of no length (0 or less) ends on the frame it starts.
  bool AdvancePulse(float fFrameTime);

  float GetIntensity() const { return m_fIntensity; }
  int GetPhase() const { return m_iPhase; }
  VTextureObject* GetMaskTexture() const { return m_spMaskTexture; }
  VTextureObject* GetDamageTexture() const { return m_spDamageTexture; }

  int m_iWidth = 300, m_iHeight = 600;
  float m_fIncreaseTime = 0.15f;
  float m_fDecreaseTime = 0.3f;
  float m_fWaitMaxTime = 0.5f;
  VColorRef m_BlurColor{128, 0, 0, 255};
  float m_fNear = 0.3f;
  float m_fFar = 0.45f;
  bool m_bShow = false;
  VString m_sMaskTextureFile;

  V_DECLARE_SERIAL(VCriticalShotedBlur, )
  V_DECLARE_VARTABLE(VCriticalShotedBlur)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // The technique, the context and the mask texture (the damage texture stays until the end).
  void _DestroyContext() override;

 private:
  VCompiledTechniquePtr m_spTechnique;
  int m_iEffectType = 0;
  float m_fIntensity = 0.0f;
  int m_iPhase = PHASE_OFF;
  float m_fPhaseTime = 0.0f;
  VTextureObjectPtr m_spMaskTexture, m_spDamageTexture;
};
