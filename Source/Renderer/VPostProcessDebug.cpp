#include "Renderer/VPostProcessDebug.h"

#include <cstring>

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"

V_IMPLEMENT_DYNCREATE(VPostProcessDebug, VPostProcessFrameBase, nullptr)

VPostProcessDebug::VPostProcessDebug(IVRendererNode* node) : VPostProcessFrameBase(node, 10002080.0f) {
  if (node) InitializePostProcessor();
}

VPostProcessDebug::~VPostProcessDebug() { DeInitializePostProcessor(); }

bool VPostProcessDebug::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // left by an earlier attempt that failed later on
  node->OnReferenceContextUsed(ref, 1, 0);
  int w = 0, h = 0;
  ref->GetSize(w, h);
  m_spScratch = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(w, h, 2, 0);
  SetUpTargetContext(CreatePassContext(ref, node->GetFinalColorTarget(), 0.002f), "FlickerContext");
  ShowCreateContextLog("VPostProcessDebug");
  return true;
}

bool VPostProcessDebug::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("DebugEffect", lib);
  return m_spTechnique != nullptr;
}

void VPostProcessDebug::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_spTechnique = nullptr;
  m_spScratch = nullptr;
  m_bIsInitialized = false;
  RemoveRenderContext(m_spTargetContext);
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->GetPostProcessDebug() == this) sm->SetPostProcessDebug(nullptr);
}

void VPostProcessDebug::ShowEffect(bool bShow) {
  m_bShow = bShow;
  SwitchShown(bShow);
}

void VPostProcessDebug::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue) return;
  if (strcmp(szName, "m_bShow") == 0) {
    const int show = ParseShowText(szValue);
    if (show >= 0) ShowEffect(show == 1);
  } else if (strcmp(szName, "m_eType") == 0) {
    if (strcmp(szValue, "ShadowMap") == 0) m_eType = DEBUG_SHADOWMAP;
    else if (strcmp(szValue, "DepthMap") == 0) m_eType = DEBUG_DEPTHMAP;
  }
}
