#include "Vision/VScriptResourceManager.h"

#include <lua.hpp>

#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/VTypedObject.h"
#include "Vision/VScriptInstance.h"
#include "Vision/Vision.h"

namespace {
// Registry table: class name -> metatable of plain engine handles of that class.
const char* const kEngineClassTable = "VisionEngineHandleClasses";

int HandleToString(lua_State* L) {
  VTypedObject* obj = VScriptResourceManager::GetEngineHandleObject(L, 1);
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, ".type");
  const char* cls = lua_tostring(L, -1);
  lua_pushfstring(L, "%s: %p", cls ? cls : "?", (void*)obj);
  return 1;
}

int HandleEquals(lua_State* L) {
  VTypedObject* a = VScriptResourceManager::GetEngineHandleObject(L, 1);
  VTypedObject* b = VScriptResourceManager::GetEngineHandleObject(L, 2);
  lua_pushboolean(L, a && a == b);
  return 1;
}

// Pushes the metatable for engine handles of a class, creating it on first use.
void PushClassMetatable(lua_State* L, const char* className) {
  lua_getfield(L, LUA_REGISTRYINDEX, kEngineClassTable);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kEngineClassTable);
  }
  lua_getfield(L, -1, className);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, className);
    lua_setfield(L, -2, ".type");
    lua_pushcfunction(L, HandleToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, HandleEquals);
    lua_setfield(L, -2, "__eq");
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, className);
  }
  lua_remove(L, -2);
}
}  // namespace

VScriptResourceManager::VScriptResourceManager() = default;

VScriptResourceManager::~VScriptResourceManager() {
  if (Vision::GetScriptManager() == this) Vision::SetScriptManager(nullptr);
  if (m_pMasterState) lua_close(m_pMasterState);
  m_pMasterState = nullptr;
}

VScriptResourceManager& VScriptResourceManager::GlobalManager() {
  static VScriptResourceManager s_manager;
  return s_manager;
}

bool VScriptResourceManager::InitScripting() {
  if (m_pMasterState) return true;
  m_pMasterState = luaL_newstate();
  if (!m_pMasterState) {
    Vision::Error.Warning("InitScripting: the Lua state could not be created");
    return false;
  }
  luaL_openlibs(m_pMasterState);
  if (!Vision::GetScriptManager()) Vision::SetScriptManager(this);
  IVisCallbackDataObject_cl data(&IVScriptManager::OnRegisterScriptFunctions);
  IVScriptManager::OnRegisterScriptFunctions.TriggerCallbacks(&data);
  return true;
}

void VScriptResourceManager::DeInitScripting() {
  if (Vision::GetScriptManager() == this) Vision::SetScriptManager(nullptr);
  RemoveSceneScript();
  if (!m_pMasterState) return;
  lua_State* L = m_pMasterState;
  m_pMasterState = nullptr;
  lua_close(L);
}

bool VScriptResourceManager::CreateScriptProxy(VTypedObject* pObject, lua_State* L) {
  if (!L) L = m_pMasterState;
  if (!L) return false;
  if (!pObject) {
    lua_pushnil(L);
    return false;
  }
  int top = lua_gettop(L);
  VScriptCreateStackProxyObject data(&IVScriptManager::OnScriptProxyCreation, pObject, L);
  IVScriptManager::OnScriptProxyCreation.TriggerCallbacks(&data);
  if (data.m_bProcessed && lua_gettop(L) > top) return true;
  // Nobody supplied a proxy: drop whatever was left and push the engine's own handle.
  lua_settop(L, top);
  PushEngineHandle(L, pObject);
  return false;
}

void VScriptResourceManager::PushEngineHandle(lua_State* L, VTypedObject* pObject) {
  if (!L) return;
  if (!pObject) {
    lua_pushnil(L);
    return;
  }
  auto* h = static_cast<VScriptObjectHandle_t*>(lua_newuserdata(L, sizeof(VScriptObjectHandle_t)));
  h->pType = nullptr;
  h->iOwn = 0;
  h->pObject = pObject;
  PushClassMetatable(L, pObject->GetTypeId()->GetName());
  lua_setmetatable(L, -2);
}

