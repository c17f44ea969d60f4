// The engine's script manager: owns the main Lua state, tells the modules when
// to register their script functions and creates script proxies of engine objects.
#pragma once

#include "Vision/IVScriptManager.h"

class VTypedObject;
class VScriptInstance;

class VISION_APIFUNC VScriptResourceManager : public IVScriptManager {
 public:
  VScriptResourceManager();
  // Closes the state as DeInitScripting does, but for the engine's instance (GlobalManager)
  // when the process ends with scripting still running: that state is kept, never closed,
  // and its collector is stopped (on the engine's thread). Neither the run-time's closer
  // nor a script's finalizer runs as the process ends, when the static objects that their
  // code reaches (of the engine, of the plug-ins, of the host) may be gone already; what
  // the handles own and hold stays with the process, as Lua's own os.exit leaves its state.
  ~VScriptResourceManager() override;
  VScriptResourceManager(const VScriptResourceManager&) = delete;
  VScriptResourceManager& operator=(const VScriptResourceManager&) = delete;

  // The engine's instance. It is a static object: when the process ends (exit) with its
  // scripting still running, it does not close its state, which stays with the process as
  // it ends (see the destructor).
  static VScriptResourceManager& GlobalManager();

  // Opens the main Lua state with the standard libraries and the engine's own module
  // "Vision" (Vision/Scripting/VLuaVisionModule.h), installs this manager as the
  // engine's script manager when none is installed, then raises
  // IVScriptManager::OnRegisterScriptFunctions. True when scripting runs (also
  // when it ran already; the callback is then not raised again).
  bool InitScripting();
  // Closes the state and uninstalls the manager if it is the installed one. The Lua
  // run-time's closer runs before the state closes (VLua::RunCloser): what the modules'
  // handles own or hold is given back then, and the script's finalizers that run as the
  // state closes find those handles null.
  void DeInitScripting();
  bool IsScriptingInitialized() const { return m_pMasterState != nullptr; }
  lua_State* GetMasterState() override { return m_pMasterState; }

  // Pushes a script proxy of the object onto the state (the master state when L is
  // null): raises OnScriptProxyCreation so that binding modules can push their own
  // handle (they set m_bProcessed and leave it on top); when nobody did, the engine
  // handle is pushed. A null object pushes nil. Returns true when a handler
  // supplied the proxy. The handlers and the push run in a protected call: an error
  // there (a handler's, or a script finalizer's that an allocation ran) is a warning,
  // and nil is pushed. The object is held from the first handler to the end of the push
  // (VScriptCreateStackProxyObject): when a handler, or a finalizer the push ran, took it
  // away meanwhile (IsInstanceAvailable answers false: gone, or a component no longer on
  // the owner it had), the engine pushes nil instead of its handle.
  bool CreateScriptProxy(VTypedObject* pObject, lua_State* L = nullptr);

  // The engine handle: a handle of the binding run-time typed as the most derived
  // engine class with a type record (VLuaVision::PushEngineObject), not owned. Null
  // pushes nil; so does an error in the (protected) push, which is a warning.
  static void PushEngineHandle(lua_State* L, VTypedObject* pObject);
  // The object of a handle that converts to VTypedObject, else null (read protected).
  static VTypedObject* GetEngineHandleObject(lua_State* L, int iStackIndex);

  // Runs a chunk of Lua text or a Lua file in the master state. Loading, running and
  // reading the error run protected; load and run-time errors are reported through
  // Vision::Error as warnings ("Lua error in <chunk>: <text>"); false then.
  bool RunScriptString(const char* szCode, const char* szChunkName = "script");
  // The file is named by its path on disk (VFileAccessManager::ReadDiskFile: a plain
  // file of bounded size, never waited on).
  bool RunScriptFile(const char* szFileName);

  // The scene's script: a Lua file (read through the file layer) run as a script
  // instance of its own. A new one replaces the old; false (a warning, none kept)
  // when scripting does not run or the file does not load. The scene's unload and
  // the end of scripting drop it.
  bool LoadSceneScript(const char* szFileName);
  bool SetSceneScriptText(const char* szCode, const char* szChunkName = "scene script");
  VScriptInstance* GetSceneScript() const override;
  void RemoveSceneScript();

 private:
  struct ProcessInstance {};
  explicit VScriptResourceManager(ProcessInstance);
  // Loads a chunk with the loader and runs it, protected; errors are warnings.
  bool RunChunk(const char* szChunkName, int (*pfnLoad)(lua_State*, const void*), const void* pSource);
  lua_State* m_pMasterState = nullptr;
  VScriptInstance* m_pSceneScript = nullptr;  // holds a reference
  bool m_bEndsWithProcess = false;             // the engine's instance (see the destructor)
};
