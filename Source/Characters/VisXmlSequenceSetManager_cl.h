// The resource manager of animation lists ("XmlSequenceSetManager"): one
// VisXmlSequenceSetFile_cl per file. At plug-in start-up it registers with the
// resource system and preloads and locks the twelve player lists; at shut-down
// it releases them, leaves the resource system and lets go of every list.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VResourceManager.h"
#include "Base/VString.h"
#include "Characters/VisXmlSequenceSetFile_cl.h"

class V_EXPORT VisXmlSequenceSetManager_cl : public VResourceManager, public IVisCallbackHandler_cl {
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

  // Registered with the resource system (between OneTimeInit and OneTimeDeInit).
  bool IsRegistered() const;

  // The loaded list of a file: the registered one, else created in this manager
  // and loaded. Null when the file is missing or does not parse (reported in
  // report group 9; the new resource is purged again).
  VisXmlSequenceSetFile_cl* LoadSequenceSetFile(const char* fileName);
  // The resource system creates lists through LoadSequenceSetFile.
  VManagedResource* CreateResource(const char* fileName) override;
  // The list of a name (loaded or not); null when none. The name is resolved
  // as LoadSequenceSetFile does ("/" as "\", no leading separator).
  VisXmlSequenceSetFile_cl* GetResourceByName(const char* fileName) const;

  // Plug-in start-up: registers the manager and preloads the player lists
  // (each held once more and flagged). A list that does not load is skipped.
  void OneTimeInit();
  // Plug-in shut-down: unregisters the manager, releases the preloaded lists it
  // took (also those that left the manager meanwhile, which live on whole without
  // it until then) and lets go of every list: one nothing else holds goes, one a
  // host holds lives on whole without the manager and goes with its last holder.
  void OneTimeDeInit();

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {}

 private:
  static VString Resolve(const char* fileName);
  bool IsPreloaded(const VisXmlSequenceSetFile_cl* pList) const;
  bool m_bCallbackRegistered = false;
  // The lists the start-up holds, as it took them.
  std::vector<VSmartPtr<VisXmlSequenceSetFile_cl>> m_Preloaded;
};
