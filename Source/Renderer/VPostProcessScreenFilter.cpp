#include "Renderer/VPostProcessScreenFilter.h"

#include <cstring>

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"

V_IMPLEMENT_DYNCREATE(VPostProcessScreenFilter, VPostProcessFrameBase, nullptr)

VPostProcessScreenFilter::VPostProcessScreenFilter(IVRendererNode* node) : VPostProcessFrameBase(node, 10002080.0f) {
  if (node) InitializePostProcessor();
}

VPostProcessScreenFilter::~VPostProcessScreenFilter() { DeInitializePostProcessor(); }

void VPostProcessScreenFilter::InitializePostProcessor() {
  if (m_bIsInitialized) return;
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetPostProcessScreenFilter(this);
  VPostProcessFrameBase::InitializePostProcessor();
}

bool VPostProcessScreenFilter::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // left by an earlier attempt that failed later on
  node->OnReferenceContextUsed(ref, 1, 0);
  int w = 0, h = 0;
  ref->GetSize(w, h);
  m_spScratch = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(w, h, 2, 0);
  SetUpTargetContext(CreatePassContext(ref, node->GetFinalColorTarget(), 0.002f), "ScreenFilterContext");
  ShowCreateContextLog("VPostProcessScreenFilter");
  return true;
}

bool VPostProcessScreenFilter::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("ScreenFilterEffect", lib);
  return m_spTechnique != nullptr;
}

void VPostProcessScreenFilter::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_spTechnique = nullptr;
  m_spScratch = nullptr;
  m_bIsInitialized = false;
  RemoveRenderContext(m_spTargetContext);
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->GetPostProcessScreenFilter() == this) sm->SetPostProcessScreenFilter(nullptr);
}

void VPostProcessScreenFilter::ShowEffect(bool bShow) {
  m_bShow = bShow;
  SwitchShown(bShow);
}

void VPostProcessScreenFilter::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue) return;
  if (strcmp(szName, "m_bShow") == 0) {
    const int show = ParseShowText(szValue);
    if (show >= 0) ShowEffect(show == 1);
    return;
  }
  if (strcmp(szName, "m_eType") != 0) return;
  const char* const kNames[] = {"None", "Vintage", "Anaglyph", "Sepia", "Limiter", "Noise", "PostSharpen", "ScanLines"};
  for (int i = 0; i < 8; ++i)
    if (strcmp(szValue, kNames[i]) == 0) m_eType = (ePostProcessScreenFilterType)i;
}
