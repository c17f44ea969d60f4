#include "Vision/VScriptResourceManager.h"

#include <lua.hpp>

#include <cstring>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/VTypedObject.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/VScriptInstance.h"
#include "Vision/Vision.h"

// The engine's script states close through VLua::CloseLuaState. The run-time's closer runs first
// (protected: giving back may run anything), so that what the modules' handles own or hold is
// given back whatever Lua does with the finalizers as the state closes (it skips those it pops
// where finalizers nest to its limit of C calls, the closer's own among them); the script's
// finalizers then run after the closer: their handles answer as null handles and no new object
// is made. Then the collector is brought to the end of its cycle, so that a finalizer's full
// collection in lua_close returns (Lua 5.1 closing part way through a cycle would sweep on
// through its list of finalizers for ever).

// The engine's instance is a function's static object, destroyed as the process ends in
// whatever order the run-time takes the static objects: after every static object first used
// after it (the game's options, the particle, prefab, sound and animation-list managers, the
// plug-ins' and the host's own), which a script's finalizer or the closer reach through the
// bound calls, the callbacks those raise and the destructors of what they give back. So when
// the process ends with its scripting still running, that state is not closed: it is kept with
// the process (a pointer that stays, so that the leak check sees what it holds) and its
// collector is stopped, so that nothing that may still touch it as the process ends runs a
// finalizer. Lua's own os.exit leaves its state so, and Vision::Game keeps what it still lists
// (Vision/VisGame_cl.cpp). A manager of the host's own closes its state when it goes.

namespace {
// The engine's instance's state, kept when the process ended with scripting running. Only
// ever written: it is the leak check's way to what the state holds (volatile, so that the
// store stays).
constinit lua_State* volatile g_pStateKeptAtExit = nullptr;
}  // namespace

VScriptResourceManager::VScriptResourceManager() = default;

VScriptResourceManager::VScriptResourceManager(ProcessInstance) : m_bEndsWithProcess(true) {}

VScriptResourceManager::~VScriptResourceManager() {
  if (Vision::GetScriptManager() == this) Vision::SetScriptManager(nullptr);
  lua_State* L = m_pMasterState;
  m_pMasterState = nullptr;
  if (!L) return;
  if (m_bEndsWithProcess) {
    // The state belongs to the engine's thread: another thread that ends the process leaves
    // even its collector alone.
    if (VLua::IsEngineThread()) lua_gc(L, LUA_GCSTOP, 0);
    g_pStateKeptAtExit = L;
    return;
  }
  VLua::CloseLuaState(L);
}

VScriptResourceManager& VScriptResourceManager::GlobalManager() {
  static VScriptResourceManager s_manager{ProcessInstance{}};
  return s_manager;
}

bool VScriptResourceManager::InitScripting() {
  if (m_pMasterState) return true;
  lua_State* L = luaL_newstate();
  if (!L) {
    Vision::Error.Warning("InitScripting: the Lua state could not be created");
    return false;
  }
  // The engine's own module comes first: modules that register next share its types.
  if (VLuaProtectedCall::Run(L, 0, "InitScripting: the Lua libraries did not open", [](lua_State* S) {
        luaL_openlibs(S);
        VLuaVision::OpenModule(S);
        return 0;
      }) < 0) {
    VLua::CloseLuaState(L);
    return false;
  }
  m_pMasterState = L;
  if (!Vision::GetScriptManager()) Vision::SetScriptManager(this);
  // The modules open themselves in the state (they allocate, and may run what scripts
  // left behind), so the callback is raised inside a protected call too.
  VLuaProtectedCall::Run(L, 0, "InitScripting: a module did not register its script functions", [](lua_State*) {
    IVisCallbackDataObject_cl data(&IVScriptManager::OnRegisterScriptFunctions);
    IVScriptManager::OnRegisterScriptFunctions.TriggerCallbacks(&data);
    return 0;
  });
  return true;
}

void VScriptResourceManager::DeInitScripting() {
  if (Vision::GetScriptManager() == this) Vision::SetScriptManager(nullptr);
  RemoveSceneScript();
  if (!m_pMasterState) return;
  lua_State* L = m_pMasterState;
  m_pMasterState = nullptr;
  VLua::CloseLuaState(L);
}

