#include "Base/VModule.h"

#include "Base/VTrace.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <strings.h>

VModule& GetEngineModule() {
  static VModule s_engineModule(0x01000000, "Engine", "Engine", "Engine core module", nullptr);
  return s_engineModule;
}

V_IMPLEMENT_DYNCREATE(VAction, VTypedObject, &GetEngineModule())

bool VModule::RegisterScriptAction(const char* actionName, VType* actionType) {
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
// Never destroyed: a library's module clean-up object may run at process exit after
// every static of this file is gone (its library was loaded after the first
// registration, or the process ended while it was still loaded).
std::vector<VModule*>& Modules() {
  static std::vector<VModule*>* s_pModules = new std::vector<VModule*>();
  return *s_pModules;
}
}  // namespace

bool VModuleManager::RegisterModule(VModule* module) {
  if (!module || IsRegistered(module)) return false;
  Modules().push_back(module);
  VTrace::Addf("engine", "module registered: %s", module->GetName());
  return true;
}

bool VModuleManager::UnregisterModule(VModule* module) {
  auto& m = Modules();
  auto it = std::find(m.begin(), m.end(), module);
  if (it == m.end()) return false;
  m.erase(it);
  VTrace::Addf("engine", "module unregistered: %s", module->GetName());
  return true;
}

bool VModuleManager::IsRegistered(const VModule* module) {
  auto& m = Modules();
  return std::find(m.begin(), m.end(), module) != m.end();
}

VModule* VModuleManager::FindModule(const char* name) {
  for (VModule* m : Modules())
    if (strcasecmp(m->GetName(), name ? name : "") == 0) return m;
  return nullptr;
}

const std::vector<VModule*>& VModuleManager::GetModules() { return Modules(); }

VModuleCleanup::~VModuleCleanup() {
  // A module whose library goes away must not stay registered with the engine.
  if (m_pModule) VModuleManager::UnregisterModule(m_pModule);
}

float VArgList::GetFloat(int i) const { return (float)atof(GetString(i)); }
int VArgList::GetInt(int i) const { return atoi(GetString(i)); }

bool VExecuteScriptAction(const char* actionName, const VArgList& args, bool* pResult) {
  VType* type = GetEngineModule().FindScriptAction(actionName);
  for (VModule* m : Modules()) {
    if (type) break;
    type = m->FindScriptAction(actionName);
  }
  if (!type) return false;
  std::unique_ptr<VTypedObject> obj(type->CreateInstance());
  VAction* action = vdynamic_cast<VAction>(obj.get());
  if (!action) return false;
  bool r = action->Do(args);
  if (pResult) *pResult = r;
  return true;
}
