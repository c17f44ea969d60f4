// Engine module records and console/script actions.
#pragma once

#include <string>
#include <vector>

#include "Base/VString.h"
#include "Base/VTypedObject.h"

class IVisPlugin_cl;

// A module: the engine's record of one library (the engine itself or a plug-in)
// under which its classes and actions are registered.
class VBASE_IMPEXP VModule {
 public:
  VModule() = default;
  VModule(unsigned int version, const char* name, const char* vendor, const char* description, IVisPlugin_cl* plugin)
      : m_iVersion(version), m_szName(name), m_szVendor(vendor), m_szDescription(description), m_pPlugin(plugin) {}

  unsigned int m_iVersion = 0;
  const char* m_szName = nullptr;
  const char* m_szVendor = nullptr;
  const char* m_szDescription = nullptr;
  IVisPlugin_cl* m_pPlugin = nullptr;

  const char* GetName() const { return m_szName ? m_szName : ""; }

  // Script actions registered under this module: the action's name and its type record.
  bool RegisterScriptAction(const char* actionName, VType* actionType);
  void UnregisterScriptAction(const char* actionName);
  VType* FindScriptAction(const char* actionName) const;
  int GetScriptActionCount() const { return (int)m_Actions.size(); }

 private:
  struct Action {
    std::string name;
    VType* type;
  };
  std::vector<Action> m_Actions;
};

// The engine's own module (actions of the engine and engine-module classes).
VBASE_IMPEXP VModule& GetEngineModule();

// Registered modules of the running engine.
class VBASE_IMPEXP VModuleManager {
 public:
  static bool RegisterModule(VModule* module);    // false when it was registered already
  static bool UnregisterModule(VModule* module);  // false when it was not registered
  static bool IsRegistered(const VModule* module);
  static VModule* FindModule(const char* name);
  static std::vector<VModule*> GetModules();
};

// Built for a module at library load and destroyed at unload: at destruction it
// drops what the module left registered (its actions).
class VBASE_IMPEXP VModuleCleanup {
 public:
  explicit VModuleCleanup(VModule* module) : m_pModule(module) {}
  ~VModuleCleanup();
  VModule* m_pModule;
};

// Argument list of an action call.
class VBASE_IMPEXP VArgList {
 public:
  VArgList() = default;
  explicit VArgList(const std::vector<std::string>& args) : m_Args(args) {}
  int GetArgCount() const { return (int)m_Args.size(); }
  const char* GetString(int i) const { return i >= 1 && i <= (int)m_Args.size() ? m_Args[(size_t)i - 1].c_str() : ""; }
  float GetFloat(int i) const;
  int GetInt(int i) const;
  std::vector<std::string> m_Args;
};

// A console and script action: a typed object whose Do runs the action.
class VBASE_IMPEXP VAction : public VTypedObject {
 public:
  VAction() = default;
  explicit VAction(const char* name) : m_szName(name) {}
  ~VAction() override;
  virtual bool Do(const VArgList& argList) { return true; }
  const char* m_szName = nullptr;

  V_DECLARE_DYNCREATE(VAction)
};

// Runs a registered script action by name, looked up over every registered module
// and the engine module: builds the action from its type, calls Do, frees it.
// Returns false when no action of that name exists.
VBASE_IMPEXP bool VExecuteScriptAction(const char* actionName, const VArgList& args = VArgList(), bool* pResult = nullptr);
