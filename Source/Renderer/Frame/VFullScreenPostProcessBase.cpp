/*
 * Gives a one-pass screen effect its context, scratch texture, technique and visibility, driven by
 * the base's InitializePostProcessor. m_bShow outlives a teardown, and _OnInitialized applies it
 * again to the new context. The three names are kept as bare pointers, so the strings passed in
 * must outlive the effect.
 */
#include "Renderer/Frame/VFullScreenPostProcessBase.h"

#include <cstring>

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"

V_IMPLEMENT_DYNAMIC(VFullScreenPostProcessBase, VPostProcessFrameBase, nullptr)

VFullScreenPostProcessBase::VFullScreenPostProcessBase(IVRendererNode* node, float priority, const char* szContextName, const char* szClassName,
                                                       const char* szTechnique)
    : VPostProcessFrameBase(node, priority), m_szContextName(szContextName), m_szClassName(szClassName), m_szTechnique(szTechnique) {}

bool VFullScreenPostProcessBase::_CreateContext() {
  int w = 0, h = 0;
  if (!CreateFinalTargetContext(m_szContextName, 0.002f, m_szClassName, &w, &h)) return false;
  m_spScratch = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(w, h, 2, 0);
  return true;
}

bool VFullScreenPostProcessBase::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique(m_szTechnique, lib);
  return m_spTechnique != nullptr;
}

void VFullScreenPostProcessBase::_DestroyContext() {
  m_spTechnique = nullptr;
  m_spScratch = nullptr;
  RemoveRenderContext(m_spTargetContext);
}

// A derived destructor has to call this itself: the base destructors do not, and
// _ForgetInSceneManager is pure virtual at this level.
void VFullScreenPostProcessBase::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_bIsInitialized = false;
  _DestroyContext();
  if (VQuenvarelSceneManager::Exists()) _ForgetInSceneManager();
}

void VFullScreenPostProcessBase::ShowEffect(bool bShow) {
  m_bShow = bShow;
  SwitchShown(bShow);
}

// An unknown text still returns true: the name was handled, and the visibility stays as it was.
bool VFullScreenPostProcessBase::HandleShowVariable(const char* szName, const char* szValue) {
  if (strcmp(szName, "m_bShow") != 0) return false;
  const int show = ParseShowText(szValue);
  if (show >= 0) ShowEffect(show == 1);
  return true;
}
