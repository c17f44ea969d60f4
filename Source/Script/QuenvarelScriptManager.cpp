#include "Script/QuenvarelScriptManager.h"

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Effects/GameParticle_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "EnginePlugin/LUA_CallStaticFunction.h"
#include "Script/QuenvarelLuaModule.h"
#include "Vision/Vision.h"

#include <lua.hpp>

namespace {
// The classes a new script proxy is converted to, in the order they are tested: the
// first the object is of answers, through the module's cast function of that class.
struct ProxyClass {
  const char* m_szName;
  VType* (*m_pfnType)();
};
const ProxyClass g_ProxyClasses[] = {
    {"VCinematicActor_cl", &VCinematicActor_cl::GetClassTypeId},
    {"GameParticle_cl", &GameParticle_cl::GetClassTypeId},
    {"CMover", &CMover::GetClassTypeId},
    {"VGateEntity_cl", &VGateEntity_cl::GetClassTypeId},
    {"VDestructionComponent", &VDestructionComponent::GetClassTypeId},
    {"VChangeMaterialController", &VChangeMaterialController::GetClassTypeId},
    {"VDirectingOfEntityComponent", &VDirectingOfEntityComponent::GetClassTypeId},
    {"VDirectingOfPrefabComponent", &VDirectingOfPrefabComponent::GetClassTypeId},
};

void CreateProxy(VScriptCreateStackProxyObject* data) {
  if (data->m_bProcessed || !data->m_pInstance || !data->m_pLuaState) return;
  const ProxyClass* match = nullptr;
  for (const ProxyClass& c : g_ProxyClasses)
    if (data->m_pInstance->IsOfType(c.m_pfnType())) {
      match = &c;
      break;
    }
  if (!match) return;
  lua_State* L = data->m_pLuaState;
  const int n = LUA_CallStaticFunction(L, "Quenvarel", match->m_szName, "Cast", "E>E", data->m_pInstance);
  if (n <= 0) return;
  if (!lua_isnil(L, -1)) {
    data->m_bProcessed = true;
    return;
  }
  lua_pop(L, n);
}
}  // namespace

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
    // The plug-in's own opening: the engine may unload the library later.
    QuenvarelLua::OpenModule(manager->GetMasterState());
    return;
  }
  if (pData->m_pSender == &IVScriptManager::OnScriptProxyCreation) {
    CreateProxy(static_cast<VScriptCreateStackProxyObject*>(pData));
    return;
  }
  if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnCameraRightOffset) {
    // The host's object carries the offset as its first field after the base.
    float offset = static_cast<VCameraRightOffsetDataObject_cl*>(pData)->m_fOffset;
    VQuenvarelSceneManager::GetInstance()->SetCameraRightOffset(offset);
  }
}
