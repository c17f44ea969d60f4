// Feeds arbitrary bytes to the particle-event readers: as a particle-event file,
// then (by the first byte) the same document as a change-info file over what was
// read, and as a group file; walks what they filled (every text terminated within
// its field, every list under a name it can be found by) and takes trigger records
// for the events until the pool runs dry, then gives them all back.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Base/XMLHelper.h"
#include "Components/CharacterParticle/CharacterParticleDataManager.h"
#include "Vision/Vision.h"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckEvents(const VParticleEventDictionary& d) {
  for (int i = 0; i < d.GetCount(); ++i) {
    Check(d.Find(d.GetName(i)) == &d.GetList(i));
    for (const VCharacterParticleDataInfo_t& e : d.GetList(i)) {
      Check(memchr(e.m_szFileName, 0, sizeof(e.m_szFileName)) != nullptr);
      Check(memchr(e.m_szBoneName, 0, sizeof(e.m_szBoneName)) != nullptr);
      Check(memchr(e.m_szEventName, 0, sizeof(e.m_szEventName)) != nullptr);
      Check(e.m_iKind == 1 || e.m_iKind == 2 || e.m_iKind == 3 || e.m_iKind == 100);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TiXmlDocument doc;
  if (XMLHelper::ParseDocument(doc, text.c_str(), text.size(), "fuzz.xml")) {
    CharacterParticleDataManager events;
    const bool loaded = events.LoadFromElement(doc.RootElement());
    Check(loaded == (doc.RootElement() && doc.RootElement()->FirstAttribute()));
    if (data[0] & 1) events.ApplyChangeInfo(doc.RootElement());
    CheckEvents(events.GetEvents());
    // Records for every event until the pool runs dry, then all given back.
    std::vector<VParticleTriggerInfo_t*> taken;
    for (int a = 0; a < events.GetEvents().GetCount(); ++a)
      for (size_t e = 0; e < events.GetEvents().GetList(a).size(); ++e)
        if (VParticleTriggerInfo_t* r = events.AllocTrigger((int)e, events.GetEvents().GetList(a)[e], 1)) taken.push_back(r);
    Check(taken.size() <= CharacterParticleDataManager::POOL_SIZE);
    for (VParticleTriggerInfo_t* r : taken) events.ReleaseTrigger(r);
    Check(events.GetLiveRecordCount() == 0 && events.GetPoolCount() == 0);

    VParticleEventDictionary groups;
    CharacterParticleDataManager::LoadAkashicFromElement(doc.RootElement(), groups);
    CheckEvents(groups);
  }
  Vision::Error.ClearRecords();
  return 0;
}
