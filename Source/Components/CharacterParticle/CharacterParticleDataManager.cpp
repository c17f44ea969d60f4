/*
 * Reads particle events from XML into lists kept by animation name, holds the filter masks of the
 * character, and hands out trigger records from a fixed pool as well as numeric particle handles.
 * A normal load replaces the event table, while a change-info load overwrites only events that are
 * already in it. Methods that alter the table raise m_iChanges, sometimes twice in one call, so
 * only a difference in its value has meaning. Pool records are taken with AllocTrigger and given
 * back with ReleaseTrigger, which queues their indices for reuse.
 */
#include "Components/CharacterParticle/CharacterParticleDataManager.h"

#include <tinyxml.h>

#include <cstring>

#include "Base/VFileAccessManager.h"
#include "Base/VStringUtil.h"
#include "Base/XMLHelper.h"
#include "Components/AnimationTriggerDetector/FilteringMask.h"
#include "Plugin/CDebugLog.h"
#include "Windows/VWindows.h"

namespace {
// A missing file loads nothing and writes nothing in the log; any other file that
// does not read is reported by the reader.
bool LoadIfPresent(TiXmlDocument& doc, const char* path) {
  // The order matters: a null or empty path stops before the file lookup, and the reader, which
  // logs its failures, runs only for a file that exists.
  return path && *path && VFileAccessManager::GetInstance().Exists(path) && XMLHelper::LoadDocument(doc, path);
}

int Version(TiXmlElement* root) {
  // Starts at 0, below every version that ReadEvent tests for, so a root without the attribute is
  // read by the oldest rules.
  int version = 0;
  XMLHelper::Exchange_Int(root, "Version", version, false);
  return version;
}

// A text attribute into its field; a text longer than the field is cut (never inside
// a character) and the cut is logged.
void ReadText(TiXmlElement* e, const char* name, char* field, size_t size) {
  const char* text = e->Attribute(name);
  // A missing attribute leaves the field with the value it had.
  if (!text) return;
  if (!VStringUtil::CopyToField(field, size, text))
    CDebugLog::GetInstance()->ShowLog(0, "Particle event attribute '%s' longer than %d bytes was cut: '%s'", name, (int)size - 1, field);
}

void ReadInt(TiXmlElement* e, const char* name, int32_t& value) {
  int v = value;
  if (XMLHelper::Exchange_Int(e, name, v, false)) value = v;
}

void ReadFloats(TiXmlElement* e, const char* const names[3], float values[3]) {
  for (int i = 0; i < 3; ++i) XMLHelper::Exchange_Float(e, names[i], values[i], false);
}

// Reads every "Effect" child of an element.
std::vector<VCharacterParticleDataInfo_t> ReadEvents(TiXmlElement* parent, int version) {
  std::vector<VCharacterParticleDataInfo_t> list;
  for (TiXmlElement* f = parent->FirstChildElement("Effect"); f; f = f->NextSiblingElement("Effect")) {
    // The event is created in place first, so attributes missing from the element keep the
    // defaults of the structure.
    list.emplace_back();
    CharacterParticleDataManager::ReadEvent(f, version, list.back());
  }
  return list;
}

// The local clock's minute of the last handle and the calls made since it changed.
struct HandleCounter {
  int m_iMinute = -1;
  uint32_t m_uiCalls = 0;
};
HandleCounter& Counter() {
  // A single counter serves all managers, so two characters do not draw the same number one after
  // the other.
  static HandleCounter s;
  return s;
}
}  // namespace

CharacterParticleDataManager::CharacterParticleDataManager() = default;

CharacterParticleDataManager::CharacterParticleDataManager(const CharacterParticleDataManager& other) : m_sLabel(other.m_sLabel) {
  // The copy takes the label and the events only; unlike assignment, it does not carry over masks,
  // promotion level or pool.
  Clone(&other);
}

