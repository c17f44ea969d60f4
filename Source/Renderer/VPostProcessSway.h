// Post-processor of the sway effect: the sway context draws the listed characters
// with the "SwayEffect" shader into "FakeHDRRenderTargetTexture"; the composite blurs
// that texture at quarter size and lays the glow over the final image. Priority
// 10002000, sway pass at 9999990.
#pragma once

#include "Renderer/VEntityEffectPostProcessBase.h"

class VSwayObjectManager;

class VPostProcessSway : public VEntityEffectPostProcessBase {
 public:
  VPostProcessSway(IVRendererNode* node = nullptr) : VPostProcessSway(nullptr, node) {}
  VPostProcessSway(VSwayObjectManager* manager, IVRendererNode* node);

  void InitializePostProcessor() override;
  // Sway pass and composite on.
  void Enable() override;
  // Sway pass off; the composite stays on.
  void Disable() override;

  VSwayObjectManager* GetManager() const;
  VisRenderContext_cl* GetSwayContext() const { return GetPrePassContext(); }
  void SetBlurOffset(float fOffset) { m_fBlurOffset = fOffset; }
  float GetBlurOffset() const { return m_fBlurOffset; }
  void SetGlowParameters(float a, float b, float c) {
    m_fGlowParams[0] = a;
    m_fGlowParams[1] = b;
    m_fGlowParams[2] = c;
  }
  void GetGlowParameters(float& a, float& b, float& c) const {
    a = m_fGlowParams[0];
    b = m_fGlowParams[1];
    c = m_fGlowParams[2];
  }
  int GetBlurPassCount() const { return m_iBlurPasses; }
  // Quarter size of the glow passes: ((size + 2) / 4) rounded down to a multiple of 4.
  static int QuarterSize(int size) { return ((size + 2) / 4) & ~3; }

  V_DECLARE_DYNCREATE(VPostProcessSway)

 protected:
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;

 private:
  float m_fGlowParams[3] = {0.0f, 0.01f, 0.1f};
  float m_fBlurOffset = 1.0f;
  int m_iBlurPasses = 10;
};
