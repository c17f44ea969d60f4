#include "Vision/VisPluginManager_cl.h"

#include "Base/VDispatch.h"
#include "Base/VLiveObjects.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Base/VThreadedTask.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Vision.h"

namespace {
// Whether a path names something other than a plain file (a FIFO, device or folder),
// found without waiting on it. A name that cannot be opened is left to the loader's own error.
bool NamesSpecialFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool special = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
  close(fd);
  return special;
}

// Closes a library the engine opened. What lies in its static storage and what of its classes
// still lives leave the registry of live objects if the library leaves the process; if another
// opening keeps it mapped (the program links it, or opened it under another name), they stay.
void CloseLibrary(void* hLibrary) {
  link_map* map = nullptr;
  const void* inImage = dlinfo(hLibrary, RTLD_DI_LINKMAP, &map) == 0 && map ? static_cast<const void*>(map->l_ld) : nullptr;
  const VisLibraryCensus_cl::Span span = VisLibraryCensus_cl::Span::Of(inImage);
  VLiveObjects::SetAside(reinterpret_cast<const void*>(span.m_iBegin), reinterpret_cast<const void*>(span.m_iEnd));
  dlclose(hLibrary);
  VLiveObjects::EndSetAside(VisLibraryCensus_cl::Span::Of(inImage).m_iBegin != span.m_iBegin);
}

// What the engine's thread still does for other threads is done before the unload counts what
// lives of a library's classes: the worker's tasks end (a task may be of the library's classes
// or make objects of them, and no object is then half made or half destroyed on the worker while
// the engine's thread reads the class of every live object), and what other threads handed over
// to the engine's thread is given back (the objects Lua handles owned in states closed there).
// Giving back runs destructors, the host's among them, which may start tasks or hand more
// over: again until neither is left (at most VNoThrow::MAX_RUNS rounds), the tasks last.
void EndWaitingWork() {
  VThreadManager& tasks = VThreadManager::GetManager();
  for (int round = 0; round < VNoThrow::MAX_RUNS; ++round) {
    tasks.WaitForAllTasks();
    if (VLua::GetHandedOverCount() == 0) break;
    VLua::GiveBackHandedOver();
  }
  tasks.WaitForAllTasks();
}
}  // namespace

VisPluginManager_cl::~VisPluginManager_cl() {
  // At process exit the plug-ins' libraries are left to the loader; their objects
  // may already be gone, so nothing of them is called here.
  m_Plugins.clear();
}

bool VisPluginManager_cl::Fail(const std::string& text) {
  m_sLastError = text;
  Vision::Error.Warning("%s", text.c_str());
  return false;
}

IVisPlugin_cl* VisPluginManager_cl::LoadEnginePlugin(const char* szFileName, const char* szEntryName) {
  m_sLastError.clear();
  if (!szFileName || !*szFileName) {
    Fail("LoadEnginePlugin: no file name");
    return nullptr;
  }
  const char* entry = szEntryName && *szEntryName ? szEntryName : "GetEnginePlugin";
  for (const Loaded& l : m_Plugins)
    if (l.sFile == szFileName) return l.pPlugin;

  // The loader opens the file and would wait on a FIFO of the name: a file named by its
  // path is looked at first without waiting, and what is not a plain file is refused.
  if (strchr(szFileName, '/') && NamesSpecialFile(szFileName)) {
    Fail(std::string("LoadEnginePlugin: cannot load '") + szFileName + "': not a plain file");
    return nullptr;
  }
  void* lib = dlopen(szFileName, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    Fail(std::string("LoadEnginePlugin: cannot load '") + szFileName + "': " + (why ? why : "unknown error"));
    return nullptr;
  }
  dlerror();
  auto fn = reinterpret_cast<GetEnginePluginFunc>(dlsym(lib, entry));
  if (!fn) {
    CloseLibrary(lib);
    Fail(std::string("LoadEnginePlugin: '") + szFileName + "' has no entry '" + entry + "'");
    return nullptr;
  }
  IVisPlugin_cl* plugin = fn();
  if (!plugin) {
    CloseLibrary(lib);
    Fail(std::string("LoadEnginePlugin: '") + entry + "' of '" + szFileName + "' returned no plug-in");
    return nullptr;
  }
  for (const Loaded& l : m_Plugins)
    if (l.pPlugin == plugin) {
      // The same library under another name: the loader gave us the same object.
      dlclose(lib);
      return plugin;
    }
  // The entry function is the library's own code; the plug-in object may be a copy
  // in the program that links the library.
  m_Plugins.push_back({szFileName, lib, plugin, VisLibraryCensus_cl::GetImageOf(reinterpret_cast<const void*>(fn))});
  try {
    VDispatchScope init;
    plugin->OnInitEnginePlugin();
  } catch (...) {
    // An initialisation that a callee interrupts leaves the plug-in not loaded: the plug-in
    // undid what it began, and the engine takes it off its list and disposes of the entities
    // of its classes; the exception goes on. The exception may be of one of the library's
    // classes (its code and type information are what the host's handler reads): the library
    // stays mapped until the process ends, as after an interrupted unload (loading it again
    // takes the same mapping).
    for (size_t i = 0; i < m_Plugins.size(); ++i) {
      if (m_Plugins[i].pPlugin != plugin) continue;
      const Loaded l = m_Plugins[i];
      m_Plugins.erase(m_Plugins.begin() + (long)i);
      // Again until none is left (a callee may make more meanwhile); a later exception is a
      // warning, as this one goes on.
      VFirstThrow later;
      TakeAwayOfLibrary("the unloading of a plug-in whose initialisation a callee interrupted", l.pImage, later);
      break;
    }
    throw;
  }
  return plugin;
}

