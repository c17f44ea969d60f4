#include "Renderer/VMotionBlurManager.h"

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VMotionBlurPostProcess.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

VMotionBlurManager::VMotionBlurManager() {
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

VMotionBlurManager::~VMotionBlurManager() {
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  if (m_spPostProcess) {
    VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(m_spPostProcess);
    m_spPostProcess->DeInitializePostProcessor();
    m_spPostProcess = nullptr;
  }
  RemoveAll();
}

VMotionBlurPostProcess* VMotionBlurManager::GetPostProcess() const { return m_spPostProcess; }

void VMotionBlurManager::CreatePostProcess(IVRendererNode* node) {
  m_pRendererNode = node;
  if (m_spPostProcess) return;
  // The post-processor lives on the node like the other post-processors.
  m_spPostProcess = new VMotionBlurPostProcess(this, node);
  if (node) node->AddComponent(m_spPostProcess);
  m_spPostProcess->InitializePostProcessor();
}

void VMotionBlurManager::RemoveAll() {
  // Records are created by the add operations of the effect; none exists without them.
  m_Objects.clear();
}

void VMotionBlurManager::Tick(float frameTime) {
  if (m_Objects.empty() && m_spPostProcess) {
    m_spPostProcess->Disable();
    m_spPostProcess->SetActive(false);
  }
}

void VMotionBlurManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    RemoveAll();
    CDebugLog::GetInstance()->ShowLog(1, "MotionBlur Object Remove All ( OnBeforeSceneLoaded )");
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    if (m_spPostProcess) {
      VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(m_spPostProcess);
      m_spPostProcess->DeInitializePostProcessor();
      m_spPostProcess = nullptr;
    }
    RemoveAll();
    CDebugLog::GetInstance()->ShowLog(1, "MotionBlur Object Remove All ( OnWorldDeInit )");
  }
}
