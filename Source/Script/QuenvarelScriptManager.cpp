#include "Script/QuenvarelScriptManager.h"

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

QuenvarelScriptManager::QuenvarelScriptManager() { QuenvarelCallbacks::Callbacks.OnCameraRightOffset.RegisterCallback(this); }

QuenvarelScriptManager::~QuenvarelScriptManager() { QuenvarelCallbacks::Callbacks.OnCameraRightOffset.DeregisterCallback(this); }

void QuenvarelScriptManager::InitScriptCallback() {
  IVScriptManager::OnRegisterScriptFunctions.RegisterCallback(this);
  IVScriptManager::OnScriptProxyCreation.RegisterCallback(this);
}

void QuenvarelScriptManager::DeInitScriptCallback() {
  IVScriptManager::OnScriptProxyCreation.DeregisterCallback(this);
  IVScriptManager::OnRegisterScriptFunctions.DeregisterCallback(this);
}

void QuenvarelScriptManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &IVScriptManager::OnRegisterScriptFunctions) {
    IVScriptManager* manager = Vision::GetScriptManager();
    if (!manager) return;
    if (!manager->GetMasterState()) {
      Vision::Error.Warning("Unable to create Lua Quenvarel Module, lua_State is NULL!");
      return;
    }
    return;
  }
  if (pData->m_pSender == &IVScriptManager::OnScriptProxyCreation) {
    return;
  }
  if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnCameraRightOffset) {
    // The host's object carries the offset as its first field after the base.
    float offset = static_cast<VCameraRightOffsetDataObject_cl*>(pData)->m_fOffset;
    VQuenvarelSceneManager::GetInstance()->SetCameraRightOffset(offset);
  }
}
