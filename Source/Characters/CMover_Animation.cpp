// The character's model and animation set-up: model, sequence set (an engine
// ".anim" file, or an animation list ".xml" whose sequences load one by one),
// skeletal config, transition state machine, animation keys.
#include <tinyxml.h>

#include <cstdio>
#include <cstring>

#include "Base/VOnExit.h"
#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

namespace {
// Resource flag the character puts on the sets and tables it uses.
constexpr unsigned int CHARACTER_RESOURCE_FLAG = 0x200;
// The status bit under which a model change destroys the old animation data.
constexpr uint32_t STATUS_RELOAD_ANIMATION = 0x2;

const char* const kAnimsetSuffix[] = {"_Lobby", "_District", "", "_Event"};
bool IsAnimsetType(int type) { return type >= 0 && type < (int)(sizeof(kAnimsetSuffix) / sizeof(kAnimsetSuffix[0])); }

// "<base><ending>" in a buffer of the engine's path size; false when it does not fit.
bool BuildFileName(char (&out)[CMover::MAX_FILE_NAME], const char* base, const char* ending) {
  int n = snprintf(out, sizeof(out), "%s%s", base, ending);
  return n >= 0 && n < (int)sizeof(out);
}
}  // namespace

// ---------------------------------------------------------------- SetMeshData

void CMover::SetMeshData(const char* modelBase, const char* animationBase, int mode) {
  if (!modelBase) return;
  // The set-up calls the host's overrides (SetupAnimInfo and kin, the sequence change).
  const CallOut callOut(this);
  // The names are checked first: a base that does not fit changes nothing.
  const char* base = animationBase ? animationBase : modelBase;
  char animFile[MAX_FILE_NAME], transitionFile[MAX_FILE_NAME];
  if (!BuildFileName(animFile, base, ".anim") || !BuildFileName(transitionFile, base, ".vTransition")) {
    CDebugLog::GetInstance()->ShowLog(0, "SetMeshData>> File name too long (%s)", base);
    return;
  }

  // The sequence to come back to.
  VString stateName;
  float stateTime = 0.0f;
  if (VTransitionStateMachine* sm = GetStateMachine()) {
    if (VisSkeletalAnimSequence_cl* state = sm->GetActiveState()) stateName = state->GetName();
    if (VisSkeletalAnimControl_cl* active = sm->GetActiveControl()) stateTime = active->GetCurrentSequenceTime();
  }

  VString modelFile = VString(modelBase) + ".model";
  // The model is held from its load on: the overrides below may purge the mesh manager,
  // which until SetMesh is its only other holder.
  const VSmartPtr<VDynamicMesh> mesh = VDynamicMesh::LoadDynamicMesh(modelFile);
  if (!mesh) return;

  if (Vision::Editor.IsInEditor() || GetType() == OBJECT_TYPE_PLAYER) {
    DestroyAnimInfoRecords();
    RemoveAnimInfo(m_dwObjectIndex);
    m_iRegistrationCounter = 1;
  } else if (IsStatus(STATUS_RELOAD_ANIMATION)) {
    DestroyAnimationData();
  }
  m_sModelPath = modelBase;
  m_sAnimationPath = animationBase;
  if (mesh.GetPtr() != GetMesh()) {
    if (GetMesh()) GetMesh()->ReleaseSequenceSets();
    SetMesh(mesh);
  }
  SetupAnimation(animFile, transitionFile, mode);
  if (m_bAnimationDataMissing) return;

  if (m_pEquip) m_pEquip->NotifyBoneChanged();
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) particles->NotifyBoneChanged();
  if (!stateName.IsEmpty()) {
    if (IsPlayingGesture() == 1) {
      const uint32_t key = GetAnimIndex(stateName);
      ChangeSequence((uint32_t)m_iAnimationIdx, key, 1, 0);
      m_iAnimationIdx = (int32_t)key;
    } else {
      ChangeSequence(stateName, 1);
    }
    if (VTransitionStateMachine* sm = GetStateMachine()) {
      VisSkeletalAnimControl_cl* active = sm->GetActiveControl();
      const float length = active && active->GetAnimSequence() ? active->GetAnimSequence()->GetLength() : 0.0f;
      if (stateTime > length) stateTime = length;
      m_pCurrentControl = active;
      VAnimationEntity_cl::SetSequenceTime(stateTime);
      if (m_pEquip) m_pEquip->SetSequenceTime(stateTime);
    }
  } else {
    m_iAnimationIdx = -1;
  }
  SetupOutlineColor();
  // A character not skinned on the processor is drawn with the fake HDR.
  if ((!VAnimationEntity_cl::m_spAnimConfig || VAnimationEntity_cl::m_spAnimConfig->GetSkinningMode() != 0) &&
      VQuenvarelSceneManager::Exists())
    VQuenvarelSceneManager::GetInstance()->AddFakeHDRMover(this);
}