CharacterParticleDataManager& CharacterParticleDataManager::operator=(const CharacterParticleDataManager& other) {
  if (this == &other) return *this;
  // The counter is raised, not copied, so this object's own count still moves on when its table is
  // replaced.
  ++m_iChanges;
  m_Events = other.m_Events;
  m_sLabel = other.m_sLabel;
  memcpy(m_dwFilterMask, other.m_dwFilterMask, sizeof(m_dwFilterMask));
  m_iPromotionLevel = other.m_iPromotionLevel;
  // Next index, count, records and free list belong together: the free list holds positions in
  // m_Pool, so copying one without the others would break allocation.
  m_iNextPoolIndex = other.m_iNextPoolIndex;
  m_iPoolCount = other.m_iPoolCount;
  for (int i = 0; i < POOL_SIZE; ++i) m_Pool[i] = other.m_Pool[i];
  m_FreeList = other.m_FreeList;
  return *this;
}

CharacterParticleDataManager::~CharacterParticleDataManager() = default;

// ---------------------------------------------------------------- files

void CharacterParticleDataManager::ReadEvent(TiXmlElement* e, int version, VCharacterParticleDataInfo_t& d) {
  const char* type = e->Attribute("type");
  // A missing or unknown type leaves this kind in place; the rest of the event is still read.
  d.m_iKind = VCharacterParticleDataInfo_t::KIND_NONE;
  if (type) {
    if (strcmp(type, "Particle") == 0) d.m_iKind = VCharacterParticleDataInfo_t::KIND_PARTICLE;
    else if (strcmp(type, "Mesh") == 0) d.m_iKind = VCharacterParticleDataInfo_t::KIND_MESH;
    else if (strcmp(type, "Prefab") == 0) d.m_iKind = VCharacterParticleDataInfo_t::KIND_PREFAB;
  }
  ReadText(e, "eventname", d.m_szEventName, sizeof(d.m_szEventName));
  ReadText(e, "filename", d.m_szFileName, sizeof(d.m_szFileName));
  XMLHelper::Exchange_Float(e, "starttime", d.m_fStartTime, false);
  ReadText(e, "attachbone", d.m_szBoneName, sizeof(d.m_szBoneName));
  static const char* const offset[3] = {"offsetx", "offsety", "offsetz"};
  static const char* const scale[3] = {"scalex", "scaley", "scalez"};
  static const char* const rotation[3] = {"rotationx", "rotationy", "rotationz"};
  ReadFloats(e, offset, d.m_fOffset);
  ReadFloats(e, scale, d.m_fScale);
  ReadFloats(e, rotation, d.m_fRotation);
  XMLHelper::Exchange_Float(e, "endtime", d.m_fEndTime, false);
  XMLHelper::Exchange_Float(e, "fadeout", d.m_fFadeOutTime, false);
  XMLHelper::Exchange_Float(e, "fadein", d.m_fFadeInTime, false);
  XMLHelper::Exchange_Bool(e, "inheritrotation", d.m_bInheritRotation, false);
  // Attributes added in later versions are read only from files that declare such a version; in an
  // older file they are ignored even when present.
  if (version >= 102) XMLHelper::Exchange_Bool(e, "inheritrotationext", d.m_bInheritRotationExt, false);
  XMLHelper::Exchange_Bool(e, "followentity", d.m_bFollowEntity, false);
  XMLHelper::Exchange_Bool(e, "applyanimspeed", d.m_bApplyAnimSpeed, false);
  XMLHelper::Exchange_Bool(e, "cameradirection", d.m_bCameraDirection, false);
  XMLHelper::Exchange_Bool(e, "releaseonsequencechanged", d.m_bReleaseOnSequenceChanged, false);
  XMLHelper::Exchange_Bool(e, "onlytranslatebonepos", d.m_bOnlyTranslateBonePos, false);
  if (version >= 101) {
    static const char* const names[3] = {"filterdata1", "filterdata2", "filterdata3"};
    for (int i = 0; i < 3; ++i) {
      unsigned int v = d.m_dwFilterData[i];
      if (XMLHelper::Exchange_UInt(e, names[i], v, false)) d.m_dwFilterData[i] = v;
    }
  } else {
    // Files before version 101 hold the filter as separate fields, with -1 for an absent one.
    // Example: skilllevel 3, skillcondition 1 and combattype 0 give the first word 0x10004, bit 2
    // for the level and bit 16 for the combat type. The old form has nothing for the third word.
    int32_t charge = -1, skill = -1, condition = -1, combat = -1;
    ReadInt(e, "chargelevel", charge);
    ReadInt(e, "skilllevel", skill);
    ReadInt(e, "skillcondition", condition);
    ReadInt(e, "combattype", combat);
    const char* divergence = e->Attribute("divergencevalue");
    ConvertOldFilter(skill, condition, charge, combat, divergence ? divergence : "", d.m_dwFilterData[0], d.m_dwFilterData[1]);
    d.m_dwFilterData[2] = 0;
  }
  // Set here so that a missing attribute means -1 whatever the record held before.
  d.m_fReleaseGuaranteeTime = -1.0f;
  XMLHelper::Exchange_Float(e, "releaseguaranteetime", d.m_fReleaseGuaranteeTime, false);
  XMLHelper::Exchange_Bool(e, "hidewhenentityinvisible", d.m_bHideWhenEntityInvisible, false);
  if (version >= 103) ReadInt(e, "PromotionLevelLimit", d.m_iPromotionLevelLimit);
  if (version >= 104) XMLHelper::Exchange_Bool(e, "showalways", d.m_bShowAlways, false);
}

