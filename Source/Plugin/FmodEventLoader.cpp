#include "Plugin/FmodEventLoader.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "Base/VNoThrow.h"
#include "Base/XMLHelper.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/FilteringMask.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodManager.h"
#include "Vision/Vision.h"

const char* const FmodEventLoader::PRELOAD_PROJECTS[4] = {"Sounds/DR_Project.fev", "Sounds/DR_Project_Mob.fev", "Sounds/DR_Project_Dialog.fev",
                                                          "Sounds/DR_Project_Dialog_RF.fev"};

namespace {
// A whole-number attribute, kept when absent.
void ReadInt(TiXmlElement* e, const char* name, int32_t& value) {
  int v = value;
  if (XMLHelper::Exchange_Int(e, name, v, false)) value = v;
}
}  // namespace

FmodEventLoader::~FmodEventLoader() {
  // The host hears of each entry (member 32): an exception there cannot go on from a
  // destructor; it is reported and the rest of the table goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of the sound table", [this] { Clear(); });
}

void FmodEventLoader::SetProjectName(const char* name) {
  m_sProjectName = name;
  CMover::m_sSoundProjectName = name;
}

void FmodEventLoader::SetFilterData(uint32_t mask1, uint32_t mask2, uint32_t mask3) {
  m_dwFilter[0] = mask1;
  m_dwFilter[1] = mask2;
  m_dwFilter[2] = mask3;
}

// ---------------------------------------------------------------- reading

bool FmodEventLoader::LoadFromXML(const char* path, const char* key) {
  TiXmlDocument doc;
  if (!XMLHelper::LoadDocument(doc, path) || !doc.RootElement()) return false;
  return Parsing(&doc, key);
}

bool FmodEventLoader::Parsing(TiXmlDocument* pDocument, const char* key) {
  TiXmlElement* root = pDocument ? pDocument->RootElement() : nullptr;
  const TiXmlAttribute* first = root ? root->FirstAttribute() : nullptr;
  if (!first) return false;
  const VString fileKey = first->Value();
  int version = 0;
  XMLHelper::Exchange_Int(root, "Version", version, false);
  VString project;
  XMLHelper::Exchange_VString(root, "ProjectName", project, false);
  if (Vision::Editor.IsInEditor()) Clear();
  else if (Find(fileKey, key)) return true;
  for (TiXmlElement* a = root->FirstChildElement("Animation"); a; a = a->NextSiblingElement("Animation")) {
    VString animation;
    XMLHelper::Exchange_VString(a, "AnimationName", animation, false);
    for (TiXmlElement* f = a->FirstChildElement("Fmod"); f; f = f->NextSiblingElement("Fmod")) {
      auto* data = new FmodEventData();
      ParsingTrigger(f, data, version);
      Add(fileKey, project, animation, data, key);
    }
  }
  return true;
}

void FmodEventLoader::ParsingTrigger(TiXmlElement* e, FmodEventData* d, int version) {
  XMLHelper::Exchange_VString(e, "eventname", d->m_sEventName, false);
  XMLHelper::Exchange_VString(e, "soundeventname", d->m_sSoundEventName, false);
  XMLHelper::Exchange_VString(e, "attachbone", d->m_sAttachBone, false);
  ReadInt(e, "soundtableid", d->m_iSoundTableID);
  if (version > 100) {
    const char* names[3] = {"filterdata1", "filterdata2", "filterdata3"};
    for (int i = 0; i < 3; ++i) {
      unsigned int v = d->m_dwFilterData[i];
      if (XMLHelper::Exchange_UInt(e, names[i], v, false)) d->m_dwFilterData[i] = v;
    }
  } else {
    int32_t charge = -1, skill = -1, condition = -1, combat = -1;
    ReadInt(e, "chargelevel", charge);
    ReadInt(e, "skilllevel", skill);
    ReadInt(e, "skillcondition", condition);
    ReadInt(e, "combattype", combat);
    VString divergence;
    XMLHelper::Exchange_VString(e, "divergencevalue", divergence, false);
    SetOldFilterData(d, skill, condition, charge, combat, divergence);
  }
  XMLHelper::Exchange_VString(e, "linktrigger", d->m_sLinkTrigger, false);
  if (version > 102) ReadInt(e, "linktriggertype", d->m_iLinkTriggerType);
  if (version > 103) {
    bool only = d->m_bOnlyPlayOne != 0;
    if (XMLHelper::Exchange_Bool(e, "onlyplayone", only, false)) d->m_bOnlyPlayOne = only ? 1 : 0;
  }
  if (version > 101) XMLHelper::Exchange_Float(e, "fadeouttime", d->m_fFadeOutTime, false);
  if (version > 104) ReadInt(e, "PromotionLevelLimit", d->m_iPromotionLevelLimit);
  if (version > 105) XMLHelper::Exchange_Bool(e, "DontStopWhenHide", d->m_bDontStopWhenHide, false);
  XMLHelper::Exchange_Float(e, "starttime", d->m_fStartTime, false);
  XMLHelper::Exchange_VString(e, "GUID", d->m_sGUID, false);
  FmodEventSync(d);
}

