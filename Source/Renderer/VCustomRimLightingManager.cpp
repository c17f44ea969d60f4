#include "Renderer/VCustomRimLightingManager.h"

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VPostProcessCustomRimLighting.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

VCustomRimLightingManager::VCustomRimLightingManager() {
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

VCustomRimLightingManager::~VCustomRimLightingManager() {
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  if (m_spPostProcess) {
    VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(m_spPostProcess);
    m_spPostProcess->DeInitializePostProcessor();
    m_spPostProcess = nullptr;
  }
  RemoveAll();
}

VPostProcessCustomRimLighting* VCustomRimLightingManager::GetPostProcess() const { return m_spPostProcess; }

void VCustomRimLightingManager::CreatePostProcess(IVRendererNode* node) {
  if (!node) {
    // The engine renderer's active forward renderer: the last initialised one of the slots.
    for (int i = 0; i < V_MAX_RENDERER_NODES; ++i) {
      IVRendererNode* n = Vision::Renderer.GetRendererNode(i);
      if (n && n->IsInitialized() && n->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) node = n;
    }
  }
  m_pRendererNode = node;
  if (m_spPostProcess) return;
  // The post-processor lives on the node like the other post-processors.
  m_spPostProcess = new VPostProcessCustomRimLighting(this, node);
  if (node) node->AddComponent(m_spPostProcess);
  m_spPostProcess->InitializePostProcessor();
}

void VCustomRimLightingManager::RemoveAll() {
  // Records are created by the add operations of the effect; none exists without them.
  m_Objects.clear();
}

void VCustomRimLightingManager::Tick(float frameTime) {
  if (m_Objects.empty() && m_spPostProcess) {
    m_spPostProcess->Disable();
    m_spPostProcess->SetActive(false);
  }
}

void VCustomRimLightingManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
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
    CDebugLog::GetInstance()->ShowLog(1, "CustomRimLight Object Remove All ( OnWorldDeInit )");
  }
}
