// A resource held by a resource manager (a loaded file: sequence sets, effect
// files, event batches, ...). Reference counted: the manager holds one
// reference while the resource is in it; users hold more through VSmartPtr.
// The resource flags are a 16-bit word the owners set and test (0x100, 0x200,
// 0x1000, ...); the manager gives them no meaning of its own.
#pragma once

#include "Base/VRefCounter.h"
#include "Base/VString.h"

class VResourceManager;

class VBASE_IMPEXP VManagedResource : public VRefCounter {
 public:
  explicit VManagedResource(VResourceManager* pParentManager = nullptr);
  ~VManagedResource() override;

  // Resource time: the engine advances it; resources are stamped with it when used.
  static float g_fGlobalTime;

  VResourceManager* GetParentManager() const { return m_pParentManager; }

  const char* GetFilename() const { return m_sFilename.AsChar(); }
  void SetFilename(const char* name) { m_sFilename = name; }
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
};

typedef VSmartPtr<VManagedResource> VManagedResourcePtr;
