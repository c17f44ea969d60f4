#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"

#include <utility>

#include "Base/VNoThrow.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VEffectFrameTime.h"
#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"
#include "Vision/Vision.h"

VEntityEffectManagerBase::VEntityEffectManagerBase(const VEntityEffectManagerDesc_t& desc) : m_Desc(desc) {
  VCallback* first = &Vision::Callbacks.OnBeforeSceneLoaded;
  VCallback* second = &Vision::Callbacks.OnWorldDeInit;
  if (m_Desc.bWorldDeInitFirst) std::swap(first, second);
  first->RegisterCallback(this);
  second->RegisterCallback(this);
}

uint32_t VEntityEffectManagerBase::ms_iDestroyed = 0;

VEntityEffectManagerBase::~VEntityEffectManagerBase() {
  ++ms_iDestroyed;
  // Normally done by ShutDown already; neither step does anything the second time. The
  // post-processor's coming off the node is heard: an exception there is reported.
  Unhook();
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ReleasePostProcess(); });
  // Post-processors still alive elsewhere no longer reach this manager.
  std::vector<VEntityEffectPostProcessBase*> left;
  left.swap(m_BackReferences);
  for (VEntityEffectPostProcessBase* pp : left) pp->SetManager(nullptr);
}

void VEntityEffectManagerBase::RememberPostProcess(VEntityEffectPostProcessBase* pPostProcess) { m_BackReferences.push_back(pPostProcess); }

void VEntityEffectManagerBase::ForgetPostProcess(VEntityEffectPostProcessBase* pPostProcess) {
  std::erase(m_BackReferences, pPostProcess);
}

void VEntityEffectManagerBase::Unhook() {
  VCallback* first = &Vision::Callbacks.OnBeforeSceneLoaded;
  VCallback* second = &Vision::Callbacks.OnWorldDeInit;
  if (m_Desc.bWorldDeInitFirst) std::swap(first, second);
  first->DeregisterCallback(this);
  second->DeregisterCallback(this);
}

void VEntityEffectManagerBase::ShutDown() {
  Unhook();
  ReleasePostProcess();
  RemoveAll();
}

VEntityEffectPostProcessBase* VEntityEffectManagerBase::GetPostProcessBase() const { return m_spPostProcess; }

void VEntityEffectManagerBase::ReleasePostProcess() {
  if (!m_spPostProcess) return;
  // The manager takes its post-processor down first: the post-processor and its pre-pass
  // loop stop pointing back here (whoever else still holds the post-processor finds no
  // manager behind it), then it leaves the node and is de-initialised. The manager lets go
  // of it first, so nothing of it stays here whatever its leaving the node does.
  const VSmartPtr<VEntityEffectPostProcessBase> pp = std::exchange(m_spPostProcess, nullptr);
  pp->SetManager(nullptr);
  VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(pp);
  pp->DeInitializePostProcessor();
}

bool VEntityEffectManagerBase::CreatePostProcess(IVRendererNode* node) {
  const bool made = MakePostProcess(node);
  switch (m_Desc.eCreateAnswer) {
    case CREATEPOSTPROCESS_ALWAYSTRUE: return true;
    case CREATEPOSTPROCESS_ALWAYSFALSE: return false;
    default: return made;
  }
}

bool VEntityEffectManagerBase::MakePostProcess(IVRendererNode* node) {
  node = _ResolveRendererNode(node);
  m_pRendererNode = node;
  if (m_spPostProcess) return false;
  // The post-processor lives on the node like the other post-processors.
  m_spPostProcess = _NewPostProcess(node);
  if (!m_spPostProcess) return false;
  if (node) node->AddComponent(m_spPostProcess);
  m_spPostProcess->InitializePostProcessor();
  _OnPostProcessCreated();
  return true;
}

void VEntityEffectManagerBase::Tick(float frameTime) {
  _TickRecords(VEffectFrameTime(frameTime));
  if (GetRecordCount() != 0 || !m_spPostProcess) return;
  _SwitchOffWhenEmpty();
}

void VEntityEffectManagerBase::_SwitchOffWhenEmpty() {
  if (m_Desc.bSwitchOffOnlyWhenActive && !m_spPostProcess->IsActive()) return;
  m_spPostProcess->Disable();
  m_spPostProcess->SetActive(false);
}

void VEntityEffectManagerBase::_OnSceneUnload() {
  RemoveAll();
  if (m_Desc.szSceneUnloadLog) CDebugLog::GetInstance()->ShowLog(1, "%s", m_Desc.szSceneUnloadLog);
}

void VEntityEffectManagerBase::_OnWorldDeInit() {
  ReleasePostProcess();
  RemoveAll();
  if (m_Desc.szWorldDeInitLog) CDebugLog::GetInstance()->ShowLog(1, "%s", m_Desc.szWorldDeInitLog);
}

void VEntityEffectManagerBase::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded)
    _OnSceneUnload();
  else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit)
    _OnWorldDeInit();
}
