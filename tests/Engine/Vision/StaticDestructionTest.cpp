// A process that ends while things are still registered: the static objects of the
// engine and of the libraries go in whatever order the run-time takes them (the reverse
// of their construction, and a function's static is constructed at its first use, so a
// registry first used late goes early). Each case runs in a fresh child process (the
// "threadsafe" death-test style starts the program again), makes a static object
// BEFORE the registry it will touch at exit is first used (or one AFTER the engine's
// script manager, which a script's finalizer would reach), and ends through exit(0):
// the child must end with exit code 0, without a report of the sanitizers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <lua.hpp>

#include <cstdlib>
#include <functional>

#include "Base/VModule.h"
#include "Base/VTrace.h"
#include "Physics/vHavokRigidBody.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisScreenMask_cl.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/Vision.h"

namespace {
struct ExitCase {
  const char* name;
  std::function<void()> run;  // ends the process
};

// A static object whose destruction writes a trace line.
struct TracesAtExit {
  ~TracesAtExit() { VTrace::Add("test", "a static object goes"); }
};

// A function's static object first used after the engine's script manager, as a level's
// options or managers are: it goes before the manager as the process ends.
bool g_bBuiltLaterGone = false;
struct BuiltAfterTheScriptManager {
  ~BuiltAfterTheScriptManager() { g_bBuiltLaterGone = true; }
};
void UseBuiltLater() { static BuiltAfterTheScriptManager s_object; }
// Lua: ReachBuiltLater(), what a bound call reaching such an object does; a call that finds it
// gone ends the process with exit code 3.
int ReachBuiltLater(lua_State*) {
  if (g_bBuiltLaterGone) _exit(3);
  return 0;
}
}  // namespace

TEST(StaticDestructionDeathTest, RegistriesOutliveTheStaticObjectsThatTouchThemAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ExitCase cases[] = {
      {"a module's clean-up object made before the first module registered",
       [] {
         static VModule s_module(1, "LateModule", "test", "a module registered after its clean-up object", nullptr);
         static VModuleCleanup s_cleanup(&s_module);
         VModuleManager::RegisterModule(&s_module);
         std::exit(0);
       }},
      {"a static object that writes a trace line as it goes",
       [] {
         static TracesAtExit s_tracer;
         VTrace::Add("test", "first line");
         std::exit(0);
       }},
      {"a light held by a static smart pointer",
       [] {
         static VSmartPtr<VisLightSource_cl> s_held;
         s_held = new VisLightSource_cl();
         std::exit(0);
       }},
      {"a screen mask held by a static smart pointer",
       [] {
         static VSmartPtr<VisScreenMask_cl> s_held;
         s_held = new VisScreenMask_cl();
         std::exit(0);
       }},
      {"an entity with a rigid body and a light left in the running engine",
       [] {
         Vision::Init();
         VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 3));
         e->AddComponent(IVObjectComponentPtr(new vHavokRigidBody()));
         Vision::Game.AddLightSource(new VisLightSource_cl(VIS_LIGHT_POINT));
         std::exit(0);
       }},
      {"the engine's scripting left running, a script's finalizer reaching what was built after it",
       [] {
         VScriptResourceManager& scripts = VScriptResourceManager::GlobalManager();
         if (!scripts.InitScripting()) std::exit(4);
         UseBuiltLater();
         VLuaProtectedCall::Run(scripts.GetMasterState(), 0, "test", [](lua_State* S) {
           lua_register(S, "ReachBuiltLater", ReachBuiltLater);
           return 0;
         });
         // A vector the script owns and a finalizer that calls out: neither is given back nor
         // run as the process ends, and the state they are in is no leak.
         if (!scripts.RunScriptString("v = Vision.hkvVec3(1, 2, 3)\n"
                                      "keep = newproxy(true)\n"
                                      "getmetatable(keep).__gc = function() ReachBuiltLater() end"))
           std::exit(5);
         std::exit(0);
       }},
  };
  for (const ExitCase& c : cases) EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(0), "") << c.name;
}