void FmodEventLoader::SetOldFilterData(FmodEventData* d, int skillLevel, int skillCondition, int chargeLevel, int combatType,
                                       VString divergence) {
  uint32_t mask1 = 0, mask2 = 0;
  ConvertOldFilter(skillLevel, skillCondition, chargeLevel, combatType, divergence.AsChar(), mask1, mask2);
  d->m_dwFilterData[0] = mask1;
  d->m_dwFilterData[1] = mask2;
}

// ---------------------------------------------------------------- the table

void FmodEventLoader::Add(const char* fileKey, const char* projectName, const char* animation, FmodEventData* pData, const char* key) {
  std::unique_ptr<FmodEventData> data(pData);
  FmodEventInfo* info = Find(fileKey, key);
  if (!info) {
    auto entry = std::make_unique<FmodEventInfo>();
    entry->m_sFileKey = fileKey;
    entry->m_sProjectName = projectName;
    info = entry.get();
    m_Table[VString(key && *key ? key : fileKey)] = std::move(entry);
  }
  std::unique_ptr<FmodEventAnimation>& anim = info->m_Animations[VString(animation)];
  if (!anim) {
    anim = std::make_unique<FmodEventAnimation>();
    anim->m_sAnimationName = animation;
  }
  if (data) anim->m_Events.push_back(std::move(data));
}

FmodEventInfo* FmodEventLoader::Find(const char* fileKey, const char* key) const {
  auto it = m_Table.find(VString(key && *key ? key : fileKey));
  return it == m_Table.end() ? nullptr : it->second.get();
}

void FmodEventLoader::Clear() {
  // Until none is left, in rounds of as many entries as the table holds as each begins: an
  // entry a listener adds meanwhile goes too, and one that adds another every time does not
  // keep the clearing going for ever (VNoThrow::RepeatWhileLeft).
  VNoThrow::RepeatWhileLeft("The sound event table's clearing", [this] { return !m_Table.empty(); }, [this] {
    for (size_t round = m_Table.size(); round > 0 && !m_Table.empty(); --round) {
      // The entry leaves the table before the host hears of it: a listener that clears the
      // table again, or adds under the same key, does not touch it, and every listener is
      // handed the entry whole (it goes when the notice is over, or when a listener throws).
      const auto first = m_Table.begin();
      const std::unique_ptr<FmodEventInfo> info = std::move(first->second);
      m_Table.erase(first);
      for (auto& anim : info->m_Animations) anim.second->m_Events.clear();
      VFmodEventLoaderDelete_cl data(&QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete, info.get());
      QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.TriggerCallbacks(&data);
    }
  });
}

// ---------------------------------------------------------------- sound project names

void FmodEventLoader::FmodEventSync(const char* key) {
  FmodEventInfo* info = Find(nullptr, key);
  if (!info) return;
  for (auto& anim : info->m_Animations)
    for (auto& data : anim.second->m_Events) FmodEventSync(data.get());
}

void FmodEventLoader::FmodEventSync(FmodEventData* pData) {
  if (!pData || !Vision::Editor.IsInEditor()) return;
  FMOD_GUID guid;
  if (!TryGetGUID(pData->m_sGUID, guid)) {
    // "0" is a trigger without GUID; anything else malformed is reported and left as it is.
    if (pData->m_sGUID != "0" && !pData->m_sGUID.IsEmpty())
      CDebugLog::GetInstance()->ShowLog(0, "FmodEventLoader: the GUID '%s' of sound event '%s' is malformed and stays unknown",
                                        pData->m_sGUID.AsChar(), pData->m_sSoundEventName.AsChar());
    return;
  }
  VString group, event;
  if (VFmodManager::GlobalManager().GetEventByGUID(guid, group, event)) pData->m_sEventName.Format("%s/%s", group.AsChar(), event.AsChar());
}

