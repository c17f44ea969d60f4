// Fake glow: glowing surfaces bloom without rendering the scene in high dynamic
// range. The fake-HDR pre-pass draws the entities that use the glow shader (the
// scene manager's fake-HDR list) and the particle systems into
// "FakeHDRRenderTargetTexture"; the post-processor down-samples it with a
// bright-pass, blurs it in ping-pong passes and adds it over the scene (the glow
// chain it shares with the sway effect). No code of the library makes one: it comes
// from a scene file or from the host, and registers itself with the scene manager
// when it initialises. Priority 10002000.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"
#include "Renderer/EntityEffects/VGlowBlurChain.h"

enum GlowDownscale_e : int { DOWNSCALE_2X = 0, DOWNSCALE_4X = 1 };

class VFakeGlowPostProcess : public VEntityEffectPostProcessBase {
 public:
  // As the type record makes it (for a scene file): nothing is initialised.
  VFakeGlowPostProcess();
  // On the node, initialised at once.
  VFakeGlowPostProcess(IVRendererNode* node, GlowDownscale_e eMode);
  ~VFakeGlowPostProcess() override;

  void DeInitializePostProcessor() override;
  // While the fake-glow option is on: the glow chain (bright-pass, blur pairs, composite).
  void Execute() override;
  // Active flag, mode, bias, exponent, scale, blur offset, blur passes, renderer node (no
  // version). Loading joins the node, then runs with bias 0, exponent 0.01, scale 0.1, 4x
  // down-scaling, blur offset 1 and 10 blur passes whatever was stored, and initialises.
  void Serialize(VArchive& ar) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // The base's variable change; an initialised effect is set up again for the new value.
  bool SetVariable(const char* szName, const char* szValue);
  // Removes the target context from the node and forgets it.
  void RemoveContext();

  // The ping-pong passes on (show) or off; the pre-pass is switched on either way.
  void ShowEffect(bool bShow);
  void SetBlurPasses(int iPasses) { BlurPasses = iPasses; }
  int GetBlurPasses() const { return BlurPasses; }
  float GetBlurOffset() const { return BlurValue; }
  void GetGlowParameters(float& fBias, float& fExponent, float& fScale) const;
  // A new blur offset: the blur technique is made when missing; without it the effect is
  // no longer initialised.
  void SetBlurOffset(float fOffset);
  // New bright-pass parameters: the down-sample technique is made again; without it the
  // effect is no longer initialised.
  void SetGlowParameters(float fBias, float fExponent, float fScale);
  // A new mode de-initialises and initialises the effect again.
  void SetDownScaleMode(GlowDownscale_e eMode);
  GlowDownscale_e GetDownScaleMode() const { return DownscaleMode; }
  void GetDownSize(int& w, int& h) const {
    w = m_iDownWidth;
    h = m_iDownHeight;
  }
  // A size divided by the mode's factor (2 or 4), rounded to the nearest and down to a multiple of the factor.
  static int DownScale(int iFullSize, GlowDownscale_e eMode) { return VGlowBlurChain::DownScale(iFullSize, eMode == DOWNSCALE_4X ? 4 : 2); }
  VisRenderContext_cl* GetPingPongContext(int i) const { return m_Chain.GetPingPongContext(i); }
  VisRenderableTexture_cl* GetPingPongTexture(int i) const { return m_Chain.GetPingPongTexture(i); }
  const VGlowBlurChain& GetChain() const { return m_Chain; }

  // The editor's properties (their names are the property names).
  GlowDownscale_e DownscaleMode = DOWNSCALE_2X;
  float BlurValue = 1.0f;  // the blur offset
  float Bias = 0.0f, Exponent = 4.0f, Scale = 4.0f;
  int BlurPasses = 2;

  V_DECLARE_SERIAL(VFakeGlowPostProcess, )
  V_DECLARE_VARTABLE(VFakeGlowPostProcess)

 protected:
  // The engine's post-processing library (in the engine's own data, which the data roots
  // hold); without it the effect stays uninitialised, silently.
  const char* _GetShaderLibraryName() const override { return "Shaders\\PostProcess.ShaderLib"; }
  void _OnShaderLibraryMissing() override {}
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // Blur and bright-pass set-up, the composite technique, then the registration with the scene manager.
  void _OnInitialized() override;
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;

 private:
  VGlowBlurChain m_Chain;
  int m_iDownWidth = 0, m_iDownHeight = 0;
  // The values the techniques were made for.
  float m_fMadeBlurValue = 0.0f, m_fMadeBias = 0.0f, m_fMadeExponent = 0.0f, m_fMadeScale = 0.0f;
};