bool CharacterParticleDataManager::LoadFromXML(const char* path, bool load) {
  if (!load) return true;
  TiXmlDocument doc;
  // Checked before the clear below, so a file that does not read leaves the loaded events in
  // place.
  if (!LoadIfPresent(doc, path) || !doc.RootElement()) return false;
  ++m_iChanges;
  m_Events.Clear();
  return LoadFromElement(doc.RootElement());
}

bool CharacterParticleDataManager::LoadFromElement(TiXmlElement* pRoot) {
  const TiXmlAttribute* first = pRoot ? pRoot->FirstAttribute() : nullptr;
  if (!first) return false;
  // The label is the value of the root's first attribute, whatever its name, so the order of the
  // root's attributes matters.
  m_sLabel = first->Value();
  ++m_iChanges;
  const int version = Version(pRoot);
  for (TiXmlElement* a = pRoot->FirstChildElement("Animation"); a; a = a->NextSiblingElement("Animation")) {
    const char* name = a->Attribute("AnimationName");
    m_Events.Set(name ? name : "", ReadEvents(a, version));
  }
  return true;
}

bool CharacterParticleDataManager::LoadFromXMLChangeInfo(const char* path, bool load) {
  // An empty path is refused even when load is false, whereas LoadFromXML accepts it in that case.
  if (!path || !*path) return false;
  if (!load) return true;
  TiXmlDocument doc;
  if (!LoadIfPresent(doc, path) || !doc.RootElement()) return false;
  ApplyChangeInfo(doc.RootElement());
  return true;
}

bool CharacterParticleDataManager::ApplyChangeInfo(TiXmlElement* pRoot) {
  if (!pRoot || !pRoot->FirstAttribute()) return false;
  ++m_iChanges;
  const int version = Version(pRoot);
  for (TiXmlElement* a = pRoot->FirstChildElement("Animation"); a; a = a->NextSiblingElement("Animation")) {
    const char* name = a->Attribute("AnimationName");
    std::vector<VCharacterParticleDataInfo_t>* list = m_Events.Find(name ? name : "");
    // Animations that are not loaded are skipped; a change file cannot add any.
    if (!list) continue;
    for (TiXmlElement* f = a->FirstChildElement("Effect"); f; f = f->NextSiblingElement("Effect")) {
      VCharacterParticleDataInfo_t info;
      ReadEvent(f, version, info);
      // Each loaded event of the same name is replaced as a whole. An attribute left out of the
      // change entry therefore falls back to its default, not to the loaded value.
      for (VCharacterParticleDataInfo_t& loaded : *list)
        if (strcmp(loaded.m_szEventName, info.m_szEventName) == 0) loaded = info;
    }
  }
  return true;
}