void CMover::DestroyAnimInfoRecords() {
  // The records may be shared with other characters: each holder lets go of its own.
  m_AnimInfoMap.clear();
  m_AnimInfoKeyMap.clear();
  m_AnimInfoStringMap.clear();
}

// ---------------------------------------------------------------- SetupAnimation

void CMover::SetupAnimation(const char* animationFile, const char* transitionFile, int mode) {
  const CallOut callOut(this);
  // The model is held for the set-up: an override below (RemoveAnimInfo, through
  // DestroyAnimationData) may give the character another one, and a purge then frees it.
  const VSmartPtr<VDynamicMesh> mesh = GetMesh();
  if (!mesh || !mesh->GetSkeleton()) {
    CDebugLog::GetInstance()->ShowLog(0, "No mesh or skeleton!!! (%s)", GetName());
    return;
  }
  if (!animationFile) return;
  const VString xmlName = SequenceSetXmlName(animationFile);
  std::vector<VString> list;
  VisAnimSequenceSetManager_cl& sets = VisAnimSequenceSetManager_cl::GlobalManager();

  if (VisAnimSequenceSet_cl* held = GetSequenceSet()) {
    if (vstricmp(held->GetFilename(), xmlName) == 0 || vstricmp(held->GetFilename(), animationFile) == 0) {
      mesh->AddSequenceSet(held);
      if (GetType() == OBJECT_TYPE_PLAYER) ReadAnimationXMLDatas(held->GetFilename());
      LinkAnimationData(mesh, xmlName, transitionFile, mode, list);
      return;
    }
    DestroyAnimationData();
  }

  if (VisAnimFileIO::Exists(animationFile)) {
    VisAnimSequenceSet_cl* set = sets.LoadAnimSequenceSet(animationFile);
    SetSequenceSet(set);
    // A set without sequences leaves the character without animation; a set
    // with sequences gives it animation again.
    m_bAnimationDataMissing = set && set->GetSequenceCount() == 0;
    m_byAllowMissingSequence = 0;
  } else {
    if (VisAnimSequenceSet_cl* known = sets.FindSequenceSet(xmlName)) {
      // Another character of the model made it: this one still needs the list of names.
      SetSequenceSet(known);
      m_bAnimationDataMissing = !ReadAnimationXMLDatas(xmlName);
    } else if (ReadAnimationXMLDatas(xmlName)) {
      // Held: the loads below warn of a file that is missing (a call out).
      const VSmartPtr<VisAnimSequenceSet_cl> set = sets.CreateSequenceSet(xmlName);
      SetSequenceSet(set);
      m_bAnimationDataMissing = false;
      if (m_bLoadAllAnimXML && set) {
        TiXmlDocument doc;
        std::vector<VSmartPtr<VisAnimSequence_cl>> loaded;
        if (VisAnimFileIO::LoadXml(xmlName, doc) && doc.RootElement())
          if (const TiXmlElement* first = doc.RootElement()->FirstChildElement())
            for (const TiXmlElement* e = first->FirstChildElement("animation"); e; e = e->NextSiblingElement("animation")) {
              const char* file = e->Attribute("name");
              // The set becomes the owner when it lists the sequence (SetSequence below).
              if (VisAnimSequence_cl* seq = file ? set->GetOnlySequenceData(file, set) : nullptr) loaded.emplace_back(seq);
            }
        set->SetSequenceCount((int)loaded.size());
        for (size_t i = 0; i < loaded.size(); ++i) set->SetSequence((int)i, loaded[i]);
        set->UpdateMemoryFootprint();
      }
    } else {
      m_bAnimationDataMissing = true;
    }
    m_byAllowMissingSequence = 1;
  }

  if (m_bAnimationDataMissing) return;
  if (VisAnimSequenceSet_cl* set = GetSequenceSet()) {
    mesh->AddSequenceSet(set);
    set->AddResourceFlag(CHARACTER_RESOURCE_FLAG);
  }
  LinkAnimationData(mesh, animationFile, transitionFile, mode, list);
}

