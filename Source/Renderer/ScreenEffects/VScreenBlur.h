// Blur of the whole screen by a strength between 0 and 1 that rises, falls or
// cycles at a given speed, in four passes: a 4x4 box down-sample of the scene to a
// quarter-size texture ("DownScreen4x4Effect"), a horizontal and a vertical Gaussian
// blur at quarter size ("GaussXFilterEffect", "GaussYFilterEffect") and a blend of
// the blurred image with the scene by the strength ("ScreenBlurModulateEffect").
// The node's screen quad is shrunk to the quarter size for the first three passes
// and restored before the blend. Priority 10002030.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

enum eScreenBlurAnimationType : int { SCREENBLUR_STOP = 0, SCREENBLUR_ADDBLUR = 1, SCREENBLUR_MINUSBLUR = 2, SCREENBLUR_LOOP = 3 };

class VScreenBlur : public VPostProcessFrameBase {
 public:
  explicit VScreenBlur(IVRendererNode* node = nullptr);
  ~VScreenBlur() override;

  void DeInitializePostProcessor() override;
  void Execute() override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    return CanAttachToForwardRenderer(pObject, sErrorMsgOut);
  }
  // m_fStartBlur, m_fSpeed (floats) and the renderer node: loading joins the node,
  // initialises, stops the animation at strength 0 and becomes the scene manager's blur.
  void Serialize(VArchive& ar) override;

  // Stores the type and the speed (a speed that is not a number is refused and the
  // speed kept); Stop deactivates, AddBlur starts from 0 and MinusBlur from 1 (both
  // activate and enable the contexts); Loop changes nothing more.
  void ShowEffect(eScreenBlurAnimationType type, float speed);
  // A speed that is not a number is refused.
  void SetSpeed(float s);
  // Switch the rendering of the four contexts on or off (contexts not yet created are skipped).
  void Enable();
  void Disable();
  // "m_eAniType" with "Stop", "AddBlur" (strength 0), "MinusBlur" (strength 1) or "Loop"
  // (strength 0): type and strength, nothing activated.
  void OnVariableValueChanged(const char* szName, const char* szValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) override;
  // The strength of this frame by the animation type; false when nothing is drawn. A frame
  // time that is not a number, or below 0, counts as 0.
  bool AdvanceStrength(float fFrameTime);

  eScreenBlurAnimationType GetAniType() const { return m_eAniType; }
  float GetBlurStrength() const { return m_fBlur; }
  VisRenderContext_cl* GetContext(int i) const;  // 0 main, 1 horizontal, 2 vertical, 3 blend
  VisRenderableTexture_cl* GetScratchTexture(int i) const { return i >= 0 && i < 3 ? m_spScratch[i].GetPtr() : nullptr; }

  int m_iWidth = 300, m_iHeight = 600;
  float m_fStartBlur = 0.0f;
  float m_fSpeed = 5.0f;
  float m_fBlur = 0.0f;
  eScreenBlurAnimationType m_eAniType = SCREENBLUR_STOP;
  float m_fTint[3] = {1.0f, 1.0f, 1.0f};

  V_DECLARE_SERIAL(VScreenBlur, )
  V_DECLARE_VARTABLE(VScreenBlur)

 protected:
  bool _CreateContext() override;
  // The four techniques; with all of them the strength starts at 0.
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // The four techniques, the three scratch textures and the four contexts.
  void _DestroyContext() override;

 private:
  // One pass: its samplers and one named constant; false (samplers released) without a
  // pixel-stage buffer.
  VCompiledShaderPass* BeginPass(int technique, VTextureObject* tex0, VTextureObject* tex1);

  VCompiledTechniquePtr m_spTechniques[4];
  VisRenderableTexturePtr m_spScratch[3];
  VisRenderContextPtr m_spContexts[3];
};