bool CharacterParticleDataManager::LoadAkashicParticleFromXML(const char* path, VParticleEventDictionary& groups) {
  TiXmlDocument doc;
  if (!LoadIfPresent(doc, path)) return false;
  // The groups go into the caller's dictionary, not into m_Events. A document without a root is
  // refused by the callee.
  return LoadAkashicFromElement(doc.RootElement(), groups);
}

bool CharacterParticleDataManager::LoadAkashicFromElement(TiXmlElement* pRoot, VParticleEventDictionary& groups) {
  if (!pRoot || !pRoot->FirstAttribute()) return false;
  const int version = Version(pRoot);
  for (TiXmlElement* g = pRoot->FirstChildElement("GroupName"); g; g = g->NextSiblingElement("GroupName")) {
    const char* name = g->Attribute("GroupName");
    groups.Set(name ? name : "", ReadEvents(g, version));
  }
  return true;
}

bool CharacterParticleDataManager::SaveToXML(const char*, bool) {
  CDebugLog::GetInstance()->ShowLog(0, "The method or operation is not implemented.");
  return false;
}

// ---------------------------------------------------------------- events

bool CharacterParticleDataManager::GetParticleDataList(const char* animation, std::vector<VCharacterParticleDataInfo_t>& out) const {
  const auto* list = m_Events.Find(animation);
  // For an unknown animation the caller's list stays untouched, not emptied.
  if (!list) return false;
  out = *list;
  return true;
}

int CharacterParticleDataManager::SetParticleDataList(const char* animation, const std::vector<VCharacterParticleDataInfo_t>& list) {
  ++m_iChanges;
  return m_Events.Set(animation, list);
}

int CharacterParticleDataManager::GetParticleEventListCount(const char* animation) const {
  const auto* list = m_Events.Find(animation);
  // An unknown animation and one with an empty list both give 0.
  return list ? (int)list->size() : 0;
}

int CharacterParticleDataManager::GetSequenceListOnLoaded(std::vector<VString>& out) const {
  // Names are appended without clearing the caller's list, so the returned count can be smaller
  // than the size of the list.
  for (int i = 0; i < m_Events.GetCount(); ++i) out.push_back(m_Events.GetName(i));
  return m_Events.GetCount();
}

void CharacterParticleDataManager::Clear() {
  m_sLabel = "";
  ++m_iChanges;
  m_Events.Clear();
  // The pool is emptied with the table, so record pointers handed out earlier must no longer be
  // used. The filter masks and the promotion level stay.
  ClearPool();
}

bool CharacterParticleDataManager::Clone(const CharacterParticleDataManager* pOther) {
  if (!pOther) return false;
  ++m_iChanges;
  // There is no clear beforehand: animations that the other manager lacks stay in this table. The
  // label is not copied here.
  for (int i = 0; i < pOther->m_Events.GetCount(); ++i) m_Events.Set(pOther->m_Events.GetName(i), pOther->m_Events.GetList(i));
  return true;
}

// ---------------------------------------------------------------- filters

void CharacterParticleDataManager::SetFiltering(int a, int b, int c, int d, int v, int e, int f) {
  // The fifth argument, v, sits between the mask values but is no part of them; it is kept apart
  // as the promotion level.
  MakeFilteringMask(a, b, c, d, e, f, m_dwFilterMask[0], m_dwFilterMask[1], m_dwFilterMask[2]);
  m_iPromotionLevel = v;
}

// ---------------------------------------------------------------- the pool

void CharacterParticleDataManager::ClearPool() {
  for (VParticleTriggerInfo_t& r : m_Pool) r = VParticleTriggerInfo_t();
  m_FreeList.clear();
  m_iNextPoolIndex = 0;
  m_iPoolCount = 0;
}