// ---------------------------------------------------------------- LinkAnimationData

void CMover::LinkAnimationData(VDynamicMesh* pMesh, const char* animationFile, const char* transitionFile, int mode,
                               std::vector<VString>&) {
  if (!GetSequenceSet() || !pMesh) return;
  const CallOut callOut(this);
  // The model and the transition table are held for the set-up: its log lines and the
  // state machine's attachment call out, and a purge there frees what nobody else holds.
  const VSmartPtr<VDynamicMesh> mesh = pMesh;
  // Skeletal config, skinning and the entity's config.
  SetupAnim(this);
  if (VAnimationEntity_cl::m_spAnimConfig && VisAnimConfig_cl::GetThreadManagerProcessorCount() > 0)
    if (VisVertexAnimResult_cl* vertex = VAnimationEntity_cl::m_spAnimConfig->GetVertexAnimResult()) vertex->ClearResult();

  VSmartPtr<VTransitionTable> table;
  if (transitionFile && *transitionFile) {
    table = VTransitionManager::GlobalManager().LoadTransitionTable(mesh, transitionFile);
    if (table) {
      SetTransitionTable(table);
      table->SetResourceFlag(CHARACTER_RESOURCE_FLAG);
    }
  }

  // A new state machine: the character listens to it, and it forwards the
  // events of its controls to the character.
  if (m_spStateMachine) {
    m_spStateMachine->RemoveEventListener(this);
    ReleaseStateMachine();
    m_pCurrentControl = nullptr;
  }
  m_spStateMachine = new VTransitionStateMachine();
  m_spStateMachine->Init(this, table, false);
  m_spStateMachine->AddEventListener(this);
  m_spStateMachine->SetEventForwarding(true);
  AddComponent(m_spStateMachine);
  if (table) table->ModifyBlendInfoInGame();
  SetTransitionTable(m_spStateMachine->GetTransitionTable());
  if (m_pFinalResult) m_pFinalResult->SetSkeletalAnimInput(m_spStateMachine->GetTransitionMixer());

  SetupAnimInput();
  if (!GetSequenceSet() || !GetTransitionTable()) {
    CDebugLog::GetInstance()->ShowLog(0, "SetupAnimation>> Missing anim data>> %s / %s", animationFile ? animationFile : "",
                                      transitionFile ? transitionFile : "");
    return;
  }

  {
    // Back as found however the set-up ends (an override that throws).
    const VPutBack firstDynamicLoading(m_byFirstDynamicLoading, 0);
    SetupAnimInfo();
    if (IsStatus(STATUS_RELOAD_ANIMATION) || Vision::Editor.IsInEditor() || GetType() != OBJECT_TYPE_MONSTER) {
      SetupExtraAnimInfo(0);
    } else {
      SetupExtraAnimInfo(mode);
      AddAnimInfo(m_dwObjectIndex, m_AnimInfoMap, m_AnimInfoKeyMap, GetSequenceSet(), GetTransitionTable());
    }
  }

  ActiveXMLAnimation();
  CheckAnimTurnData();
  RegisterAnimationListXML(0);
  SetupWinMotionClass();
  if (!m_byFirstDynamicLoading) m_sDownHitStatus = GetAnimSeq((short)18, (short)2, 1) ? 7 : 2;
}

// SetupAnimInput: CMover_Bones.cpp.

// ---------------------------------------------------------------- keys