bool VisPluginManager_cl::UnloadEnginePlugin(IVisPlugin_cl* pPlugin) {
  for (size_t i = 0; i < m_Plugins.size(); ++i) {
    if (m_Plugins[i].pPlugin != pPlugin) continue;
    // The library's code may be what called out to the caller.
    if (VDispatch::IsDispatching()) {
      Fail("UnloadEnginePlugin: a plug-in cannot be unloaded from inside a call out (a handler, an entity's function, a script)");
      return false;
    }
    // The unload is carried out whole whatever a callee throws once the de-initialisation
    // began: the entities of the library's classes go and the library is closed, and then the
    // first exception goes on (a plug-in's de-initialisation leaves nothing hooked however its
    // callees end it).
    VFirstThrow throws;
    // The level changes still waiting are carried out first, while the plug-in's classes are
    // there: every one of them, whatever a callee throws (one that throws leaves the rest
    // waiting for the next run), and the unload goes on.
    throws.RunToEnd("the unloading of a plug-in (the level changes waiting)", [] { Vision::FrameDriver.RunPendingLevelChanges(); });
    // So is what the engine's thread does for other threads: a task may run the library's code.
    throws.RunToEnd("the unloading of a plug-in (the work of other threads)", EndWaitingWork);
    Loaded l;
    {
      // Heard where the plug-in's de-initialisation would begin, before it leaves the list: a
      // callee's exception there leaves it loaded, as nothing was undone, to be unloaded again
      // (the first exception goes on, the waiting changes' if one threw).
      VDispatchScope deInit(VDispatchScope::HeardLater{});
      try {
        deInit.Hear();
      } catch (...) {
        if (!throws.HasThrown()) throw;
        VNoThrow::ReportCurrent("the unloading of a plug-in (its beginning)");
        throws.Rethrow();
      }
      const auto at = std::find_if(m_Plugins.begin(), m_Plugins.end(), [pPlugin](const Loaded& p) { return p.pPlugin == pPlugin; });
      if (at == m_Plugins.end()) return false;
      l = *at;
      m_Plugins.erase(at);
      throws.Run("the unloading of a plug-in (its de-initialisation)", [&l] { l.pPlugin->OnDeInitEnginePlugin(); });
    }
    // The entities of its classes go and its components come off the objects that carry them,
    // again until none is left: a callee may make more of them meanwhile (a component coming
    // off, a report callback hearing the warnings). Then the library is closed unless an object
    // of its classes still lives, wherever it is held (one the host holds, or made every round
    // past the bound): its code stays with it, and the library stays mapped until the process
    // ends, named by a warning (docs/call-outs.md, "Until none is left").
    const bool roundsDone = TakeAwayOfLibrary("the unloading of a plug-in (the entities of its classes)", l.pImage, throws);
    std::string first;
    int live = -1;  // not counted: the library stays mapped
    throws.Run("the unloading of a plug-in (its count)", [&] { live = CountLeftOfLibrary(l.pImage, &first); });
    if (live > 0)
      throws.Run("the unloading of a plug-in (its warning)", [&] {
        if (live == 1)
          Vision::Error.Warning("UnloadEnginePlugin: 1 object of the classes of '%s' still lives (of class '%s'): it keeps its library mapped "
                                "until the process ends",
                                l.sFile.c_str(), first.c_str());
        else
          Vision::Error.Warning("UnloadEnginePlugin: %d objects of the classes of '%s' still live (the first of class '%s'): they keep its "
                                "library mapped until the process ends",
                                live, l.sFile.c_str(), first.c_str());
      });
    // The exception that goes on may be of a class of the library's, and so may one that an
    // unload of every plug-in kept from an earlier unload: then the library stays mapped until
    // the process ends (loading it again takes the same mapping).
    if (roundsDone && live == 0 && !throws.HasThrown() && !m_bExceptionOnItsWay) CloseLibrary(l.hLibrary);
    throws.Rethrow();
    return true;
  }
  return false;
}

