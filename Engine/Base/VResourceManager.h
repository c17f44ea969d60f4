// A named resource manager: keeps resources by name (their file name, matched
// case-insensitively with either kind of slash), loads them on demand through
// CreateResource and holds one reference on each while it is in the manager.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "Base/VMadeHold.h"
#include "Base/VManagedResource.h"
#include "Base/VString.h"

class VBASE_IMPEXP VResourceManager {
 public:
  // flags and limit are kept for the owner (the engine's manager arguments).
  explicit VResourceManager(const char* name, int flags = 0, int limit = 0);
  // Deletes every resource and leaves the resource system.
  virtual ~VResourceManager();
  VResourceManager(const VResourceManager&) = delete;
  VResourceManager& operator=(const VResourceManager&) = delete;

  const char* GetManagerName() const { return m_sName.AsChar(); }
  int GetFlags() const { return m_iFlags; }
  int GetLimit() const { return m_iLimit; }

  int GetResourceCount() const { return (int)(m_Resources.size() - m_iTaken); }
  VManagedResource* GetResourceByIndex(int i) const { return i >= 0 && i < GetResourceCount() ? m_Resources[m_iTaken + (size_t)i] : nullptr; }
  // Both searches answer the first resource in the manager's order that matches; an
  // index by the matched text remembers the answers (dropped whenever a resource leaves
  // or is renamed), and a text it does not hold walks the resources.
  VManagedResource* GetResourceByName(const char* name) const;
  // The same, also ignoring one leading separator on either side ("\\Models\\A" finds "Models/a").
  VManagedResource* FindResourceByPath(const char* path) const;

  // Adds a resource (one reference); false when it is null, already here or in
  // another manager, or another resource has its name.
  bool AddResource(VManagedResource* pRes);
  // Takes a resource out (unloaded only if nobody else holds it) and drops the manager's reference.
  bool RemoveResource(VManagedResource* pRes);

  // The resource of that name, or a new one from CreateResource (added here).
  // Null when there is none and none can be created.
  VManagedResource* LoadResource(const char* name);
  // The resource of a path found as FindResourceByPath (loaded again when it was
  // unloaded, stamped with the resource time), or a new one from CreateResource
  // (added here). Null when it does not load.
  VManagedResource* LoadResourceByPath(const char* path);
  // Creates (and normally loads) a resource for a name; the base creates none.
  virtual VManagedResource* CreateResource(const char* name) { return nullptr; }

  // Removes every resource and unloads those nobody else holds, in the order they joined,
  // each taken out just before it goes (the others stay in the manager meanwhile); returns
  // how many it took out. Resources still held elsewhere live on whole (loaded), without a
  // manager, until their last holder lets go.
  int DeleteAllResources();
  // Unloads and removes the resources nobody but the manager holds (and that
  // CanPurge allows); returns how many.
  int PurgeUnusedResources();

 protected:
  // A new resource of type T for a file, loaded (not yet in the manager); null
  // when the name is empty or it does not load. For CreateResource. Its load calls out:
  // a callee's exception goes on and the new resource goes with it.
  template <class T>
  VManagedResource* CreateLoaded(const char* name) {
    if (!name || !*name) return nullptr;
    VMadeHold<T> made(new T(name, this));
    if (!made->EnsureLoaded()) return nullptr;
    return made.Hand();
  }
  // Whether a purge may drop this unused resource; managers keep locked ones here.
  virtual bool CanPurge(const VManagedResource* pRes) const { return true; }
  // The resource already here that a new one would stand for (AddResource refuses
  // the new one then); by default the one of the same name. Managers that keep
  // several resources of one file (one per mesh, say) tell them apart here.
  virtual VManagedResource* FindEqualResource(const VManagedResource* pRes) const { return GetResourceByName(pRes->GetFilename()); }

 private:
  friend class VManagedResource;
  void ForgetResource(VManagedResource* pRes);  // the resource is being destroyed
  void Detach(VManagedResource* pRes, bool unload);
  // A resource of this manager took another file name.
  void OnResourceRenamed() { ForgetSearches(); }
  void ForgetSearches() const {
    if (!m_ByName.empty()) m_ByName.clear();
    if (!m_ByPath.empty()) m_ByPath.clear();
  }
  VManagedResource* FindIndexed(const char* wanted, bool bPath) const;
  // The class's own answers, asked as calls out (VDispatch.h).
  VManagedResource* CreateManagedResource(const char* name);
  bool AllowsPurge(VManagedResource* pRes) const;
  // Where the first resource placed at or after the place stands (m_Resources is in the
  // order of the places); hint is where it most likely stands.
  size_t PlaceOf(uint64_t place, size_t hint) const;

  VString m_sName;
  int m_iFlags;
  int m_iLimit;
  // The resources in the manager, from m_iTaken on, in the order they joined (their places).
  // Before it, while a deletion of all runs, the empty places of those it took out.
  std::vector<VManagedResource*> m_Resources;
  size_t m_iTaken = 0;
  int m_iDeletions = 0;  // deletions of all under way
  uint64_t m_iLastPlace = 0;
  std::span<VManagedResource* const> Listed() const { return std::span<VManagedResource* const>(m_Resources).subspan(m_iTaken); }
  // Where the resource stands among those in the manager (m_Resources.end() when it is not there).
  std::vector<VManagedResource*>::iterator FindListed(const VManagedResource* pRes);
  // Remembered answers by a hash of the searched text as the comparison sees it (letter
  // case and runs of separators folded); every answer is checked against the text.
  mutable std::unordered_map<uint64_t, VManagedResource*> m_ByName, m_ByPath;
};
