/*
 * Keeps the list of registered modules and each module's script actions, and runs an action by
 * name. Modules enter and leave through VModuleManager, which calls VType::ModulesChanged after
 * each change; VModuleCleanup takes a module out when it is destroyed. The list may already be
 * gone at process exit, so each function that uses it asks g_Modules.Get() and copes with null.
 * Names are compared without regard to case.
 */
#include "Base/VModule.h"

#include "Base/VDispatch.h"
#include "Base/VExitSafeStatic.h"
#include "Base/VTrace.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <strings.h>

// Built on the first call, so a static initialiser in another file can use it whatever the
// start-up order.
VModule& GetEngineModule() {
  static VModule s_engineModule(0x01000000, "Engine", "Engine", "Engine core module", nullptr);
  return s_engineModule;
}

V_IMPLEMENT_DYNCREATE(VAction, VTypedObject, &GetEngineModule())

bool VModule::RegisterScriptAction(const char* actionName, VType* actionType) {
  // Names are unique within one module only, whatever their case: after "Help", "HELP" is refused
  // here, yet another module may still register it.
  if (!actionName || !actionType || FindScriptAction(actionName)) return false;
  m_Actions.push_back({actionName, actionType});
  return true;
}

void VModule::UnregisterScriptAction(const char* actionName) {
  m_Actions.erase(std::remove_if(m_Actions.begin(), m_Actions.end(),
                                 [&](const Action& a) { return strcasecmp(a.name.c_str(), actionName ? actionName : "") == 0; }),
                  m_Actions.end());
}

VType* VModule::FindScriptAction(const char* actionName) const {
  for (const Action& a : m_Actions)
    if (strcasecmp(a.name.c_str(), actionName ? actionName : "") == 0) return a.type;
  return nullptr;
}

namespace {
// A library's module clean-up object may run at process exit after this file's statics
// (its library was loaded after the first registration, or the process ended while it
// was still loaded): the list stays while a module is registered, and answers none once
// it has gone.
VExitSafeStatic<std::vector<VModule*>> g_Modules([](const std::vector<VModule*>& m) { return m.empty(); });
}  // namespace

bool VModuleManager::RegisterModule(VModule* module) {
  std::vector<VModule*>* modules = g_Modules.Get();
  // Duplicates are told by address, not by name; of two modules with one name, FindModule answers
  // the one registered first.
  if (!module || !modules || IsRegistered(module)) return false;
  modules->push_back(module);
  VType::ModulesChanged();
  VTrace::Addf("engine", "module registered: %s", module->GetName());
  return true;
}

bool VModuleManager::UnregisterModule(VModule* module) {
  std::vector<VModule*>* m = g_Modules.Get();
  if (!m) return false;
  auto it = std::find(m->begin(), m->end(), module);
  if (it == m->end()) return false;
  m->erase(it);
  VType::ModulesChanged();
  // The module is still read after it has left the list, so it must outlive this call. A null one
  // never gets here, as it is never registered.
  VTrace::Addf("engine", "module unregistered: %s", module->GetName());
  return true;
}

bool VModuleManager::IsRegistered(const VModule* module) {
  const std::vector<VModule*>* m = g_Modules.Get();
  return m && std::find(m->begin(), m->end(), module) != m->end();
}

VModule* VModuleManager::FindModule(const char* name) {
  if (const std::vector<VModule*>* modules = g_Modules.Get())
    for (VModule* m : *modules)
      if (strcasecmp(m->GetName(), name ? name : "") == 0) return m;
  return nullptr;
}

std::vector<VModule*> VModuleManager::GetModules() {
  const std::vector<VModule*>* modules = g_Modules.Get();
  // A copy, so the caller can register or unregister modules while walking it.
  return modules ? *modules : std::vector<VModule*>();
}

VModuleCleanup::~VModuleCleanup() {
  // A module whose library goes away must not stay registered with the engine.
  if (m_pModule) VModuleManager::UnregisterModule(m_pModule);
}

// Arguments count from 1. With the single argument "2.5", GetFloat(1) is 2.5, while GetFloat(0)
// and GetFloat(2) read "" and give 0.
float VArgList::GetFloat(int i) const { return (float)atof(GetString(i)); }
int VArgList::GetInt(int i) const { return atoi(GetString(i)); }

bool VExecuteScriptAction(const char* actionName, const VArgList& args, bool* pResult) {
  // The engine module is asked first, then the others in order of registration; the first match
  // wins.
  VType* type = GetEngineModule().FindScriptAction(actionName);
  if (const std::vector<VModule*>* modules = g_Modules.Get())
    for (VModule* m : *modules) {
      if (type) break;
      type = m->FindScriptAction(actionName);
    }
  if (!type) return false;
  std::unique_ptr<VTypedObject> obj(type->CreateInstance());
  VAction* action = vdynamic_cast<VAction>(obj.get());
  // Also false when the type found is not a VAction; *pResult is then left untouched.
  if (!action) return false;
  VDispatchScope call;  // the action's own code
  bool r = action->Do(args);
  if (pResult) *pResult = r;
  return true;
}

VAction::~VAction() = default;
