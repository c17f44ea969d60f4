// Objects of a plug-in's classes that a host holds as the plug-in unloads, in a host that does not
// link the library: the engine's test plug-in is loaded by LoadEnginePlugin alone, the host makes
// and holds what the road names, and UnloadEnginePlugin("TestPlugin") is called. Prints the
// unload's warnings, whether the library left the process, and then lets go of what it held (an
// object of the library's classes is destroyed by the library's code, which must still be
// there); exit status 0 when all of it ran.
//
//   entity-past-disposal      an entity of the plug-in's class, disposed of, held by a VisBaseEntityPtr
//   component-on-host-object  a component on an object of the host's own class, held by the host too
//   component-only-on-host-object  the same, held by its object alone
//   component-on-path         a component on a path of the game, held by the path alone
//   component-alone           a component held by an IVObjectComponentPtr, on no object
//   component-of-a-task       a component a task of the host's made on the worker and keeps (the
//                             task scheduled, not waited for, as the unload begins)
//   nothing                   nothing of the plug-in's
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Base/VThreadedTask.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VisPath_cl.h"
#include "Vision/Vision.h"

namespace {
// An engine object of the host's own class.
class HostObject : public VisTypedEngineObject_cl {};

// Makes one of the plug-in's components on the worker and keeps it.
class MakesAComponent : public VThreadedTask {
 public:
  void Run() override { m_spMade = static_cast<IVObjectComponent*>(VType::CreateObjectByName("TestPluginComponent")); }
  IVObjectComponentPtr m_spMade;
};

IVObjectComponent* NewComponent() { return static_cast<IVObjectComponent*>(VType::CreateObjectByName("TestPluginComponent")); }

int HeldRoad(const char* library, const std::string& road) {
  if (!Vision::Plugins.LoadEnginePlugin(library)) {
    fprintf(stderr, "held road: %s\n", Vision::Plugins.GetLastError());
    return 1;
  }
  VisBaseEntityPtr entity;
  VSmartPtr<HostObject> object;
  IVObjectComponentPtr component;
  VSmartPtr<MakesAComponent> task;
  if (road == "entity-past-disposal") {
    entity = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3());
    if (!entity) return 1;
    entity->Remove();
    Vision::Game.DisposeRemovedEntities();
  } else if (road == "component-on-host-object" || road == "component-only-on-host-object") {
    object = new HostObject();
    IVObjectComponent* c = NewComponent();
    if (road == "component-on-host-object") component = c;
    if (!c || !object->AddComponent(c)) return 1;
  } else if (road == "component-on-path") {
    VisPath_cl* path = new VisPath_cl();
    Vision::Game.AddPath(path);
    if (!path->AddComponent(NewComponent())) return 1;
  } else if (road == "component-alone") {
    component = NewComponent();
    if (!component) return 1;
  } else if (road == "component-of-a-task") {
    task = new MakesAComponent();
    if (!VThreadManager::GetManager().ScheduleTask(task)) return 1;
  } else if (road != "nothing") {
    fprintf(stderr, "held road: no road '%s'\n", road.c_str());
    return 2;
  }
  Vision::Error.ClearRecords();
  if (!Vision::Plugins.UnloadEnginePlugin("TestPlugin")) {
    fprintf(stderr, "held road: the plug-in did not unload\n");
    return 1;
  }
  int warnings = 0;
  for (const std::string& w : Vision::Error.GetWarnings())
    if (w.find("UnloadEnginePlugin:") == 0) printf("held road: warning %d: %s\n", ++warnings, w.c_str());
  printf("held road: %d warnings\n", warnings);
  void* still = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  printf("held road: the library %s\n", still ? "stayed mapped" : "left the process");
  if (still) dlclose(still);
  // The host lets go: it takes its component off (off already) and drops what it holds.
  if (object && component && object->RemoveComponent(component)) printf("held road: the component was still on its object\n");
  entity = nullptr;
  object = nullptr;
  component = nullptr;
  VThreadManager::GetManager().WaitForTask(task, false);
  task = nullptr;
  printf("held road: the host let go\n");
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <test plug-in library> <road>\n", argv[0]);
    return 2;
  }
  Vision::Init();
  const int failed = HeldRoad(argv[1], argv[2]);
  Vision::DeInit();
  if (!failed) printf("held road: the engine stopped\n");
  return failed;
}
