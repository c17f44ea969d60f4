#include "Vision/VisPluginManager_cl.h"

#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "Vision/IVObjectComponent.h"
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
    dlclose(lib);
    Fail(std::string("LoadEnginePlugin: '") + szFileName + "' has no entry '" + entry + "'");
    return nullptr;
  }
  IVisPlugin_cl* plugin = fn();
  if (!plugin) {
    dlclose(lib);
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
      static constexpr const char* kWhat = "the unloading of a plug-in whose initialisation a callee interrupted";
      VNoThrow::RepeatWhileLeft(kWhat, [&l] { return CountLeftOfLibrary(l.pImage) > 0; },
                                [this, &l] { VNoThrow::Run(kWhat, [this, &l] { DisposeEntitiesOfLibrary(l.pImage); }); });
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
    // The entities of its classes go and its components come off the objects that stay, again
    // until none is left: a callee may make more of them meanwhile (a component coming off, a
    // report callback hearing the warnings). Past the bound, what is left keeps the library
    // mapped until the process ends, named by a warning: its code is still in the game.
    const bool noneLeft = throws.RunWhileLeft("the unloading of a plug-in (the entities of its classes)",
                                              [&l] { return CountLeftOfLibrary(l.pImage) > 0; },
                                              [this, &l] { DisposeEntitiesOfLibrary(l.pImage); });
    if (!noneLeft)
      throws.Run("the unloading of a plug-in (its warning)", [&l] {
        std::string first;
        const int left = CountLeftOfLibrary(l.pImage, &first);
        Vision::Error.Warning("UnloadEnginePlugin: %d entit%s or component%s of the classes of '%s' still in the game (the first of class "
                              "'%s'): made as the others went, they keep its library mapped until the process ends",
                              left, left == 1 ? "y" : "ies", left == 1 ? " is" : "s are", l.sFile.c_str(), first.c_str());
      });
    // The exception that goes on may be of a class of the library's, and so may one that an
    // unload of every plug-in kept from an earlier unload: then the library stays mapped until
    // the process ends (loading it again takes the same mapping).
    if (noneLeft && !throws.HasThrown() && !m_bExceptionOnItsWay) dlclose(l.hLibrary);
    throws.Rethrow();
    return true;
  }
  return false;
}

void VisPluginManager_cl::DisposeEntitiesOfLibrary(const void* pImage) {
  // Entities whose class lives in the library would outlive their code: they go
  // now, with their DeInitFunction, and a warning names them.
  if (!pImage) return;
  // The warnings reach the host's report callbacks, which may make or remove entities
  // and take components off: the walks go over what was listed first and touch only
  // what still lives.
  bool any = false;
  const std::vector<VisBaseEntity_cl*> entities = Vision::Game.GetEntities();
  for (VisBaseEntity_cl* e : entities) {
    if (!Vision::Game.IsEntityInGame(e) || VisLibraryCensus_cl::GetClassImageOf(e) != pImage) continue;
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
  // Components of the library's classes on objects that stay (the host's entities
  // and lights) come off them.
  std::vector<std::pair<VWeakRef<VisTypedEngineObject_cl>, VWeakRef<IVObjectComponent>>> off;
  VisLibraryCensus_cl::ForEachObjectWithComponents([&](VisTypedEngineObject_cl* o) {
    for (const IVObjectComponentPtr& c : o->Components())
      if (VisLibraryCensus_cl::GetClassImageOf(c.GetPtr()) == pImage) off.emplace_back(o, c.GetPtr());
  });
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

int VisPluginManager_cl::CountLeftOfLibrary(const void* pImage, std::string* pFirst) {
  if (!pImage) return 0;
  int left = 0;
  const auto count = [&left, pFirst](const VTypedObject* o) {
    if (left++ == 0 && pFirst) *pFirst = o->GetTypeId()->GetName();
  };
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (e && VisLibraryCensus_cl::GetClassImageOf(e) == pImage) count(e);
  VisLibraryCensus_cl::ForEachObjectWithComponents([&](VisTypedEngineObject_cl* o) {
    for (const IVObjectComponentPtr& c : o->Components())
      if (VisLibraryCensus_cl::GetClassImageOf(c.GetPtr()) == pImage) count(c.GetPtr());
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