void CMover::SetupExtraAnimInfo(int fromTriggerFile) {
  // SetupWinMotionClass is the host's override (a call out): it may change the character's
  // set-up. The action data and the sequence set walked are held; once the character
  // plays another set (or lost the one walked), the walk stops.
  const CallOut callOut(this);
  // First the animations of the action data, when asked for and loaded.
  auto* triggers = fromTriggerFile ? GetComponentOfType<AnimationTriggerDetectorComponent>() : nullptr;
  if (const VSmartPtr<VActionData> data = triggers ? triggers->GetActionDataResource() : nullptr) {
    VisAnimSequenceSet_cl* const walked = GetSequenceSet();
    for (int a = 0; a < data->GetAnimationCount(); ++a) {
      const VString name = data->GetAnimation(a)->m_sAnimationName;
      if (name.StartsWith("B_Win")) {
        SetupWinMotionClass((short)(48 + m_iRegistrationCounter), name);
        if (GetSequenceSet() != walked) return;
        ++m_iRegistrationCounter;
      } else if (name != "AnimationOfAll" && name != "Destruction" && GetAnimIndex(name) == INVALID_KEY) {
        const short type = (short)(48 + m_iRegistrationCounter);
        RegisterAnimInfo(type, 0, name, 1);
        RegisterAnimInfo(type, 0, name, 0);
        ++m_iRegistrationCounter;
      }
    }
    if (m_iRegistrationCounter > 1) return;
  }
  if (m_byAllowMissingSequence) return;  // the list's animations are keyed when they are listed
  const VSmartPtr<VisAnimSequenceSet_cl> set = GetSequenceSet();
  if (!set) return;
  for (int i = 0; i < set->GetSequenceCount() && GetSequenceSet() == set.GetPtr(); ++i) {
    VisAnimSequence_cl* seq = set->GetSequence(i);
    if (!seq || seq->GetType() != VIS_MODELANIM_SKELETAL) continue;
    const VString name = seq->GetName();  // a copy: registration may replace sequences
    if (strstr(name, "B_Win")) {
      SetupWinMotionClass((short)(48 + m_iRegistrationCounter), name);
      if (GetSequenceSet() != set.GetPtr()) return;  // a set-up made meanwhile counts on its own
      ++m_iRegistrationCounter;
    }
    if (GetAnimIndex(name) != INVALID_KEY) continue;
    const short type = (short)(48 + m_iRegistrationCounter);
    RegisterAnimInfo(type, 0, name, 1);
    RegisterAnimInfo(type, 0, name, 0);
    ++m_iRegistrationCounter;
  }
}

void CMover::ActiveXMLAnimation() {
  // A sequence that does not load warns (a call out): the set is held, the keys are walked
  // by name (after each, the walk goes on with the next name in the map as it stands then)
  // and each record is looked up again after its load; once the character plays another
  // set, the walk stops.
  const VSmartPtr<VisAnimSequenceSet_cl> set = GetSequenceSet();
  if (!m_byAllowMissingSequence || !set) return;
  std::vector<VSmartPtr<VisAnimSequence_cl>> collected;
  for (auto named = m_AnimInfoKeyMap.begin(); named != m_AnimInfoKeyMap.end();) {
    const VString name = named->first;
    const uint32_t key = named->second;
    auto next = [&] { return m_AnimInfoKeyMap.upper_bound(name); };
    auto it = m_AnimInfoMap.find(key);
    const char* listed = GetAnimFileName(name);
    if (it == m_AnimInfoMap.end() || !it->second || it->second->GetSequence() || !listed || !*listed) {
      named = next();
      continue;
    }
    // A sequence the set holds already (another character of the model loaded it) is used as it is.
    VisAnimSequence_cl* seq = set->GetSequence(name);
    if (!seq) {
      // The load copies the name before it can warn; the list's entry is not read after.
      seq = set->GetOnlySequenceData(listed, set);
      if (seq) collected.emplace_back(seq);
      if (GetSequenceSet() != set.GetPtr()) break;
      it = seq ? m_AnimInfoMap.find(key) : m_AnimInfoMap.end();
      if (it == m_AnimInfoMap.end() || !it->second || it->second->GetSequence()) {
        named = next();
        continue;
      }
    }
    it->second->SetSequence(seq);
    named = next();
  }
  if (collected.empty()) return;
  for (auto& seq : collected) set->AddSequence(seq);
  set->UpdateMemoryFootprint();
}

