/*
 * Blurs the bright parts of a source texture at a reduced size and adds the result over a target.
 * Build has to come first, since it makes the masks that the three technique setters write to; the
 * setters do not depend on each other and answer false before it. A new Build releases everything,
 * so the techniques must be set again after it. SetBlurOffset leaves behind the register and the
 * steps that Draw writes before each blur pass.
 */
#include "Renderer/EntityEffects/VGlowBlurChain.h"

#include <cstdio>

#include "EnginePlugin/DeferredShadingHelpers_cl.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

// Returns a newly allocated mask for the caller to take over; Build stores each in a smart
// pointer. The target size is the area covered on the output, the texture range the area read from
// the texture, in texels. Without a texture the range is left unset.
VisScreenMask_cl* VGlowBlurChain::CreateScreenMask(int iWidth, int iHeight, VTextureObject* pTexture) {
  VisScreenMask_cl* m = new VisScreenMask_cl();
  m->SetTextureObject(pTexture);
  m->SetPos(0.0f, 0.0f);
  m->SetTargetSize((float)iWidth, (float)iHeight);
  if (pTexture) m->SetTextureRange(0.0f, 0.0f, (float)pTexture->GetTextureWidth(), (float)pTexture->GetTextureHeight());
  m->SetWrapping(false, false);
  m->SetTransparency(VIS_TRANSP_NONE);
  unsigned int state = m->GetRenderState();
  // The state word is read, changed and written back, so that its other bits survive.
  state &= ~(unsigned int)VisScreenMask_cl::VIS_MASKSTATE_DEPTHWRITE;
  state |= VisScreenMask_cl::VIS_MASKSTATE_DEPTHTEST | VisScreenMask_cl::VIS_MASKSTATE_FILTERING;
  m->SetRenderState(state);
  return m;
}

bool VGlowBlurChain::Build(int iFullWidth, int iFullHeight, int iDownWidth, int iDownHeight, VTextureObject* pSource,
                           VisContextCamera_cl* pCamera) {
  // Released before the sizes are checked, so a refused Build also leaves the chain empty and
  // IsBuilt false.
  Release();
  // A screen without size gives nothing to blur (and no step to divide by).
  if (iFullWidth <= 0 || iFullHeight <= 0 || iDownWidth <= 0 || iDownHeight <= 0) return false;
  m_iFullWidth = iFullWidth;
  m_iFullHeight = iFullHeight;
  m_iDownWidth = iDownWidth;
  m_iDownHeight = iDownHeight;
  ScratchTexturePool_cl& pool = ScratchTexturePool_cl::GlobalManager();
  for (int i = 0; i < 2; ++i) {
    // The index is also the pool's last argument, so the two requests differ although size and
    // format are equal.
    m_spPingPongTextures[i] = pool.GetScratchTexture(iDownWidth, iDownHeight, 17, i);
    // The texture is tested for null here, but the context and masks are made either way. IsBuilt
    // looks only at the first mask, which is why CreateCompositeTechnique tests texture 0 for
    // itself.
    if (m_spPingPongTextures[i] && m_Desc.szTextureNames[i]) m_spPingPongTextures[i]->SetFilename(m_Desc.szTextureNames[i]);
    // Activated by Draw itself: not in a container.
    VisRenderContext_cl* c = new VisRenderContext_cl(false);
    c->SetCamera(pCamera);
    c->SetRenderFlags(1130497);
    c->SetRenderTarget(0, m_spPingPongTextures[i]);
    c->SetDepthStencilTarget(nullptr);
    c->SetName(m_Desc.szPingPongContextName);
    m_spPingPongContexts[i] = c;
  }
  m_spMasks[MASK_DOWNSAMPLE] = CreateScreenMask(iDownWidth, iDownHeight, pSource);
  // Replaces the whole-texture range set by CreateScreenMask: only the full-size area is read,
  // even from a larger source.
  m_spMasks[MASK_DOWNSAMPLE]->SetTextureRange(0.0f, 0.0f, (float)iFullWidth, (float)iFullHeight);
  // Each blur mask reads the texture that the other one's pass draws into: X reads 0 and is drawn
  // into 1, Y reads 1 and is drawn into 0. No pass reads its own target.
  m_spMasks[MASK_BLURX] = CreateScreenMask(iDownWidth, iDownHeight, m_spPingPongTextures[0]);
  m_spMasks[MASK_BLURY] = CreateScreenMask(iDownWidth, iDownHeight, m_spPingPongTextures[1]);
  // Reads texture 0 because the down-sample and each blur pair end there, so the result is in the
  // same place for any pass count, zero included.
  VisScreenMask_cl* composite = CreateScreenMask(iFullWidth, iFullHeight, m_spPingPongTextures[0]);
  composite->SetTextureRange(0.0f, 0.0f, (float)iDownWidth, (float)iDownHeight);
  composite->SetTransparency(VIS_TRANSP_ADDITIVE);
  // Replaces the whole state word, including the depth and filtering bits that CreateScreenMask
  // set.
  composite->SetRenderState(m_Desc.iCompositeRenderState);
  m_spMasks[MASK_COMPOSITE] = composite;
  return true;
}

