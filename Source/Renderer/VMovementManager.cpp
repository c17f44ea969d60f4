#include "Renderer/VMovementManager.h"

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VMovementPostProcess.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

VMovementManager::VMovementManager() {
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
}

VMovementManager::~VMovementManager() {
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  if (m_spPostProcess) {
    VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(m_spPostProcess);
    m_spPostProcess->DeInitializePostProcessor();
    m_spPostProcess = nullptr;
  }
  RemoveAll();
}

VMovementPostProcess* VMovementManager::GetPostProcess() const { return m_spPostProcess; }

void VMovementManager::CreatePostProcess(IVRendererNode* node) {
  m_pRendererNode = node;
  if (m_spPostProcess) return;
  // The post-processor lives on the node like the other post-processors.
  m_spPostProcess = new VMovementPostProcess(this, node);
  if (node) node->AddComponent(m_spPostProcess);
  m_spPostProcess->InitializePostProcessor();
}

void VMovementManager::RemoveAll() {
  // Records are created by the add operations of the effect; none exists without them.
  m_Objects.clear();
}

void VMovementManager::Tick(float frameTime) {
  if (m_Objects.empty() && m_spPostProcess && m_spPostProcess->IsActive()) {
    m_spPostProcess->Disable();
    m_spPostProcess->SetActive(false);
  }
}

void VMovementManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    RemoveAll();
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    if (m_spPostProcess) {
      VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(m_spPostProcess);
      m_spPostProcess->DeInitializePostProcessor();
      m_spPostProcess = nullptr;
    }
    RemoveAll();
  }
}
