// A process that ends while things are still registered: the static objects of the
// engine and of the libraries go in whatever order the run-time takes them (the reverse
// of their construction, and a function's static is constructed at its first use, so a
// registry first used late goes early). Each case runs in a fresh child process (the
// "threadsafe" death-test style starts the program again), makes a static object
// BEFORE the registry it will touch at exit is first used, and ends through exit(0):
// the child must end with exit code 0, without a report of the sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "Base/VModule.h"
#include "Base/VTrace.h"
#include "Physics/vHavokRigidBody.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisScreenMask_cl.h"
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
  };
  for (const ExitCase& c : cases) EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(0), "") << c.name;
}