bool VGlowBlurChain::SetBlurOffset(float fOffset, VShaderEffectLib* pLib) {
  if (!IsBuilt()) return false;
  VTechniqueConfig cfg;
  m_spBlurTechnique = Vision::Shaders.CreateTechnique("Blur", "", &cfg, 0, pLib);
  if (!m_spBlurTechnique) return false;
  m_spMasks[MASK_BLURX]->SetTechnique(m_spBlurTechnique);
  m_spMasks[MASK_BLURY]->SetTechnique(m_spBlurTechnique);
  // Forgets the register of the previous technique; it stays -1 when the new pass does not export
  // "StepSize".
  m_iStepRegister = -1;
  if (VCompiledShaderPass* pass = m_spBlurTechnique->GetShader(0))
    if (VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1))
      if (const VShaderConstantTableEntry_t* e = buffer->m_Table.FindByName("StepSize"); VShaderConstantHelper::ShaderConstantIsExported(e))
        m_iStepRegister = buffer->m_iFirstRegister + e->m_iRegisterIndex;
  // Turns an offset in texels of the down-sized texture into texture coordinates: offset 1.5 at
  // 480x270 gives 0.003125 and about 0.005556. Build has refused sizes that are not positive, so
  // the divisor is not zero.
  m_fStepX = fOffset / (float)m_iDownWidth;
  m_fStepY = fOffset / (float)m_iDownHeight;
  return true;
}

bool VGlowBlurChain::SetGlowParameters(float fBias, float fExponent, float fScale, const char* szTechnique, VShaderEffectLib* pLib) {
  if (!IsBuilt()) return false;
  char params[256];
  // The step is one texel of the full size, because this pass reads the source: 1920x1080 gives
  // "StepSize=0.000521,0.000926,0,0;", as %f keeps six decimals.
  snprintf(params, sizeof(params), "GlowParams=%f,%f,%f,%f;StepSize=%f,%f,0,0;", fBias, fExponent, fScale, 0.0f, 1.0f / (float)m_iFullWidth,
           1.0f / (float)m_iFullHeight);
  VTechniqueConfig cfg;
  VCompiledTechnique* t = Vision::Shaders.CreateTechnique(szTechnique, params, &cfg, 2, pLib);
  if (!t) return false;
  m_spMasks[MASK_DOWNSAMPLE]->SetTechnique(t);
  return true;
}

bool VGlowBlurChain::CreateCompositeTechnique() {
  if (!IsBuilt() || !m_spPingPongTextures[0]) return false;
  VisRenderableTexture_cl* t0 = m_spPingPongTextures[0];
  char params[128];
  // Uses the size of the texture itself rather than the requested down size; a 480x270 texture
  // gives "invTexSize=0.002083,0.003704;".
  snprintf(params, sizeof(params), "invTexSize=%f,%f;", 1.0f / (float)t0->GetTextureWidth(), 1.0f / (float)t0->GetTextureHeight());
  VTechniqueConfig cfg;
  VCompiledTechnique* t = Vision::Shaders.CreateTechnique("PositionTextureEmulateBilinear", params, &cfg, 2, Vision::Shaders.GetDefaultShaderLibrary());
  if (!t) return false;
  m_spMasks[MASK_COMPOSITE]->SetTechnique(t);
  return true;
}

void VGlowBlurChain::Draw(int iPasses, VisRenderContext_cl* pTarget) {
  if (!IsBuilt()) return;
  DeferredShadingHelpers_cl::SetShaderPreference(112);
  auto drawMask = [this](int mask) {
    // Emptied before each draw, so that only the one mask is drawn into the active context.
    m_Collection.Clear();
    m_Collection.AppendEntry(m_spMasks[mask]);
    Vision::RenderLoopHelper.RenderScreenMasks(m_Collection);
  };
  VEntityEffectPass::Activate(m_spPingPongContexts[0]);
  drawMask(MASK_DOWNSAMPLE);
  VCompiledShaderPass* blur = m_spBlurTechnique ? m_spBlurTechnique->GetShader(0) : nullptr;
  // Both blur masks share one technique and so one step register, which is why it is rewritten
  // between the two draws of a pair. Three passes make eight draws: the down-sample, six blurs and
  // the composite.
  for (int i = 0; i < iPasses; ++i) {
    const float x[4] = {m_fStepX, 0.0f, 0.0f, 0.0f};
    VShaderConstantHelper::SetRegister4(blur, m_iStepRegister, x);
    VEntityEffectPass::Activate(m_spPingPongContexts[1]);
    drawMask(MASK_BLURX);
    const float y[4] = {0.0f, m_fStepY, 0.0f, 0.0f};
    VShaderConstantHelper::SetRegister4(blur, m_iStepRegister, y);
    VEntityEffectPass::Activate(m_spPingPongContexts[0]);
    drawMask(MASK_BLURY);
  }
  VEntityEffectPass::Activate(pTarget);
  drawMask(MASK_COMPOSITE);
  m_Collection.Clear();
}

void VGlowBlurChain::Release() {
  m_Collection.Clear();
  for (VisScreenMaskPtr& m : m_spMasks) m = nullptr;
  m_spBlurTechnique = nullptr;
  m_iStepRegister = -1;
  for (int i = 0; i < 2; ++i) {
    // The texture is detached first, so a context that is still held elsewhere does not keep it as
    // its target.
    if (m_spPingPongContexts[i]) m_spPingPongContexts[i]->SetRenderTarget(0, nullptr);
    m_spPingPongContexts[i] = nullptr;
    m_spPingPongTextures[i] = nullptr;
  }
  m_iFullWidth = m_iFullHeight = m_iDownWidth = m_iDownHeight = 0;
}
