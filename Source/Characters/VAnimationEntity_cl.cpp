/*
 * Gives an entity its skeletal animation: a sequence set, an animation config, and a transition
 * state machine whose mixer feeds the final skeletal result. A registry beside it maps names to
 * numeric keys and keys to shared records, whose sequences may be filled in later by loading the
 * file listed for the name. Set-up has to come before the playback methods, which do nothing or
 * return a default while there is no state machine. Loads, logging and component changes can call
 * out to the host, so objects needed across them are held by smart pointers and members are read
 * again afterwards.
 */
#include "Characters/VAnimationEntity_cl.h"

#include <tinyxml.h>

#include "Base/VNoThrow.h"
#include "Characters/VisXmlSequenceSetFile_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/VisBaseEntity_cl.h"

VAnimationEntity_cl::VAnimationEntity_cl() = default;

VAnimationEntity_cl::~VAnimationEntity_cl() {
  // The registry is cleared here because ReleaseResource leaves it alone: it frees the playback
  // objects, the bone map and the animation list only.
  m_AnimInfoMap.clear();
  m_AnimInfoKeyMap.clear();
  m_AnimInfoStringMap.clear();
  // The state machine comes off its entity (heard): an exception there cannot go on from a
  // destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an animated entity", [this] { ReleaseResource(); });
}

// ---------------------------------------------------------------- set-up

int VAnimationEntity_cl::SetupAnim(VisBaseEntity_cl* entity) {
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  // A mesh without a skeleton cannot be animated; nothing of the previous set-up has been touched
  // at this point.
  if (!mesh || !mesh->GetSkeleton()) return 0;
  VisAnimFinalSkeletalResult_cl* result = nullptr;
  // The config made here is the one set on the entity, even when the log line below (a
  // call out) lets the animation data go meanwhile.
  const VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
  // Both members are stored before the null check, so a failed creation also drops the former
  // config and does not leave a result pointer belonging to it.
  m_spAnimConfig = config;
  m_pFinalResult = result;
  if (!config) return 0;
  // The multithreaded flag is added to the flags the config already has, and only when the thread
  // manager reports at least one processor.
  if (VisAnimConfig_cl::GetThreadManagerProcessorCount() > 0) config->SetFlags(config->GetFlags() | VIS_ANIMCONFIG_MULTITHREADED_UPDATE);
  // The bone count decides where skinning runs. The config, the entity and m_bHardwareSkinning
  // have to agree, so both branches set all three.
  if (mesh->GetSkeleton()->GetBoneCount() <= MAX_HARDWARE_SKINNING_BONES) {
    config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE);
    m_bHardwareSkinning = true;
    entity->SetHardwareSkinning(TRUE);
  } else {
    config->SetSkinningMode(VIS_SKINNINGMODE_SOFTWARE);
    m_bHardwareSkinning = false;
    entity->SetHardwareSkinning(FALSE);
    CDebugLog::GetInstance()->ShowLog(0, "Too many bones(%s)", VisAnimFileIO::StripLeadingSeparator(mesh->GetFilename()));
  }
  return entity->SetAnimConfig(config) ? 1 : 0;
}

// Swaps a trailing ".anim", in any letter case, for ".xml": "hero.ANIM" becomes "hero.xml". Other
// names come back unchanged, and null gives an empty name.
VString VAnimationEntity_cl::SequenceSetXmlName(const char* file) {
  std::string n(file ? file : "");
  if (n.size() >= 5 && vstricmp(n.c_str() + n.size() - 5, ".anim") == 0) n.replace(n.size() - 5, 5, ".xml");
  return VString(n);
}