VParticleTriggerInfo_t* CharacterParticleDataManager::AllocTrigger() {
  if (!m_FreeList.empty()) {
    // The index released longest ago is reused first. This also moves the running index back: with
    // records 0 to 4 in use and 2 released, the next call takes 2 and leaves the running index at
    // 3. The call after that finds 3 taken and falls through to the search, which starts at the
    // count, 5.
    m_iNextPoolIndex = m_FreeList.front();
    m_FreeList.erase(m_FreeList.begin());
  }
  if (m_iNextPoolIndex >= 0 && m_iNextPoolIndex < POOL_SIZE && m_Pool[m_iNextPoolIndex].IsFree()) {
    VParticleTriggerInfo_t* r = &m_Pool[m_iNextPoolIndex];
    r->m_iPoolIndex = m_iNextPoolIndex;
    ++m_iNextPoolIndex;
    ++m_iPoolCount;
    return r;
  }
  // The next index is taken (or past the end): the first free record from the count on.
  const int from = (m_iPoolCount <= 0 || m_iPoolCount >= POOL_SIZE) ? 0 : m_iPoolCount;
  // The modulo wraps the search round the end, so each record is tried once before the pool counts
  // as full.
  for (int k = 0; k < POOL_SIZE; ++k) {
    const int i = (from + k) % POOL_SIZE;
    if (!m_Pool[i].IsFree()) continue;
    m_Pool[i].m_iPoolIndex = i;
    ++m_iNextPoolIndex;
    ++m_iPoolCount;
    return &m_Pool[i];
  }
  return nullptr;
}

VParticleTriggerInfo_t* CharacterParticleDataManager::AllocTrigger(int eventIndex, const VCharacterParticleDataInfo_t& info, uint32_t handle) {
  VParticleTriggerInfo_t* r = AllocTrigger();
  // A full pool gives null, which callers have to expect.
  if (!r) return nullptr;
  r->m_iEventIndex = eventIndex;
  r->m_fStartTime = info.m_fStartTime;
  r->m_fEndTime = info.m_fEndTime;
  // Name and times are copied, so later changes to the event do not reach the record. The copy
  // uses the size of the record's field, so the event's field must be at least as long.
  memcpy(r->m_szEventName, info.m_szEventName, sizeof(r->m_szEventName));
  r->m_uiParticleHandle = handle;
  return r;
}

void CharacterParticleDataManager::ReleaseTrigger(VParticleTriggerInfo_t* r) {
  // Null and pointers from outside the pool are ignored, so a foreign record never enters the free
  // list.
  if (!r || r < m_Pool || r >= m_Pool + POOL_SIZE) return;
  if (r->m_iPoolIndex < 0 || r->m_iPoolIndex >= POOL_SIZE) return;
  // The index has to be saved before the record is reset, because the reset wipes it.
  m_FreeList.push_back(r->m_iPoolIndex);
  *r = VParticleTriggerInfo_t();
  if (m_iPoolCount > 0) --m_iPoolCount;
}

int CharacterParticleDataManager::GetLiveRecordCount() const {
  int n = 0;
  // Counted from the records themselves, independently of m_iPoolCount.
  for (const VParticleTriggerInfo_t& r : m_Pool) n += r.IsFree() ? 0 : 1;
  return n;
}

// ---------------------------------------------------------------- handles

uint32_t CharacterParticleDataManager::GetUniqueHandle() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  HandleCounter& c = Counter();
  const int minute = now.wHour * 60 + now.wMinute;
  if (minute != c.m_iMinute) {
    c.m_iMinute = minute;
    c.m_uiCalls = 0;
  }
  // The hour starts at bit 27, the minute at bit 21 and the second at bit 15; the low seven bits
  // take the call number. Example: 01:02:03 gives 4227 * 32768 = 138510336, and the following
  // calls in that second add their number modulo 128. Handles stay distinct within a second for up
  // to 128 calls, and since the date is not included, values can return on another day.
  const uint32_t base = (((uint32_t)now.wHour * 64u + now.wMinute) * 64u + now.wSecond) * 32768u;
  uint32_t handle = base + (c.m_uiCalls++ % 128u);
  // 0 means "no handle": the first call at midnight takes the next number.
  if (handle == 0) handle = base + (c.m_uiCalls++ % 128u);
  return handle;
}

uint32_t GetUniqueParticleHandle() { return CharacterParticleDataManager::GetUniqueHandle(); }
