// Blur of the whole screen by a strength between 0 and 1 that rises, falls or
// cycles at a given speed: a 4x4 down-sample, horizontal and vertical Gaussian
// passes at quarter size, and a blend with the scene. Priority 10002030.
#pragma once

#include "Renderer/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

enum eScreenBlurAnimationType : int { SCREENBLUR_STOP = 0, SCREENBLUR_ADDBLUR = 1, SCREENBLUR_MINUSBLUR = 2, SCREENBLUR_LOOP = 3 };

class VScreenBlur : public VPostProcessFrameBase {
 public:
  explicit VScreenBlur(IVRendererNode* node = nullptr);
  ~VScreenBlur() override;

  void DeInitializePostProcessor() override;
  void Execute() override;

  void ShowEffect(eScreenBlurAnimationType type, float speed);
  void SetSpeed(float s) { m_fSpeed = s; }
  // Switch the rendering of the four contexts on or off (contexts not yet created are skipped).
  void Enable();
  void Disable();

  eScreenBlurAnimationType GetAniType() const { return m_eAniType; }
  float GetBlurStrength() const { return m_fBlur; }
  VisRenderContext_cl* GetContext(int i) const;  // 0 main, 1 horizontal, 2 vertical, 3 blend

  int m_iWidth = 300, m_iHeight = 600;
  float m_fStartBlur = 0.0f;
  float m_fSpeed = 5.0f;
  float m_fBlur = 0.0f;
  eScreenBlurAnimationType m_eAniType = SCREENBLUR_STOP;
  float m_fTint[3] = {1.0f, 1.0f, 1.0f};

  V_DECLARE_DYNCREATE(VScreenBlur)

 protected:
  bool _CreateContext() override;
  // The four techniques; with all of them the strength starts at 0.
  bool _CreateTechniques(VShaderEffectLib* lib) override;

 private:
  bool DrawPass(VCompiledTechnique* tech, VTextureObject* tex0, VTextureObject* tex1, const char* constName, const float* values, int count);

  VCompiledTechniquePtr m_spTechniques[4];
  VisRenderableTexturePtr m_spScratch[3];
  VisRenderContextPtr m_spContexts[3];
};