VTypedObject* VScriptResourceManager::GetEngineHandleObject(lua_State* L, int iStackIndex) {
  if (!L || lua_type(L, iStackIndex) != LUA_TUSERDATA || lua_objlen(L, iStackIndex) < sizeof(VScriptObjectHandle_t))
    return nullptr;
  int idx = iStackIndex > 0 || iStackIndex <= LUA_REGISTRYINDEX ? iStackIndex : lua_gettop(L) + iStackIndex + 1;
  if (!lua_getmetatable(L, idx)) return nullptr;
  // Only handles whose metatable is one of ours.
  lua_getfield(L, -1, ".type");
  const char* cls = lua_tostring(L, -1);
  bool ours = false;
  if (cls) {
    lua_getfield(L, LUA_REGISTRYINDEX, kEngineClassTable);
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, cls);
      ours = lua_rawequal(L, -1, -4) != 0;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  if (!ours) return nullptr;
  return static_cast<VTypedObject*>(static_cast<VScriptObjectHandle_t*>(lua_touserdata(L, idx))->pObject);
}

bool VScriptResourceManager::RunLoadedChunk(int loadResult, const char* szChunkName) {
  lua_State* L = m_pMasterState;
  if (loadResult == 0) loadResult = lua_pcall(L, 0, 0, 0);
  if (loadResult != 0) {
    const char* msg = lua_tostring(L, -1);
    Vision::Error.Warning("Lua error in %s: %s", szChunkName ? szChunkName : "script", msg ? msg : "(no message)");
    lua_pop(L, 1);
    return false;
  }
  return true;
}

bool VScriptResourceManager::RunScriptString(const char* szCode, const char* szChunkName) {
  if (!m_pMasterState) {
    Vision::Error.Warning("RunScriptString: scripting is not initialised");
    return false;
  }
  const char* code = szCode ? szCode : "";
  int r = luaL_loadbuffer(m_pMasterState, code, strlen(code), szChunkName ? szChunkName : "script");
  return RunLoadedChunk(r, szChunkName);
}

bool VScriptResourceManager::RunScriptFile(const char* szFileName) {
  if (!m_pMasterState) {
    Vision::Error.Warning("RunScriptFile: scripting is not initialised");
    return false;
  }
  if (!szFileName || !*szFileName) {
    Vision::Error.Warning("RunScriptFile: no file name");
    return false;
  }
  std::string path(szFileName);
  for (char& c : path)
    if (c == '\\') c = '/';
  return RunLoadedChunk(luaL_loadfile(m_pMasterState, path.c_str()), szFileName);
}

bool VScriptResourceManager::SetSceneScriptText(const char* szCode, const char* szChunkName) {
  RemoveSceneScript();
  if (!m_pMasterState) {
    Vision::Error.Warning("SetSceneScript: scripting is not initialised");
    return false;
  }
  VSmartPtr<VScriptInstance> instance = new VScriptInstance();
  if (!instance->Load(m_pMasterState, szCode, szChunkName)) return false;
  m_pSceneScript = instance.GetPtr();
  m_pSceneScript->AddRef();
  return true;
}

bool VScriptResourceManager::LoadSceneScript(const char* szFileName) {
  std::string code;
  if (!szFileName || !VFileAccessManager::GetInstance().ReadAll(szFileName, code)) {
    RemoveSceneScript();
    Vision::Error.Warning("LoadSceneScript: '%s' not found", szFileName ? szFileName : "");
    return false;
  }
  return SetSceneScriptText(code.c_str(), szFileName);
}

VScriptInstance* VScriptResourceManager::GetSceneScript() const { return m_pSceneScript; }

void VScriptResourceManager::RemoveSceneScript() {
  VScriptInstance* old = m_pSceneScript;
  m_pSceneScript = nullptr;
  if (old) old->Release();
}