int VAnimationEntity_cl::SetupAnim(const char* sequenceSetFile, const char* transitionFile, VisBaseEntity_cl* entity) {
  // What the set-up loads or reads is held for it: the loads warn of what is missing, the
  // skinning logs and the state machine's attachment is heard (calls out), and a purge there
  // frees what only its manager holds (the entity's model too, once the entity has another).
  const VSmartPtr<VDynamicMesh> mesh = entity ? entity->GetMesh() : nullptr;
  if (!sequenceSetFile || !mesh || !mesh->GetSkeleton()) return 0;
  // The set comes from the first source that applies: the .anim file itself, a set already
  // registered under the .xml name, or a new set built from the XML list. Since a built set is
  // registered under the .xml name, later entities with the same file find it in the second step
  // and share it.
  VisAnimSequenceSetManager_cl& sets = VisAnimSequenceSetManager_cl::GlobalManager();
  VString xmlName = SequenceSetXmlName(sequenceSetFile);
  if (VisAnimFileIO::Exists(sequenceSetFile)) {
    SetSequenceSet(sets.LoadAnimSequenceSet(sequenceSetFile));
  } else if (VisAnimSequenceSet_cl* known = sets.FindSequenceSet(xmlName)) {
    SetSequenceSet(known);
  } else {
    const VSmartPtr<VisXmlSequenceSetFile_cl> list = VisXmlSequenceSetManager_cl::GlobalManager().LoadSequenceSetFile(xmlName);
    if (!list) return 0;
    VSmartPtr<VisAnimSequenceSet_cl> set = sets.CreateSequenceSet(xmlName);
    std::vector<VisAnimSequence_cl*> seqs;
    // A list without entries gives an empty set and the set-up goes on; a listed
    // sequence that does not load fails it.
    if (!list->RetriveAnimSequenceList(set, seqs) && list->GetCount() > 0) {
      // Nothing half-built stays registered under that name.
      sets.RemoveSequenceSet(set);
      return 0;
    }
    // The count is set first so that each index filled by the loop exists.
    set->SetSequenceCount((int)seqs.size());
    for (size_t i = 0; i < seqs.size(); ++i) set->SetSequence((int)i, seqs[i]);
    set->UpdateMemoryFootprint();
    SetSequenceSet(set);
  }
  // Entities can share a mesh, so the set is added only when the mesh does not contain it yet.
  if (m_spSequenceSet && !mesh->ContainsSequenceSet(m_spSequenceSet)) mesh->AddSequenceSet(m_spSequenceSet);
  // The config and its final result must exist before the state machine is wired up, because the
  // last step connects the machine's mixer to that result.
  if (!SetupAnim(entity)) return 0;

  // The table is loaded before the old state machine is released, so when it cannot be loaded the
  // previous machine stays attached.
  const VSmartPtr<VTransitionTable> table = VTransitionManager::GlobalManager().LoadTransitionTable(mesh, transitionFile);
  if (!table) return 0;
  // The old machine leaves its entity before the new one is added; otherwise two would be attached
  // and both could send it events.
  ReleaseStateMachine();
  m_spStateMachine = new VTransitionStateMachine();
  m_spStateMachine->Init(entity, table, false);
  entity->AddComponent(m_spStateMachine);
  // The table is taken back from the machine, so the member refers to the one the machine really
  // uses.
  SetTransitionTable(m_spStateMachine->GetTransitionTable());
  table->ModifyBlendInfoInGame();
  table->SetResourceFlag(0x200);
  // From here on the skeleton's pose comes from the transition mixer, so state changes in the
  // machine show on the entity.
  if (m_pFinalResult) m_pFinalResult->SetSkeletalAnimInput(m_spStateMachine->GetTransitionMixer());
  return 1;
}

// Puts the playback state back to its start: -1 stands for no look axis and no arm bone, and the
// two fresh marks are raised again. The animation list and the registered records are kept, so the
// entity can be set up again without reading them anew.
void VAnimationEntity_cl::InitValues() {
  m_iLookAxis = -1;
  m_fHeadAngle[0] = m_fHeadAngle[1] = m_fHeadAngle[2] = 0.0f;
  m_iHeadFresh = 1;
  m_iArmBone = -1;
  m_iArmFresh = 1;
  m_spSequenceSet = nullptr;
  m_spTransitionTable = nullptr;
  ReleaseStateMachine();
  m_spAnimConfig = nullptr;
  for (auto& c : m_spUpperControl) c = nullptr;
  m_spDamageControl = nullptr;
  for (auto& c : m_spPitchControl) c = nullptr;
  m_pLayerMixer = nullptr;
  m_pPitchMixer = m_pUpperMixer = nullptr;
  for (auto& k : m_spMixerKeep) k = nullptr;
  m_pFinalResult = nullptr;
}

