// The plug-in object: the engine gets it from GetEnginePlugin, initialises it
// once after loading the library and de-initialises it once before unloading.
#pragma once

#include "Base/VModule.h"
#include "Base/VTypedObject.h"
#include "Vision/IVisPlugin.h"

class V_EXPORT DawnReaverQuenvarel : public IVisPlugin_cl {
 public:
  void OnInitEnginePlugin() override;
  void OnDeInitEnginePlugin() override;
  const char* GetPluginName() override { return "Quenvarels"; }
  int IsEnginePlugin() override { return 1; }
  // The engine-visible classes the library keeps registered, in their fixed order: the
  // type record of entry i, null past the end.
  static const VType* GetKeptClassType(int i);
};

// The module record under which the library's classes and actions are registered.
V_EXPORT extern VModule g_DawnReaverGameModule;
V_EXPORT extern DawnReaverQuenvarel g_DawnReaverQuenvarelPlugin;

extern "C" {
V_EXPORT IVisPlugin_cl* GetEnginePlugin();
V_EXPORT IVisPlugin_cl* GetEnginePlugin_DawnReaverQuenvarel();
}
