#include "Script/QuenvarelScriptManager.h"

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Script/QuenvarelLuaModule.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/Vision.h"

#include <lua.hpp>

#include <string>

namespace {
// A proxy of the first class of the module's proxy classes that the object is of, made by
// the module's own cast of that class. The cast is pushed as the C function it is, never
// looked up in the module table, which a script may have written (a cast replaced by a
// function that takes the object away, answers nil or raises is never called). The
// object is asked for before it is read, and again after the call: an allocation of the
// call may run a script's finalizer that takes the object away, and the proxy of an
// object taken away is left to the engine (which pushes nil for it).
void CreateProxy(VScriptCreateStackProxyObject* data) {
  if (data->m_bProcessed || !data->m_pLuaState || !data->IsInstanceAvailable()) return;
  VTypedObject* object = data->m_pInstance;
  const QuenvarelLua::ProxyClass* match = nullptr;
  for (const QuenvarelLua::ProxyClass& c : QuenvarelLua::GetProxyClasses())
    if (object->IsOfType(c.m_pfnType())) {
      match = &c;
      break;
    }
  if (!match) return;
  lua_State* L = data->m_pLuaState;
  const std::string what = std::string("Quenvarel: the script proxy's cast to ") + match->m_szName + " failed";
  const int n = VLuaProtectedCall::Run(L, 0, what.c_str(), [&](lua_State* S) {
    lua_pushcfunction(S, match->m_pfnCast);
    if (!data->IsInstanceAvailable()) return 0;
    VLuaVision::PushEngineObject(S, object);
    lua_call(S, 1, 1);
    return 1;
  });
  if (n <= 0) return;
  if (!lua_isnil(L, -1) && data->IsInstanceAvailable()) {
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
