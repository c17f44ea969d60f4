// An engine plug-in whose start fails with an exception of its own class (the plug-in
// loading tests: the host catches it after LoadEnginePlugin returned and reads it). It
// records its start on the "throwingplugin" trace channel and hooks nothing.
#include <stdexcept>

#include "Base/VTrace.h"
#include "Vision/IVisPlugin.h"

namespace {
// Its what() and its type information are the library's own code and data.
class ThrowingStartFailure : public std::runtime_error {
 public:
  ThrowingStartFailure() : std::runtime_error("start") {}
  const char* what() const noexcept override { return "the throwing plug-in's start failed"; }
};

class ThrowingStartPlugin_cl : public IVisPlugin_cl {
 public:
  void OnInitEnginePlugin() override {
    VTrace::Add("throwingplugin", "init");
    throw ThrowingStartFailure();
  }
  void OnDeInitEnginePlugin() override { VTrace::Add("throwingplugin", "deinit"); }
  const char* GetPluginName() override { return "ThrowingStartPlugin"; }
};
ThrowingStartPlugin_cl g_ThrowingStartPlugin;
}  // namespace

extern "C" V_EXPORT IVisPlugin_cl* GetEnginePlugin() { return &g_ThrowingStartPlugin; }