bool VisPluginManager_cl::TakeAwayOfLibrary(const char* szWhat, const void* pImage, VFirstThrow& throws) {
  static constexpr const char* kTasks = "the unloading of a plug-in (the work of other threads)";
  throws.RunToEnd(kTasks, EndWaitingWork);
  return VNoThrow::RepeatWhileLeft(szWhat, [pImage] { return CountTakenByARound(pImage) > 0; },
                                   [&] {
                                     throws.Run(szWhat, [this, pImage] { DisposeEntitiesOfLibrary(pImage); });
                                     throws.RunToEnd(kTasks, EndWaitingWork);
                                   });
}

void VisPluginManager_cl::DisposeEntitiesOfLibrary(const void* pImage) {
  // Entities whose class lives in the library would outlive their code: they go
  // now, with their DeInitFunction, and a warning names them.
  if (!pImage) return;
  const VisLibraryCensus_cl::Span library = VisLibraryCensus_cl::Span::Of(pImage);
  // The warnings reach the host's report callbacks, which may make or remove entities
  // and take components off: the walks go over what was listed first and touch only
  // what still lives.
  bool any = false;
  const std::vector<VisBaseEntity_cl*> entities = Vision::Game.GetEntities();
  for (VisBaseEntity_cl* e : entities) {
    if (!Vision::Game.IsEntityInGame(e) || !library.HoldsClassOf(e)) continue;
    // One removed already (by a callee, while it was made) would wait for the frame's end,
    // which comes after its code is gone: it goes now too.
    Vision::Error.Warning("UnloadEnginePlugin: entity of class '%s' disposed with its plug-in", e->GetTypeId()->GetName());
    if (!Vision::Game.IsEntityInGame(e)) continue;
    Vision::Game.RemoveEntity(e);
    any = true;
  }
  // One generation: the entities their disposals remove or make wait for the caller's next
  // round, so the rounds are the clean-up's bound ("until none is left").
  if (any) Vision::Game.DisposeRemovedEntitiesNow(1);
  // Components of the library's classes come off every object that carries them (the host's
  // entities and lights, objects of its own classes, paths, renderer nodes...): listed first,
  // without a call out, then reached weakly.
  std::vector<std::pair<VisTypedEngineObject_cl*, IVObjectComponent*>> found;
  VisLibraryCensus_cl::ForEachObjectWithComponents([&](VisTypedEngineObject_cl* o) {
    if (o->AreWeakReferencesCleared()) return;
    for (const IVObjectComponentPtr& c : o->Components())
      if (library.HoldsClassOf(c.GetPtr()) && !c->AreWeakReferencesCleared()) found.emplace_back(o, c.GetPtr());
  });
  const std::vector<std::pair<VWeakRef<VisTypedEngineObject_cl>, VWeakRef<IVObjectComponent>>> off(found.begin(), found.end());
  auto attached = [](const VWeakRef<VisTypedEngineObject_cl>& owner, const VWeakRef<IVObjectComponent>& component) {
    return owner.Get() && component.Get() && component.Get()->GetOwner() == owner.Get();
  };
  for (const auto& [owner, component] : off) {
    if (!attached(owner, component)) continue;
    Vision::Error.Warning("UnloadEnginePlugin: component of class '%s' taken off its object with its plug-in",
                          component->GetTypeId()->GetName());
    if (attached(owner, component)) owner->RemoveComponent(component.Get());
  }
}