// Drops everything SetupAnim and the layer controls hold, and the animation list with it. The
// plain pointers are nulled together with the smart pointers so that none is left to an object
// that may have just been freed. Calling it twice is harmless, as each step accepts an already
// empty member.
void VAnimationEntity_cl::ReleaseResource() {
  m_spSequenceSet = nullptr;
  m_spTransitionTable = nullptr;
  ReleaseStateMachine();
  m_pLayerMixer = nullptr;
  m_pPitchMixer = m_pUpperMixer = nullptr;
  for (auto& k : m_spMixerKeep) k = nullptr;
  m_pFinalResult = nullptr;
  m_spAnimConfig = nullptr;
  for (auto& c : m_spUpperControl) c = nullptr;
  m_spDamageControl = nullptr;
  for (auto& c : m_spPitchControl) c = nullptr;
  m_pCurrentControl = nullptr;
  m_BoneInfoKeyMap.clear();
  m_AnimationList.clear();
}

void VAnimationEntity_cl::ReleaseStateMachine() {
  if (!m_spStateMachine) return;
  // The local reference keeps the machine alive through the removal, while the member is emptied
  // first: a call back into this object during RemoveComponent then sees no machine, and a nested
  // release returns at once.
  VSmartPtr<VTransitionStateMachine> sm = m_spStateMachine;
  m_spStateMachine = nullptr;
  // Taken off its entity, the state machine stops sending it events; an entity
  // that was disposed has let go of its components and stopped listening already.
  if (VisTypedEngineObject_cl* owner = sm->GetOwner()) owner->RemoveComponent(sm);
}

void VAnimationEntity_cl::SetSequenceSet(VisAnimSequenceSet_cl* set) {
  if (set != m_spSequenceSet.GetPtr()) m_spSequenceSet = set;
}

void VAnimationEntity_cl::SetTransitionTable(VTransitionTable* table) {
  if (table != m_spTransitionTable.GetPtr()) m_spTransitionTable = table;
}

void VAnimationEntity_cl::SetAnimInfoMap(const AnimInfoMap& map) {
  // Inserting into a map while walking that same map must not happen, and there would be nothing
  // to add.
  if (&map == &m_AnimInfoMap) return;
  // The records are shared pointers, so both entities then use the same record, and a sequence
  // stored in it by one is seen by the other. The name maps are not filled here, and without a
  // name GetAnimSeq cannot load a missing sequence for the key.
  for (const auto& p : map) m_AnimInfoMap.insert(p);  // present keys are kept
}

// ---------------------------------------------------------------- registry

bool VAnimationEntity_cl::ReadAnimationXMLDatas(const char* file) {
  if (!file) return false;
  // A list the manager has already loaded is copied from memory; otherwise the file is parsed
  // directly below. Both ways replace the former list instead of adding to it.
  VisXmlSequenceSetFile_cl* res = VisXmlSequenceSetManager_cl::GlobalManager().GetResourceByName(file);
  if (res && res->IsLoaded()) {
    m_AnimationList.clear();
    std::vector<VisXmlSequenceSetFile_cl::VMatchofAnimPath_t*> list;
    res->GetPathList(list);
    for (auto* e : list)
      if (e) m_AnimationList.emplace_back(e->m_sAnimationName, e->m_sFileName);
    return true;
  }
  TiXmlDocument doc;
  // The old list is cleared only after the document has loaded, so a failed read leaves it as it
  // was.
  if (!VisAnimFileIO::LoadXml(file, doc)) return false;
  m_AnimationList.clear();
  if (const TiXmlElement* list = doc.RootElement()->FirstChildElement())
    for (const TiXmlElement* e = list->FirstChildElement("animation"); e; e = e->NextSiblingElement("animation")) {
      // The entries sit two levels down, under the root's first child element. "ani" becomes the
      // animation name and "name" the file name; a missing attribute is stored as an empty string.
      const char* ani = e->Attribute("ani");
      const char* name = e->Attribute("name");
      m_AnimationList.emplace_back(VString(ani ? ani : ""), VString(name ? name : ""));
    }
  return true;
}

uint32_t VAnimationEntity_cl::GetAnimIndex(short type, short number, int alternative) {
  // The normal key packs the parts in decimal: type 18, number 2 gives 18002, and the alternative
  // gives 18102. Numbers should stay below 100, or they run into the alternative's range.
  if (!m_byFirstDynamicLoading) return (uint32_t)(type * 1000 + number + (alternative ? 100 : 0));
  // During first dynamic loading the number and the alternative are ignored. These five types keep
  // a key of their own, such as 5000 for type 5, and the requested type is reset to -1.
  if (type == 1 || type == 5 || type == 9 || type == 10 || type == 11) {
    m_sRequestedType = -1;
    return (uint32_t)(type * 1000);
  }
  // Other types share key 1000, so the type that was asked for is remembered here: type 7 returns
  // 1000 and leaves 7 in m_sRequestedType.
  m_sRequestedType = type;
  return 1000;
}

