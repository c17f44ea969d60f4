// Post-processor of the sway effect: the sway context draws the listed characters
// with the "SwayEffect" shader into "FakeHDRRenderTargetTexture"; the composite blurs
// that texture at quarter size and lays the glow over the final image (the glow chain
// it shares with the fake glow). Priority 10002000, sway pass at 9999990.
#pragma once

#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"
#include "Renderer/EntityEffects/VGlowBlurChain.h"

class VSwayObjectManager;

class VPostProcessSway : public VEntityEffectPostProcessBase {
 public:
  VPostProcessSway(IVRendererNode* node = nullptr) : VPostProcessSway(nullptr, node) {}
  VPostProcessSway(VSwayObjectManager* manager, IVRendererNode* node);
  ~VPostProcessSway() override;

  void InitializePostProcessor() override;
  void DeInitializePostProcessor() override;
  // The glow chain: bright-pass into ping-pong 0, the blur pairs, the composite into the target.
  void Execute() override;
  // Sway pass and composite on.
  void Enable() override;
  // Sway pass off; the composite stays on.
  void Disable() override;
  // Removes the target context from the node and forgets it.
  void RemoveContext();

  VSwayObjectManager* GetManager() const;
  VisRenderContext_cl* GetSwayContext() const { return GetPrePassContext(); }
  // The sway texture: the sway context's target and the source texture (held here).
  void SetSwayTexture(VisRenderableTexturePtr spTexture);
  VisRenderableTexture_cl* GetSwayTexture() const { return m_spPrePassTexture; }
  // A new offset: the blur technique made anew (from every loaded library); without it the
  // post-processor deactivates.
  void SetBlurOffset(float fOffset);
  float GetBlurOffset() const { return m_fBlurOffset; }
  // New bright-pass parameters ("GlowDownsample4x4"); without it the post-processor deactivates.
  void SetGlowParameters(float a, float b, float c);
  void GetGlowParameters(float& a, float& b, float& c) const {
    a = m_fGlowParams[0];
    b = m_fGlowParams[1];
    c = m_fGlowParams[2];
  }
  int GetBlurPassCount() const { return m_iBlurPasses; }
  // Quarter size of the glow passes: ((size + 2) / 4) rounded down to a multiple of 4.
  static int QuarterSize(int size) { return VGlowBlurChain::DownScale(size, 4); }
  // The glow chain's mask builder.
  static VisScreenMask_cl* CreateScreenMask(int iWidth, int iHeight, VTextureObject* pTexture) {
    return VGlowBlurChain::CreateScreenMask(iWidth, iHeight, pTexture);
  }
  const VGlowBlurChain& GetChain() const { return m_Chain; }

  V_DECLARE_DYNCREATE(VPostProcessSway)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  void _OnInitialized() override;
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;

 private:
  float m_fGlowParams[3] = {0.0f, 0.01f, 0.1f};
  float m_fBlurOffset = 1.0f;
  int m_iBlurPasses = 10;
  VGlowBlurChain m_Chain;
  bool m_bBlurMade = false, m_bGlowMade = false;  // the techniques were made for the stored values
};
