// The glow chain that the fake glow and the sway effect share: a source texture
// (their pre-pass) is down-sampled with a bright-pass into ping-pong texture 0,
// blurred back and forth between the two ping-pong textures (horizontal into 1,
// vertical into 0) a number of times, and ping-pong texture 0 is added over the
// final image. Every pass is a screen mask (CreateScreenMask) drawn with its
// technique through one mask collection:
//   down-sample: "GlowDownsample2x2" or "GlowDownsample4x4" with the parameter text
//                "GlowParams=bias,exponent,scale,0;StepSize=1/width,1/height,0,0;" (flags 2);
//   blur:        "Blur", its "StepSize" register written before each draw;
//   composite:   "PositionTextureEmulateBilinear" of the application's default shader
//                library with "invTexSize=1/w,1/h;" of ping-pong texture 0, added (transparency 3).
// The owner keeps its own values (offset, parameters, pass count) and calls the chain.
#pragma once

#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"
#include "Vision/Renderer/VisScreenMask_cl.h"

class VShaderEffectLib;

struct VGlowBlurChainDesc_t {
  const char* szTextureNames[2] = {nullptr, nullptr};  // the ping-pong scratch textures
  const char* szPingPongContextName = nullptr;
  unsigned int iCompositeRenderState = 0;             // the composite mask's state word
};

class VGlowBlurChain {
 public:
  explicit VGlowBlurChain(const VGlowBlurChainDesc_t& desc) : m_Desc(desc) {}
  ~VGlowBlurChain() { Release(); }
  VGlowBlurChain(const VGlowBlurChain&) = delete;
  VGlowBlurChain& operator=(const VGlowBlurChain&) = delete;

  // A mask of that size at the origin showing the whole texture: no wrapping, transparency
  // none, the depth-write flag cleared, depth test and filtering set.
  static VisScreenMask_cl* CreateScreenMask(int iWidth, int iHeight, VTextureObject* pTexture);
  // A size divided by the factor (2 or 4), rounded to the nearest and down to a multiple of the factor.
  static int DownScale(int iFullSize, int iFactor) { return ((iFullSize + iFactor / 2) / iFactor) & ~(iFactor - 1); }

  // The ping-pong textures (format 17, the second with the pool's flag 1) and contexts (the
  // camera given, render flags 1130497, no depth-stencil; not in any container) of the down
  // size, and the four masks. False, with nothing built, when a size is not positive.
  bool Build(int iFullWidth, int iFullHeight, int iDownWidth, int iDownHeight, VTextureObject* pSource, VisContextCamera_cl* pCamera);
  // The blur technique for an offset: made anew (from the library, or from every loaded
  // library when null) and given to both blur masks; the steps become offset / down size. False
  // when the technique is missing.
  bool SetBlurOffset(float fOffset, VShaderEffectLib* pLib);
  // The bright-pass technique for the parameters, given to the down-sample mask. False when missing.
  bool SetGlowParameters(float fBias, float fExponent, float fScale, const char* szTechnique, VShaderEffectLib* pLib);
  // The composite technique of the application's default library, given to the composite mask.
  bool CreateCompositeTechnique();
  // Draws the chain: down-sample into ping-pong 0, iPasses blur pairs, the composite into pTarget.
  void Draw(int iPasses, VisRenderContext_cl* pTarget);
  // Lets go of masks, techniques, textures and contexts.
  void Release();

  bool IsBuilt() const { return m_spMasks[0] != nullptr; }
  bool HasBlurTechnique() const { return m_spBlurTechnique != nullptr; }
  bool HasGlowTechnique() const { return m_spMasks[MASK_DOWNSAMPLE] && m_spMasks[MASK_DOWNSAMPLE]->GetTechnique(); }
  enum eMask { MASK_DOWNSAMPLE = 0, MASK_BLURX = 1, MASK_BLURY = 2, MASK_COMPOSITE = 3 };
  VisScreenMask_cl* GetMask(int i) const { return m_spMasks[i]; }
  VisRenderContext_cl* GetPingPongContext(int i) const { return m_spPingPongContexts[i]; }
  VisRenderableTexture_cl* GetPingPongTexture(int i) const { return m_spPingPongTextures[i]; }
  float GetStepX() const { return m_fStepX; }
  float GetStepY() const { return m_fStepY; }

 private:
  VGlowBlurChainDesc_t m_Desc;
  int m_iFullWidth = 0, m_iFullHeight = 0, m_iDownWidth = 0, m_iDownHeight = 0;
  VisRenderContextPtr m_spPingPongContexts[2];
  VisRenderableTexturePtr m_spPingPongTextures[2];
  VisScreenMaskPtr m_spMasks[4];
  VCompiledTechniquePtr m_spBlurTechnique;
  int m_iStepRegister = -1;  // absolute pixel-stage register of "StepSize" in the blur pass
  float m_fStepX = 0.0f, m_fStepY = 0.0f;
  VisScreenMaskCollection_cl m_Collection{8, 16};
};