int VAnimationEntity_cl::RegisterAnimationListXML(int alternative) {
  for (const auto& entry : m_AnimationList) {
    // Names that already have a key are passed over, so the method can be called again after the
    // list has grown.
    if (m_AnimInfoKeyMap.count(entry.first)) continue;
    // A key taken by another name moves the counter on, so the later entries
    // still get keys of their own (keys collapse while first dynamic loading is on).
    while (48 + m_iRegistrationCounter <= 0x7FFF) {
      // The counter serves as the type, starting at 48 and bounded by the largest short. The first
      // two names normally get keys 48000 and 49000, or 48100 and 49100 as alternatives.
      uint32_t key = GetAnimIndex((short)(48 + m_iRegistrationCounter), 0, alternative);
      if (!m_AnimInfoMap.count(key)) {
        // The record starts without a sequence; GetAnimSeq by key loads it when it is first asked
        // for.
        m_AnimInfoMap[key] = std::make_shared<tagANIM_INFO>();
        m_AnimInfoKeyMap[entry.first] = key;
        m_AnimInfoStringMap[key] = entry.first;
        ++m_iRegistrationCounter;
        break;
      }
      // In this mode each type from 48 up gives key 1000, so moving the counter on could not find
      // a free key.
      if (m_byFirstDynamicLoading) break;
      ++m_iRegistrationCounter;
    }
  }
  return 1;
}

int VAnimationEntity_cl::RegisterAnimInfo(short type, short number, const char* name, int alternative) {
  if (!m_spSequenceSet || !name) return 0;
  VisAnimSequence_cl* seq = m_spSequenceSet->GetSequence(name, VIS_MODELANIM_SKELETAL);
  // With missing sequences allowed, a record with a null sequence is registered, which GetAnimSeq
  // by key may fill later.
  if (!seq && !m_byAllowMissingSequence) return 0;
  uint32_t key = GetAnimIndex(type, number, alternative);
  auto it = m_AnimInfoMap.find(key);
  if (it == m_AnimInfoMap.end()) {
    auto info = std::make_shared<tagANIM_INFO>();
    info->SetSequence(seq);
    m_AnimInfoMap[key] = info;
    m_AnimInfoKeyMap[name] = key;
    m_AnimInfoStringMap[key] = name;
    return 1;
  }
  // A key in use keeps its record and only the sequence inside changes, so others who share the
  // record see the new sequence too.
  it->second->SetSequence(seq);
  CDebugLog::GetInstance()->ShowLog(0, "VAnimationEntity_cl : RegisterAnimInfo (%s) - reinsert", seq ? seq->GetName() : "");
  auto s = m_AnimInfoStringMap.find(key);
  // The key now answers to the new name. The entry of the former name is not removed, so both
  // names lead to this key.
  if (s == m_AnimInfoStringMap.end() || s->second != name) {
    m_AnimInfoKeyMap[name] = key;
    m_AnimInfoStringMap[key] = name;
  }
  return 1;
}

uint32_t VAnimationEntity_cl::GetAnimIndex(const VString& name) const {
  auto it = m_AnimInfoKeyMap.find(name);
  return it == m_AnimInfoKeyMap.end() ? INVALID_KEY : it->second;
}

