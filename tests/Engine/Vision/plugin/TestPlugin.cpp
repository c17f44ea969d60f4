// A tiny engine plug-in for the plug-in loading tests: it records its start and
// stop on the "testplugin" trace channel and registers an entity class and a
// component class. It also throws an exception of its own class on request (its what()
// and type information are the library's code and data).
#include <stdexcept>

#include "Base/VTrace.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/IVisPlugin.h"
#include "Vision/Vision.h"

namespace {
VModule g_TestPluginModule(0x100, "TestPlugin", "tests", "plug-in loading test", nullptr);

class TestPluginEntity : public VisBaseEntity_cl {
 public:
  V_DECLARE_DYNCREATE(TestPluginEntity)
};

class TestPluginComponent : public IVObjectComponent {
 public:
  V_DECLARE_DYNCREATE(TestPluginComponent)
};

class TestPlugin_cl : public IVisPlugin_cl {
 public:
  void OnInitEnginePlugin() override {
    VTrace::Add("testplugin", "init");
    Vision::RegisterModule(&g_TestPluginModule);
  }
  void OnDeInitEnginePlugin() override {
    Vision::UnregisterModule(&g_TestPluginModule);
    VTrace::Add("testplugin", "deinit");
  }
  const char* GetPluginName() override { return "TestPlugin"; }
};
TestPlugin_cl g_TestPlugin;
}  // namespace

V_IMPLEMENT_DYNCREATE(TestPluginEntity, VisBaseEntity_cl, &g_TestPluginModule)
V_IMPLEMENT_DYNCREATE(TestPluginComponent, IVObjectComponent, &g_TestPluginModule)

namespace {
class TestPluginFailure : public std::runtime_error {
 public:
  TestPluginFailure() : std::runtime_error("test plug-in") {}
  const char* what() const noexcept override { return "the test plug-in's failure"; }
};
}  // namespace

extern "C" V_EXPORT IVisPlugin_cl* GetEnginePlugin() { return &g_TestPlugin; }
extern "C" V_EXPORT void ThrowTestPluginFailure() { throw TestPluginFailure(); }
extern "C" V_EXPORT IVisPlugin_cl* GetEnginePlugin_TestAlias() { return &g_TestPlugin; }
extern "C" V_EXPORT IVisPlugin_cl* GetEnginePlugin_Null() { return nullptr; }
