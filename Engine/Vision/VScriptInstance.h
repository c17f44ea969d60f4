// A script instance: a chunk of Lua run in the master state with a global table of
// its own (reads fall back to the state's globals), whose functions the engine
// calls by name. The scene's script is one (VScriptResourceManager::GetSceneScript).
#pragma once

#include "Base/VRefCounter.h"
#include "Base/VString.h"

struct lua_State;

class VISION_APIFUNC VScriptInstance : public VRefCounter {
 public:
  VScriptInstance() = default;
  ~VScriptInstance() override;
  VScriptInstance(const VScriptInstance&) = delete;
  VScriptInstance& operator=(const VScriptInstance&) = delete;

  // Everything an instance does in the state runs protected (every allocation may run
  // a script's finalizer, which may raise): an error is a warning
  // ("Lua error in <name>...: <text>") and the call answers false.
  //
  // Runs the code in the state with the instance's table; false (a warning) on a
  // load or run-time error. An instance runs one chunk.
  bool Load(lua_State* L, const char* szCode, const char* szChunkName);
  // Whether the instance's table has a function of that name.
  bool HasFunction(const char* szName) const;
  // Calls the function with the arguments of the signature: 'i' int, 'f' double,
  // 's' text, 'b' bool (as int). False when the function is missing, the signature
  // is bad or the call raised an error (a warning then).
  bool ExecuteFunctionArg(const char* szName, const char* szSignature, ...);
  const char* GetName() const { return m_sName.AsChar(); }

 private:
  // Inside a protected call: pushes the instance's function of that name, or nothing.
  bool PushFunction(lua_State* L, const char* szName) const;
  lua_State* m_pState = nullptr;
  int m_iTableRef = -2;  // LUA_NOREF
  VString m_sName;
};
