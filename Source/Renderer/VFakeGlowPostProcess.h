// Fake glow: glowing surfaces bloom without rendering the scene in high dynamic
// range. The fake-HDR pre-pass draws the entities that use the glow shader (the
// scene manager's fake-HDR list) and the particle systems into
// "FakeHDRRenderTargetTexture"; the post-processor down-samples it with a
// bright-pass, blurs it in ping-pong passes and adds it over the scene. No code of
// the library makes one: it comes from a scene file or from the host, and registers
// itself with the scene manager when it initialises. Priority 10002000.
#pragma once

#include "Renderer/VEntityEffectPostProcessBase.h"

enum GlowDownscale_e : int { DOWNSCALE_2X = 0, DOWNSCALE_4X = 1 };

class VFakeGlowPostProcess : public VEntityEffectPostProcessBase {
 public:
  // As the type record makes it (for a scene file): nothing is initialised.
  VFakeGlowPostProcess();
  // On the node, initialised at once.
  VFakeGlowPostProcess(IVRendererNode* node, GlowDownscale_e eMode);
  ~VFakeGlowPostProcess() override;

  void DeInitializePostProcessor() override;

  // The ping-pong passes on (show) or off; the pre-pass is switched on either way.
  void ShowEffect(bool bShow);
  void SetBlurPasses(int iPasses) { m_iBlurPasses = iPasses; }
  int GetBlurPasses() const { return m_iBlurPasses; }
  float GetBlurOffset() const { return m_fBlurOffset; }
  void GetGlowParameters(float& fBias, float& fExponent, float& fScale) const;
  // A new blur offset: the blur technique is made when missing; without it the effect is
  // no longer initialised.
  void SetBlurOffset(float fOffset);
  // New bright-pass parameters: the down-sample technique is made again; without it the
  // effect is no longer initialised.
  void SetGlowParameters(float fBias, float fExponent, float fScale);
  // A new mode de-initialises and initialises the effect again.
  void SetDownScaleMode(GlowDownscale_e eMode);
  GlowDownscale_e GetDownScaleMode() const { return m_eDownscaleMode; }
  void GetDownSize(int& w, int& h) const {
    w = m_iDownWidth;
    h = m_iDownHeight;
  }
  // A size divided by the mode's factor (2 or 4), rounded to the nearest and down to a multiple of the factor.
  static int DownScale(int iFullSize, GlowDownscale_e eMode);
  VisRenderContext_cl* GetPingPongContext(int i) const { return m_spPingPongContexts[i]; }
  VisRenderableTexture_cl* GetPingPongTexture(int i) const { return m_spPingPongTextures[i]; }

  V_DECLARE_DYNCREATE(VFakeGlowPostProcess)

 protected:
  // The engine's post-processing library (in the engine's own data, which the data roots
  // hold); without it the effect stays uninitialised, silently.
  const char* _GetShaderLibraryName() const override { return "Shaders\\PostProcess.ShaderLib"; }
  void _OnShaderLibraryMissing() override {}
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // Blur and bright-pass set-up, then the registration with the scene manager.
  void _OnInitialized() override;
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;

 private:
  GlowDownscale_e m_eDownscaleMode = DOWNSCALE_2X;
  float m_fBlurOffset = 1.0f;
  float m_fBias = 0.0f, m_fExponent = 4.0f, m_fScale = 4.0f;
  int m_iBlurPasses = 2;
  VisRenderContextPtr m_spPingPongContexts[2];
  VisRenderableTexturePtr m_spPingPongTextures[2];
  VCompiledTechniquePtr m_spBlurTechnique, m_spDownSampleTechnique;
  int m_iDownWidth = 0, m_iDownHeight = 0;
  float m_fStepX = 0.0f, m_fStepY = 0.0f;
  bool m_bGlowSet = false;  // the bright-pass technique was made for the current parameters
};
