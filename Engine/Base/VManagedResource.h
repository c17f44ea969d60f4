// A resource held by a resource manager (a loaded file: sequence sets, effect
// files, event batches, ...). Reference counted: the manager holds one
// reference while the resource is in it; users hold more through VSmartPtr.
// The resource flags are a 16-bit word the owners set and test (0x100, 0x200,
// 0x1000, ...); the manager gives them no meaning of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"

class VResourceManager;

class VBASE_IMPEXP VManagedResource : public VRefCounter {
 public:
  explicit VManagedResource(VResourceManager* pParentManager = nullptr);
  ~VManagedResource() override;

  // Resource time: the engine advances it; resources are stamped with it when used
  // (also by a prefab load on the worker thread, hence atomic).
  static std::atomic<float> g_fGlobalTime;

  VResourceManager* GetParentManager() const { return m_pParentManager; }

  const char* GetFilename() const { return m_sFilename.AsChar(); }
  // Renames the resource (its manager finds it by the new name from then on).
  void SetFilename(const char* name);
  // The name the manager finds it by (the file name).
  const char* GetName() const { return m_sFilename.AsChar(); }

  uint16_t GetResourceFlags() const { return m_iResourceFlags; }
  void SetResourceFlags(uint16_t flags) { m_iResourceFlags = flags; }
  void AddResourceFlag(uint16_t flag) { m_iResourceFlags = (uint16_t)(m_iResourceFlags | flag); }
  void RemoveResourceFlag(uint16_t flag) { m_iResourceFlags = (uint16_t)(m_iResourceFlags & ~flag); }
  bool HasResourceFlag(uint16_t flag) const { return (m_iResourceFlags & flag) == flag; }

  bool IsLoaded() const { return m_bLoaded; }
  // Marks the resource loaded or not (for resources filled by other means than Reload).
  void SetLoaded(bool loaded) { m_bLoaded = loaded; }

  // Loads the resource when it is not loaded; true when it is loaded afterwards.
  bool EnsureLoaded();
  // Unloads (when loaded), then loads again through Reload.
  bool DoReload();
  // Unloads through Unload when loaded.
  bool DoUnload();

  float GetLastTimeUsed() const { return m_fLastTimeUsed; }
  void UpdateTimeStamp() { m_fLastTimeUsed = g_fGlobalTime; }

  // The engine's state flags of the resource (VRESOURCESTATE_*): bit 1 is set while
  // the resource is loaded; the others are set by whoever drives the resource.
  enum { VRESOURCESTATE_LOADED = 0x1, VRESOURCESTATE_LOADING = 0x2, VRESOURCESTATE_UNLOADED = 0x4, VRESOURCESTATE_MISSING = 0x8 };
  uint32_t GetStateFlags() const { return m_iStateFlags | (m_bLoaded ? (uint32_t)VRESOURCESTATE_LOADED : 0u); }
  void SetStateFlags(uint32_t flags) { m_iStateFlags = flags & ~(uint32_t)VRESOURCESTATE_LOADED; }

  // Memory figures in bytes: the resource's own system and graphics memory and what
  // the resources it depends on use. Recorded: the headless engine measures nothing.
  void SetMemoryFigures(uint32_t sys, uint32_t gpu, uint32_t depSys, uint32_t depGpu);
  uint32_t GetSysMemSize() const { return m_iMemory[0]; }
  uint32_t GetGPUMemSize() const { return m_iMemory[1]; }
  uint32_t GetDependentSysMemSize() const { return m_iMemory[2]; }
  uint32_t GetDependentGPUMemSize() const { return m_iMemory[3]; }

  // The resources this one depends on, held weakly (a resource may list itself).
  void AddDependency(VManagedResource* pResource);
  void RemoveDependency(VManagedResource* pResource);
  int GetDependencyCount() const { return (int)m_Dependencies.size(); }
  // A snapshot of the dependencies that still exist, each held by a reference for the
  // snapshot's life, in the order they were added.
  void GetDependencySnapshot(std::vector<VSmartPtr<VManagedResource>>& out) const;
  // Whether a resource of that address exists now.
  static bool IsAlive(const VManagedResource* pResource);

  // The census of the live register, for the checks after a shut-down (read-only, and
  // cheap: the counts are kept as resources come, go, join and leave a manager).
  // Every resource that exists now.
  static int GetLiveCount();
  // The live resources that no manager lists: taken out of their manager while something
  // else held them (DeleteAllResources, RemoveResource, a manager that went), or never put
  // into one.
  static int GetDetachedCount();
  struct DetachedEntry {
    VString m_sFilename;
    VString m_sFormerManager;  // the name of the manager it left; empty: it was in none
  };
  // The first iMax of them in the order they were made (0 or less: none), and how many
  // there are. Reads each resource's file name and former manager, calls nothing out.
  static int GetDetached(std::vector<DetachedEntry>& out, int iMax);

 protected:
  // Loads the data (from GetFilename); true on success.
  virtual bool Reload() { return false; }
  // Frees the data; true on success.
  virtual bool Unload() { return true; }

 private:
  friend class VResourceManager;
  VResourceManager* m_pParentManager;
  VString m_sFilename;
  uint16_t m_iResourceFlags = 0;
  bool m_bLoaded = false;
  float m_fLastTimeUsed = 0.0f;
  uint32_t m_iStateFlags = 0;
  uint32_t m_iMemory[4] = {0, 0, 0, 0};
  // Weak: a dependency answers while a resource of that address and serial number lives.
  struct Dependency {
    VManagedResource* m_pResource;
    uint64_t m_iSerial;
  };
  std::vector<Dependency> m_Dependencies;
  uint64_t m_iSerial;
  // The place the resource took when it joined its manager (the manager keeps its
  // resources in that order).
  uint64_t m_iPlace = 0;
  // Whether a manager lists the resource (the census counts the live ones it does not),
  // and the name of the manager it left while something else held it.
  bool m_bListed = false;
  VString m_sFormerManager;
  // The manager lists the resource, or no longer does (under the register's lock).
  void SetListed(bool listed);
  // The resource left that manager while something else held it.
  void SetFormerManager(const char* szManager);
};

typedef VSmartPtr<VManagedResource> VManagedResourcePtr;