int CMover::RegisterItemAnimInfo(unsigned char slot, VisSkeletalAnimSequence_cl* sequence) {
  if (!sequence || slot >= tagANIM_INFO::SLOT_COUNT) return 0;
  const CallOut callOut(this);
  const uint32_t key = GetAnimIndex(VString(sequence->GetName()));
  auto it = key == INVALID_KEY ? m_AnimInfoMap.end() : m_AnimInfoMap.find(key);
  if (it == m_AnimInfoMap.end() || !it->second) return 0;
  it->second->m_spData[slot] = sequence;
  SetAnimSeq(m_dwObjectIndex, key, slot, sequence);
  return 1;
}

void CMover::ClearAnimInfo(unsigned char slot) {
  if (slot >= tagANIM_INFO::SLOT_COUNT) return;
  for (auto& info : m_AnimInfoMap)
    if (info.second) info.second->m_spData[slot] = nullptr;
}

// ---------------------------------------------------------------- DestroyAnimationData

void CMover::DestroyAnimationData() {
  const CallOut callOut(this);
  // The config leaves the entity too: nothing of this set-up animates any more.
  if (VAnimationEntity_cl::m_spAnimConfig && GetAnimConfig() == VAnimationEntity_cl::m_spAnimConfig.GetPtr()) SetAnimConfig(nullptr);
  VAnimationEntity_cl::m_spAnimConfig = nullptr;
  for (auto& c : m_spUpperControl) c = nullptr;
  m_spDamageControl = nullptr;
  for (auto& c : m_spPitchControl) c = nullptr;
  for (auto& info : m_AnimInfoMap) info.second.reset();
  if (m_spStateMachine) {
    m_spStateMachine->RemoveEventListener(this);
    ReleaseStateMachine();
  }
  m_spTransitionTable = nullptr;
  m_AnimationList.clear();
  m_BoneInfoKeyMap.clear();
  DestroyAnimInfoRecords();
  RemoveAnimInfo(m_dwObjectIndex);
  if (m_pEquip) m_pEquip->ReleasePartsAnimationData();
  if (GetMesh()) GetMesh()->ReleaseSequenceSets();
  m_spSequenceSet = nullptr;
  m_pLayerMixer = nullptr;
  m_pPitchMixer = m_pUpperMixer = nullptr;
  for (auto& k : m_spMixerKeep) k = nullptr;
  m_pFinalResult = nullptr;
  m_iRegistrationCounter = 1;
  m_pCurrentControl = nullptr;
}

// ---------------------------------------------------------------- small operations

VString CMover::ConvertAnimsetName(const char* name, eANIMSET_TYPE from, eANIMSET_TYPE to) {
  VString result(name);
  if (to == ANIMSET_NONE) {
    if (IsAnimsetType(from)) result += kAnimsetSuffix[from];
    return result;
  }
  if (!IsAnimsetType(from) || !IsAnimsetType(to)) return result;
  if (from == ANIMSET_DEFAULT) {
    result += kAnimsetSuffix[to];
    return result;
  }
  result.ReplaceAll(kAnimsetSuffix[from], kAnimsetSuffix[to]);
  return result;
}

void CMover::GetPostProcessAnimationList(const char*, std::vector<VString>& out) const {
  for (const auto& entry : GetAnimationList())
    if (!strstr(entry.first, "Stand")) out.push_back(entry.first);
}

int CMover::GetSkinningMode() const { return VAnimationEntity_cl::m_spAnimConfig ? (int)VAnimationEntity_cl::m_spAnimConfig->GetSkinningMode() : 0; }

void CMover::RefreshAnimationMultiThread() {
  VAnimationEntity_cl::RefreshAnimationMultiThread();
  if (m_pEquip) m_pEquip->RefreshAnimationMultiThread();
}

void CMover::ReleasePartsAnimationData() {
  if (m_pEquip) m_pEquip->ReleasePartsAnimationData();
}

// The action data of the character's animation-trigger component; a character without one has none.
const VAnimationInfo* CMover::GetActionDesc(const char* name) const {
  auto* triggers = GetComponentOfType<AnimationTriggerDetectorComponent>();
  return triggers ? triggers->GetSequenceOnActiveAnimationTriggerFile(name) : nullptr;
}