int VisPluginManager_cl::CountTakenByARound(const void* pImage) {
  const VisLibraryCensus_cl::Span library = VisLibraryCensus_cl::Span::Of(pImage);
  if (!pImage) return 0;
  int taken = 0;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (library.HoldsClassOf(e)) ++taken;
  VisLibraryCensus_cl::ForEachObjectWithComponents([&](VisTypedEngineObject_cl* o) {
    if (o->AreWeakReferencesCleared()) return;
    for (const IVObjectComponentPtr& c : o->Components())
      if (library.HoldsClassOf(c.GetPtr()) && !c->AreWeakReferencesCleared()) ++taken;
  });
  return taken;
}

int VisPluginManager_cl::CountLeftOfLibrary(const void* pImage, std::string* pFirst) {
  const VisLibraryCensus_cl::Span library = VisLibraryCensus_cl::Span::Of(pImage);
  if (!pImage) return 0;
  int left = 0;
  // An object of both kinds is counted once, as a reference-counted one.
  VLiveObjects::ForEach<VRefCounter>([&](VRefCounter* o) {
    if (!library.HoldsClassOf(o) || library.Holds(o)) return;
    if (left++ == 0 && pFirst) *pFirst = VisLibraryCensus_cl::GetClassNameOf(o);
  });
  VLiveObjects::ForEach<VTypedObject>([&](VTypedObject* o) {
    if (!library.HoldsClassOf(o) || library.Holds(o) || dynamic_cast<const VRefCounter*>(o)) return;
    if (left++ == 0 && pFirst) *pFirst = VisLibraryCensus_cl::GetClassNameOf(o);
  });
  return left;
}

bool VisPluginManager_cl::UnloadEnginePlugin(const char* szPluginName) { return UnloadEnginePlugin(FindPlugin(szPluginName)); }

void VisPluginManager_cl::UnloadAllEnginePlugins() {
  // Carried out whole whatever a callee throws: every plug-in is unloaded, the last loaded
  // first, and then the first exception goes on (a later one is reported as a warning). A
  // plug-in whose unload a callee interrupts as it begins stays loaded (UnloadEnginePlugin):
  // it is asked again, at most VNoThrow::MAX_RUNS times in all, and then left loaded while
  // the others go. A refusal (asked for from inside a call out) ends the call: asking again
  // would be refused again.
  VFirstThrow throws;
  // However the call ends, the note of an exception on its way is back as the call found it:
  // the unloads after it close their libraries again, and a call nested in an unload (asked
  // for from inside a call out: it stops at the refusal) leaves the outer call's exception
  // noted, whose library is not closed.
  const VPutBack exceptionNote(m_bExceptionOnItsWay, m_bExceptionOnItsWay);
  std::vector<std::pair<IVisPlugin_cl*, int>> asked;  // each plug-in's unloads asked for
  for (;;) {
    IVisPlugin_cl* next = nullptr;
    size_t turn = 0;
    for (size_t i = m_Plugins.size(); i-- > 0 && !next;) {
      IVisPlugin_cl* p = m_Plugins[i].pPlugin;
      auto it = std::find_if(asked.begin(), asked.end(), [p](const auto& a) { return a.first == p; });
      if (it == asked.end()) it = asked.insert(asked.end(), {p, 0});
      if (it->second >= VNoThrow::MAX_RUNS) continue;
      next = p;
      turn = (size_t)(it - asked.begin());
    }
    if (!next) break;
    ++asked[turn].second;
    bool refused = false;
    throws.Run("the unloading of every plug-in", [this, next, &refused] { refused = !UnloadEnginePlugin(next) && VDispatch::IsDispatching(); });
    if (refused) break;
    m_bExceptionOnItsWay = exceptionNote.Found() || throws.HasThrown();
  }
  throws.Rethrow();
}

IVisPlugin_cl* VisPluginManager_cl::FindPlugin(const char* szPluginName) const {
  if (!szPluginName) return nullptr;
  for (const Loaded& l : m_Plugins) {
    const char* name = l.pPlugin->GetPluginName();
    if (name && strcasecmp(name, szPluginName) == 0) return l.pPlugin;
  }
  return nullptr;
}