bool VScriptResourceManager::CreateScriptProxy(VTypedObject* pObject, lua_State* L) {
  if (!L) L = m_pMasterState;
  if (!L) return false;
  if (!pObject) {
    lua_pushnil(L);
    return false;
  }
  // The handlers and the engine handle push in a protected frame of their own; what
  // it answers is left on the caller's stack. An error there leaves nil.
  bool processed = false;
  const int n = VLuaProtectedCall::Run(L, 0, "CreateScriptProxy", [&](lua_State* S) {
    // The data object holds the object until the push is done: a handler may take it away.
    VScriptCreateStackProxyObject data(&IVScriptManager::OnScriptProxyCreation, pObject, S);
    IVScriptManager::OnScriptProxyCreation.TriggerCallbacks(&data);
    if (data.m_bProcessed && lua_gettop(S) > 0) {
      processed = true;
      return lua_gettop(S);
    }
    // Nobody supplied a proxy: drop whatever was left and push the engine's own handle,
    // of an object that is still there; one a handler took away is nil. The push's
    // allocation may run a finalizer that takes it away too: then its handle goes again.
    lua_settop(S, 0);
    if (data.IsInstanceAvailable()) VLuaVision::PushEngineObject(S, pObject);
    if (!data.IsInstanceAvailable()) {
      lua_settop(S, 0);
      lua_pushnil(S);
    }
    return 1;
  });
  if (n < 0) {
    lua_pushnil(L);
    return false;
  }
  return processed;
}

void VScriptResourceManager::PushEngineHandle(lua_State* L, VTypedObject* pObject) {
  if (!L) return;
  if (VLuaProtectedCall::Run(L, 0, "PushEngineHandle", [pObject](lua_State* S) {
        VLuaVision::PushEngineObject(S, pObject);
        return 1;
      }) < 0)
    lua_pushnil(L);
}

VTypedObject* VScriptResourceManager::GetEngineHandleObject(lua_State* L, int iStackIndex) {
  if (!L || !lua_checkstack(L, 1)) return nullptr;
  VTypedObject* object = nullptr;
  lua_pushvalue(L, iStackIndex);
  VLuaProtectedCall::Run(L, 1, "GetEngineHandleObject", [&object](lua_State* S) {
    object = VLuaVision::ToEngineObject(S, 1);
    return 0;
  });
  return object;
}

bool VScriptResourceManager::RunChunk(const char* szChunkName, int (*pfnLoad)(lua_State*, const void*), const void* pSource) {
  // Loading, running and reading the error all happen protected.
  const std::string what = std::string("Lua error in ") + (szChunkName ? szChunkName : "script");
  return VLuaProtectedCall::Run(m_pMasterState, 0, what.c_str(), [&](lua_State* S) {
           if (pfnLoad(S, pSource) != 0) lua_error(S);
           lua_call(S, 0, 0);
           return 0;
         }) >= 0;
}

bool VScriptResourceManager::RunScriptString(const char* szCode, const char* szChunkName) {
  if (!m_pMasterState) {
    Vision::Error.Warning("RunScriptString: scripting is not initialised");
    return false;
  }
  struct Source {
    const char* m_szCode;
    const char* m_szName;
  } source{szCode ? szCode : "", szChunkName ? szChunkName : "script"};
  return RunChunk(szChunkName, [](lua_State* S, const void* p) {
    const Source* src = static_cast<const Source*>(p);
    return luaL_loadbuffer(S, src->m_szCode, strlen(src->m_szCode), src->m_szName);
  }, &source);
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
  struct Source {
    const std::string* m_pCode;
    std::string m_sName;
  } source{&code, "@" + path};
  return RunChunk(szFileName, [](lua_State* S, const void* p) {
    const Source* src = static_cast<const Source*>(p);
    return luaL_loadbuffer(S, src->m_pCode->data(), src->m_pCode->size(), src->m_sName.c_str());
  }, &source);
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