// Converts UTF-16 to UTF-8, the form in which the names are looked up, and then searches by name.
// Null gives INVALID_KEY.
uint32_t VAnimationEntity_cl::GetAnimIndex(const char16_t* name) const {
  if (!name) return INVALID_KEY;
  std::string utf8;
  for (const char16_t* p = name; *p; ++p) {
    uint32_t c = *p;
    // A high and a low surrogate join into one code point: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. Reading p[1] stays in bounds because *p is not the terminator. A surrogate
    // without its partner is encoded alone as three bytes.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    // The size of the code point picks one to four bytes; U+00E9, for example, takes two and
    // becomes C3 A9.
    if (c < 0x80) utf8 += (char)c;
    else if (c < 0x800) { utf8 += (char)(0xC0 | (c >> 6)); utf8 += (char)(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { utf8 += (char)(0xE0 | (c >> 12)); utf8 += (char)(0x80 | ((c >> 6) & 0x3F)); utf8 += (char)(0x80 | (c & 0x3F)); }
    else { utf8 += (char)(0xF0 | (c >> 18)); utf8 += (char)(0x80 | ((c >> 12) & 0x3F)); utf8 += (char)(0x80 | ((c >> 6) & 0x3F)); utf8 += (char)(0x80 | (c & 0x3F)); }
  }
  return GetAnimIndex(VString(utf8));
}

// The returned text belongs to the map's entry and is valid only while that entry is unchanged;
// GetAnimSeq therefore copies it before anything that can call out.
const char* VAnimationEntity_cl::GetAnimName(uint32_t key) const {
  auto it = m_AnimInfoStringMap.find(key);
  return it == m_AnimInfoStringMap.end() ? nullptr : it->second.AsChar();
}

VisAnimSequence_cl* VAnimationEntity_cl::GetAnimSeq(uint32_t key) {
  auto it = m_AnimInfoMap.find(key);
  if (it == m_AnimInfoMap.end()) return nullptr;
  if (VisAnimSequence_cl* seq = it->second->GetSequence()) return seq;
  // Loaded on demand: a load that fails warns (a call out) and the host may take the
  // records or the set away meanwhile. The record, the name and the set are held.
  const std::shared_ptr<tagANIM_INFO> info = it->second;
  const char* named = GetAnimName(key);
  const VSmartPtr<VisAnimSequenceSet_cl> set = m_spSequenceSet;
  if (!named || !set) return nullptr;
  const VString name = named;
  // The set is asked first, so a sequence it already holds is not loaded from file a second time.
  VisAnimSequence_cl* seq = set->GetSequence(name);
  if (!seq) {
    VString unused;
    seq = LoadSequence(name, unused, true);
  }
  // A failed load stores null, which means the next request for this key tries again.
  info->SetSequence(seq);
  // Records or a set taken away meanwhile answer nothing: what is answered is the
  // character's own.
  it = m_AnimInfoMap.find(key);
  if (it == m_AnimInfoMap.end() || it->second != info || m_spSequenceSet.GetPtr() != set.GetPtr()) return nullptr;
  return info->GetSequence();
}

// Unlike the lookup by key, this one does not load: a record whose sequence is not there yet gives
// null. Building the key can also change m_sRequestedType during first dynamic loading.
VisAnimSequence_cl* VAnimationEntity_cl::GetAnimSeq(short type, short number, int alternative) {
  auto it = m_AnimInfoMap.find(GetAnimIndex(type, number, alternative));
  return it == m_AnimInfoMap.end() ? nullptr : it->second->GetSequence();
}

VisAnimSequence_cl* VAnimationEntity_cl::GetAnimSeq(const VString& name) const {
  // An unknown name gives INVALID_KEY, which is turned into null even if a record should exist
  // under that value.
  uint32_t key = GetAnimIndex(name);
  auto it = m_AnimInfoMap.find(key);
  return key == INVALID_KEY || it == m_AnimInfoMap.end() ? nullptr : it->second->GetSequence();
}

// The first entry with the name wins. The pointer refers to text inside the list, so reading
// another list ends its validity.
const char* VAnimationEntity_cl::GetAnimFileName(const char* name) const {
  if (!m_spSequenceSet || !name) return nullptr;
  for (const auto& e : m_AnimationList)
    if (e.first == name) return e.second.AsChar();
  return nullptr;
}

VisAnimSequence_cl* VAnimationEntity_cl::LoadSequence(const char* name, VString&, bool) {
  if (!m_spSequenceSet || !name) return nullptr;
  // A file that does not load warns (a call out): the host may change the list, the set or
  // the name's record meanwhile. The set and the name are held, and the list is walked by
  // index, each entry read afresh.
  const VSmartPtr<VisAnimSequenceSet_cl> set = m_spSequenceSet;
  const VString wanted = name;
  for (size_t i = 0; i < m_AnimationList.size(); ++i) {
    if (m_AnimationList[i].first != wanted) continue;
    // The load copies the file name before it can warn; the entry is not read after it.
    VisAnimSequence_cl* seq = set->GetOnlySequenceData(m_AnimationList[i].second);
    // A name may be listed more than once; when one file does not load, the next entry of that
    // name is tried.
    if (!seq) continue;
    set->AddSequence(seq);  // the set becomes the owner
    set->UpdateMemoryFootprint();
    return seq;
  }
  return nullptr;
}

bool VAnimationEntity_cl::LoadSequence(const char* name) {
  VString unused;
  return LoadSequence(name, unused, true) != nullptr;
}

int VAnimationEntity_cl::IsFixedLoopAnim(uint32_t key) {
  unsigned motion = AnimKeyToMotion(key);
  if (motion == 1 || motion == 3 || motion == 4 || motion == 5 || motion == 10) return 1;
  // The remainder drops the hundreds, so an alternative counts like its base animation: 18002 and
  // 18102 both leave 2.
  if (motion >= 18 && motion <= 21 && (key % 100 == 2 || key % 100 == 6)) return 1;
  return 0;
}

int VAnimationEntity_cl::GetEndOfAnimationType(const VString& name) const {
  // 1 is the default answer, given for an empty name, for a missing machine or table, and for a
  // sequence without a definition.
  if (name.IsEmpty() || !m_spStateMachine || !m_spStateMachine->GetTransitionTable()) return 1;
  VSequenceDef* def = m_spStateMachine->GetTransitionTable()->GetSequenceDef(name.AsChar());
  return def ? def->m_iEndOfAnimationType : 1;
}

// Returns two bits: 1 when the transition from this animation to "B_Stand" has blending type 2,
// and 2 when the one to "B_Run" has it. Both together give 3; an unknown animation gives 0.
int VAnimationEntity_cl::GetAnimBlendingType(const VString& name) const {
  if (name.IsEmpty() || !m_spStateMachine || !m_spStateMachine->GetTransitionTable()) return 0;
  const VTransitionSet* set = m_spStateMachine->GetTransitionTable()->GetTransitionSet(name.AsChar());
  if (!set) return 0;
  int bits = 0;
  const VTransitionDef* d = set->GetTransitionDef("B_Stand");
  if (d && d->m_iBlendingType == 2) bits |= 1;
  d = set->GetTransitionDef("B_Run");
  if (d && d->m_iBlendingType == 2) bits |= 2;
  return bits;
}

// ---------------------------------------------------------------- sequence control

void VAnimationEntity_cl::ChangeAnimation(VSmartPtr<VisBaseEntity_cl> entity, const char* name, int play) {
  if (!entity || !m_spStateMachine || !m_spSequenceSet || !name) return;
  VisSkeletalAnimControl_cl* active = m_spStateMachine->GetActiveControl();
  // If the requested sequence is already active, compared without regard to case, it is only
  // played again: no state change, no motion delta reset.
  if (active && active->GetAnimSequence() && vstricmp(active->GetAnimSequence()->GetName(), name) == 0) {
    active->Play(play != 0);
    return;
  }
  // Motion gathered under the old animation is discarded before the switch, so it is not applied
  // under the new one.
  entity->ResetMotionDelta();
  auto* seq = static_cast<VisSkeletalAnimSequence_cl*>(m_spSequenceSet->GetSequence(name, VIS_MODELANIM_SKELETAL));
  if (seq) {
    // A sequence the transition table does not know yet gets a definition before the machine is
    // asked to enter it.
    if (VTransitionTable* t = m_spStateMachine->GetTransitionTable())
      if (!t->GetSequenceDef(seq)) t->AddSequenceDef(seq);
    m_spStateMachine->SetState(seq);
    // The active control is read again because SetState may have put another one in place.
    VisSkeletalAnimControl_cl* now = m_spStateMachine->GetActiveControl();
    now->Play(play != 0);
    // The speed last given to SetAnimSpeed carries over to the control that now plays.
    if (now->GetSpeed() != m_fAnimSpeed) now->SetSpeed(m_fAnimSpeed);
  } else if (active) {
    // When the set has no such sequence, the running animation is rewound and frozen at its start.
    active->SetCurrentSequenceTime(0.0f);
    active->SetPause(true);
  }
}

// Picks the control a request applies to: the active upper-body control when one is wanted and
// present, otherwise the state machine's active control. An upper request without an upper layer
// thus reaches the whole body; the result is null when neither exists.
VisSkeletalAnimControl_cl* VAnimationEntity_cl::TargetControl(int upper) const {
  if (upper && m_iActiveUpperInput >= 0 && m_spUpperControl[m_iActiveUpperInput]) return m_spUpperControl[m_iActiveUpperInput];
  return m_spStateMachine ? m_spStateMachine->GetActiveControl() : nullptr;
}

void VAnimationEntity_cl::SetSequenceTime(float t) {
  if (m_spStateMachine && m_spStateMachine->GetActiveControl()) m_spStateMachine->GetActiveControl()->SetCurrentSequenceTime(t);
}

void VAnimationEntity_cl::SetCurrentSequenceTime(float time, int upper) {
  if (!m_spStateMachine) return;
  if (VisSkeletalAnimControl_cl* c = TargetControl(upper)) c->SetCurrentSequenceTime(time);
  // While pitch blending is active its controls get the same time, so that the blended poses stay
  // in step with the main animation.
  if (m_iPitchActive)
    for (auto& p : m_spPitchControl)
      if (p) p->SetCurrentSequenceTime(time);
}

void VAnimationEntity_cl::SetCurrentSequencePosition(float position, int upper) {
  if (!m_spStateMachine) return;
  if (VisSkeletalAnimControl_cl* c = TargetControl(upper)) c->SetCurrentSequencePosition(position);
  // Pitch controls follow here as well, but those without a sequence are skipped.
  if (m_iPitchActive)
    for (auto& p : m_spPitchControl)
      if (p && p->GetAnimSequence()) p->SetCurrentSequencePosition(position);
}

float VAnimationEntity_cl::GetCurrentSequenceTime() const {
  if (!m_spStateMachine || !m_spStateMachine->GetActiveControl()) return 0.0f;
  return m_spStateMachine->GetActiveControl()->GetCurrentSequenceTime();
}

// Replaces the flags of one chosen control, whereas AddSequenceFlags and RemoveSequenceFlags
// change single flags on all the main, upper and damage controls.
void VAnimationEntity_cl::SetCurrentSequenceFlags(int flags, int upper) {
  if (!m_spStateMachine) return;
  if (VisSkeletalAnimControl_cl* c = TargetControl(upper)) c->SetFlags(flags);
}

void VAnimationEntity_cl::AddSequenceFlags(int flags) {
  if (!m_spStateMachine) return;
  // The inactive control is included so that both sides of a running transition get the flags.
  // Entries may be null and are skipped.
  VisSkeletalAnimControl_cl* all[] = {m_spStateMachine->GetActiveControl(), m_spStateMachine->GetInactiveControl(), m_spUpperControl[0],
                                      m_spUpperControl[1], m_spDamageControl};
  for (auto* c : all)
    if (c) c->AddFlags(flags);
}

void VAnimationEntity_cl::RemoveSequenceFlags(int flags) {
  if (!m_spStateMachine) return;
  VisSkeletalAnimControl_cl* all[] = {m_spStateMachine->GetActiveControl(), m_spStateMachine->GetInactiveControl(), m_spUpperControl[0],
                                      m_spUpperControl[1], m_spDamageControl};
  for (auto* c : all)
    if (c) c->RemoveFlags(flags);
}

void VAnimationEntity_cl::SetAnimSpeed(float speed, int) {
  if (!m_spStateMachine) return;
  VisSkeletalAnimControl_cl* all[] = {m_spStateMachine->GetActiveControl(), m_spStateMachine->GetInactiveControl(), m_spUpperControl[0],
                                      m_spUpperControl[1], m_spDamageControl};
  for (auto* c : all)
    if (c) c->SetSpeed(speed);
  // Remembered for ChangeAnimation, which gives it to the next active control. Without a state
  // machine the method has already returned and the old speed stays.
  m_fAnimSpeed = speed;
}

void VAnimationEntity_cl::SetFrameSkip(float f) {
  if (m_spStateMachine && m_spStateMachine->GetActiveControl()) m_spStateMachine->GetActiveControl()->SetFrameSkip(f);
}

void VAnimationEntity_cl::AnimPause() {
  if (m_spStateMachine && m_spStateMachine->GetActiveControl()) m_spStateMachine->GetActiveControl()->SetPause(true);
}

// Resumes the active control after AnimPause; resetTime is handed on to its Play call.
void VAnimationEntity_cl::AnimPlay(bool resetTime) {
  if (m_spStateMachine && m_spStateMachine->GetActiveControl()) m_spStateMachine->GetActiveControl()->Play(resetTime);
}

void VAnimationEntity_cl::ResetTransitionBlending() {
  if (m_spStateMachine) m_spStateMachine->ResetTransitionBlending();
}

void VAnimationEntity_cl::RefreshAnimationMultiThread() {
  if (m_spAnimConfig) m_spAnimConfig->SetMultithreadedUpdateState(0);
}