bool FmodEventLoader::TryGetGUID(const char* text, FMOD_GUID& guid) {
  unsigned int d1 = 0;
  unsigned short d2 = 0, d3 = 0, b[8] = {};
  if (!text || sscanf(text, "{%8X-%4hX-%4hX-%2hX%2hX-%2hX%2hX%2hX%2hX%2hX%2hX}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
                      &b[6], &b[7]) != 11)
    return false;
  guid.Data1 = d1;
  guid.Data2 = d2;
  guid.Data3 = d3;
  for (int i = 0; i < 8; ++i) guid.Data4[i] = (uint8_t)b[i];
  return true;
}

void FmodEventLoader::GetGUID(const char* text, FMOD_GUID& guid) {
  if (!TryGetGUID(text, guid)) throw std::logic_error("Unvalid GUID, format should be {00000000-0000-0000-0000-000000000000}");
}

VString FmodEventLoader::GetGUIDString(const FMOD_GUID& g) {
  return VString::Formatted("{%08x-%04hx-%04hx-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                            g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// ---------------------------------------------------------------- playback

void FmodEventLoader::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  auto* change = dynamic_cast<VSequenceChangeDataObject_cl*>(pData);
  if (!change || !change->m_pMover) return;
  ++m_iTimelineChanges;
  m_sTimelineClass = m_sCurrentClass;
  m_sTimelineAnimation = change->m_szAnimationName;
  m_fLastTimelineTime = -1.0f;
  const int32_t* f = change->m_iFilter;
  MakeFilteringMask(f[0], f[1], f[2], f[3], f[5], f[6], m_dwFilter[0], m_dwFilter[1], m_dwFilter[2]);
}

const FmodEventAnimation* FmodEventLoader::FindTimelineAnimation(const char* timelineClass, const char* animation) const {
  const FmodEventInfo* info = Find(timelineClass, nullptr);
  return info ? info->FindAnimation(animation) : nullptr;
}

void FmodEventLoader::Update(float time) {
  if (std::isnan(time)) return;
  // An event's start is heard by the sound manager's handlers (a call out), and so is the
  // warning of a sound project that does not load: they may empty the tables, load more
  // triggers, move the timeline to another animation or play it. The walk keeps its own keys
  // and window and goes by position (an animation's triggers are only appended to); it reads
  // the event's name before the event is made, and after each event it asks for the
  // animation again and ends when it went, is another one now or the timeline moved on
  // (which then keeps its own window).
  const VString timelineClass = m_sTimelineClass, animation = m_sTimelineAnimation;
  const uint32_t timeline = m_iTimelineChanges;
  const float from = m_fLastTimelineTime;
  const FmodEventAnimation* anim = FindTimelineAnimation(timelineClass, animation);
  if (!anim) return;
  VFmodManager& sound = VFmodManager::GlobalManager();
  for (size_t i = 0; i < anim->m_Events.size(); ++i) {
    const FmodEventData* d = anim->m_Events[i].get();
    if (!(d->m_fStartTime > from && d->m_fStartTime <= time)) continue;
    if (CheckFiltering(m_dwFilter[0], m_dwFilter[1], m_dwFilter[2], d->m_dwFilterData[0], d->m_dwFilterData[1], d->m_dwFilterData[2])) continue;
    if (d->m_sSoundEventName.IsEmpty()) continue;
    const VString name = d->m_sSoundEventName;
    VFmodEvent* event = sound.CreateEvent(TIMELINE_PROJECT, name, EVENT_CREATION_MODE);
    if (!event) event = sound.CreateEvent(m_sProjectName, name, EVENT_CREATION_MODE);
    if (event) {
      event->SetName(name);
      event->Start();
    }
    if (m_iTimelineChanges != timeline || FindTimelineAnimation(timelineClass, animation) != anim) return;
  }
  m_fLastTimelineTime = time;
}

void FmodEventLoader::PreLoadSound(const char* fileKey, std::vector<std::string>& loaded) {
  // A sound project that does not load warns (a call out): the host may clear or fill the
  // tables meanwhile. The entry's event names are read out first.
  std::vector<std::string> names;
  if (const FmodEventInfo* info = Find(fileKey, nullptr))
    for (const auto& anim : info->m_Animations)
      for (const auto& d : anim.second->m_Events) names.push_back(d->m_sSoundEventName.str());
  VFmodManager& sound = VFmodManager::GlobalManager();
  for (const std::string& name : names) {
    if (name.empty() || std::find(loaded.begin(), loaded.end(), name) != loaded.end()) continue;
    for (const char* project : PRELOAD_PROJECTS) {
      VFmodEvent* event = sound.CreateEvent(project, name.c_str(), EVENT_CREATION_MODE);
      if (!event) continue;
      loaded.push_back(name);
      event->Remove();
      break;
    }
  }
}
