// The resource manager of animation lists ("XmlSequenceSetManager"): one
// VisXmlSequenceSetFile_cl per file. At plug-in start-up it preloads and locks
// the twelve player lists; at shut-down it releases them.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"
#include "Base/VString.h"

class VisXmlSequenceSetFile_cl;

class V_EXPORT VisXmlSequenceSetManager_cl : public IVisCallbackHandler_cl {
 public:
  enum {
    RESOURCEFLAG_PRELOADED = 0x1000,  // set on the preloaded lists
    RESOURCEFLAG_RELEASED = 0x0F00,   // set on them when they are released
  };
  static constexpr int PRELOAD_COUNT = 12;

  explicit VisXmlSequenceSetManager_cl(const char* name);
  ~VisXmlSequenceSetManager_cl() override;

  static VisXmlSequenceSetManager_cl& GlobalManager();
  // The files preloaded at start-up, in order.
  static const char* GetPreloadFileName(int i);

  const char* GetManagerName() const { return m_szName; }
  bool IsRegistered() const { return m_bRegistered; }

  // The loaded list of a file: the registered one, else created, loaded and
  // registered. Null when the file is missing or does not parse (reported in
  // report group 9; nothing stays registered).
  VisXmlSequenceSetFile_cl* LoadSequenceSetFile(const char* fileName);
  VisXmlSequenceSetFile_cl* CreateResource(const char* fileName) { return LoadSequenceSetFile(fileName); }
  // The registered list of a name (loaded or not); null when none.
  VisXmlSequenceSetFile_cl* GetResourceByName(const char* fileName) const;
  int GetResourceCount() const { return (int)m_Resources.size(); }
  // Drops every list that only the manager holds; returns how many.
  int PurgeUnusedResources();

  // Plug-in start-up: registers the manager and preloads the player lists
  // (each held once more and flagged). A list that does not load is skipped.
  void OneTimeInit();
  // Plug-in shut-down: unregisters the manager, releases the preloaded lists
  // and drops the lists that nothing holds any more.
  void OneTimeDeInit();

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {}

 private:
  static VString Resolve(const char* fileName);
  const char* m_szName;
  bool m_bRegistered = false;
  std::vector<VSmartPtr<VisXmlSequenceSetFile_cl>> m_Resources;
};
