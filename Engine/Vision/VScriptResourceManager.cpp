#include "Vision/VScriptResourceManager.h"

#include <lua.hpp>

#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/VTypedObject.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VScriptInstance.h"
#include "Vision/Vision.h"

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
  // The engine's own module comes first: modules that register next share its types.
  luaopen_Vision(m_pMasterState);
  lua_settop(m_pMasterState, 0);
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
  if (L) VLuaVision::PushEngineObject(L, pObject);
}

VTypedObject* VScriptResourceManager::GetEngineHandleObject(lua_State* L, int iStackIndex) {
  return L ? VLuaVision::ToEngineObject(L, iStackIndex) : nullptr;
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
  // Read as the engine reads every file: a plain file only, never waited on, of a bounded size.
  std::string code;
  if (!VFileAccessManager::ReadDiskFile(path.c_str(), code)) {
    Vision::Error.Warning("Lua error in %s: cannot open %s", szFileName, path.c_str());
    return false;
  }
  // As Lua's own file loader: a first line starting with '#' is skipped (its line end
  // stays, so the line numbers hold), and the chunk is named "@<file>".
  if (!code.empty() && code[0] == '#') code.erase(0, code.find('\n'));
  const std::string chunkName = "@" + path;
  return RunLoadedChunk(luaL_loadbuffer(m_pMasterState, code.data(), code.size(), chunkName.c_str()), szFileName);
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
