/*
 * Sets up a player character, plays its animations and acts on the timed records queued with them,
 * reporting to the timeline as it goes. InitFunction attaches the components and the mesh and
 * decides whether Play may work at all. Play changes the sequence and lists the queue;
 * ThinkFunction then drains that queue through ProcessActions, which starts sounds or calls Play
 * again for the stand. The same think step drops finished sounds and runs the buffs and the
 * slow-motion countdown. Action data is also read directly, to print attack judgements and to
 * place an attack area in the world.
 */
#include "HostPlayer.h"

#include "HostChain.h"
#include "HostProjectiles.h"

#include <cstring>

#include "Characters/tagATTACK_AREA.h"
#include "Components/AnimationTriggerDetector/AnimationSamplingDataFile.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "HostTimeline.h"
#include "Sound/VFmodManager.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(HostPlayer, CMover, &Vision::GetEngineModule())

namespace {
// The action records the sample's rules act on.
enum {
  // Compared with a record's m_byKind. In ProcessActions just the sound and blend-to-stand kinds
  // lead to an action; the others serve the descriptions and, for judgements, the scope view.
  ACTION_ATTACK_JUDGMENT = 1,
  ACTION_CAMERA_SHAKE = 2,
  ACTION_SOUND = 7,
  ACTION_TRAJECTORY_START = 12,
  ACTION_TRAJECTORY_END = 13,
  ACTION_BLEND_TO_STAND = 14,
  ACTION_SUMMON = 26
};

// Packed fields of a record, read by value.
const ActionTrigger* TriggerOf(const tagACTION_BUFFER& r) { return r.m_pTrigger; }
float TimeOf(const tagACTION_BUFFER& r) { return r.m_fTime; }
}  // namespace

HostPlayer::HostPlayer() {
  SetType(OBJECT_TYPE_PLAYER);
  char name[] = "Player";
  InitialObjectInfo(1, 1001, name);
}

void HostPlayer::InitFunction() {
  CMover::InitFunction();
  // The player's action data and sound events come through its animation-trigger component.
  auto* triggers = new AnimationTriggerDetectorComponent(MODEL_BASE);
  AddComponent(triggers);
  HostTimeline::Event("player takes its action data %s: %d attack judgements numbered", triggers->GetTriggerFile(),
                      triggers->GetAttackEventCount());
  std::vector<uint32_t> summons;
  if (AnimationTriggerDetectorComponent::GetPreloadSummonMobList(summons))
    for (uint32_t id : summons) HostTimeline::Event("player's summons need monster %u preloaded", id);
  // Its animations' visual effects come through its particle component.
  auto* particles = new VCharacterParticleComponent(PARTICLE_EVENTS);
  AddComponent(particles);
  // Both components are attached before the mesh is set, and the particle component's PostInit
  // follows it; keep this order.
  SetMeshData(MODEL_BASE, nullptr, 0);
  particles->PostInit();
  // Needs both a state machine and complete animation data. While this is false, Play returns
  // before it touches the sequence.
  m_bSetUp = GetStateMachine() != nullptr && !IsAnimationDataMissing();
  HostTimeline::Event("player set up with SetMeshData(%s) (%s, %s skinning, %d animation keys)", MODEL_BASE, m_bSetUp ? "ok" : "failed",
                      UsesHardwareSkinning() ? "hardware" : "software", (int)GetAnimInfoKeyMap().size());
}

void HostPlayer::SetupAnimInfo() { RegisterAnimInfo(5, 0, "B_Stand", 1); }

// The line prints the last number plus one and the return increments to that same number, so the
// first effect is reported and returned as 1. No effect is created here; the caller just gets a
// number to hand to RemoveLinkEffect.
unsigned int HostPlayer::CreateLinkEffect(char* effect, char* bone, int follow, int kind, float scale, float offsetZ, hkvVec3 offset) {
  HostTimeline::Event("player: link effect %u, %s on %s (%d, %d, %.2f, %.2f, offset %.0f %.0f %.0f)", m_iLastLinkEffect + 1,
                      effect ? effect : "", bone ? bone : "", follow, kind, scale, offsetZ, offset.x, offset.y, offset.z);
  return ++m_iLastLinkEffect;
}

void HostPlayer::RemoveLinkEffect(unsigned int id) { HostTimeline::Event("player: link effect %u removed", id); }

// The judgements come straight from the action data, so they can be printed before the change; the
// queue is listed after ChangeSequence because the change is what fills it. ProcessActions also
// calls this, so it can run in the middle of a queue being drained.
void HostPlayer::Play(const char* name) {
  if (!m_bSetUp) return;
  HostTimeline::Event("player plays %s", name);
  ShowAttackJudgments(name);
  ChangeSequence(name, 1);
  // Compares positions in the animation list, not the strings. A_Attack01 alone counts as an
  // attack, so the later blend into B_Stand clears the flag again.
  m_bAttacking = GetAnimIndex(VString(name)) == GetAnimIndex(VString("A_Attack01"));
  auto* triggers = GetComponentOfType<AnimationTriggerDetectorComponent>();
  // The queue in time order, as the library wrote it.
  for (int i = 0; i < GetActionBuffer().GetCount(); ++i) {
    const tagACTION_BUFFER& r = *GetActionBuffer().GetAt(i);
    HostTimeline::Event("  queued action %d at %.2f s of %s: %s", (int)r.m_byKind, TimeOf(r), name, DescribeRecord(r).c_str());
    // The game's debug view: the volume of each judgement the attack will test.
    if (m_bShowScopes && triggers && r.m_byKind == ACTION_ATTACK_JUDGMENT && TriggerOf(r))
      triggers->BuildScopeObject(const_cast<ActionTrigger*>(TriggerOf(r)), 0, false, 0.0f);
  }
}

// Reading is by a local cursor that starts at 0, so a record can be described when queued and
// again when due without being used up. The values must be read in the order they were written,
// since each read moves the cursor on.
std::string HostPlayer::DescribeRecord(const tagACTION_BUFFER& r) {
  const ActionTrigger* t = TriggerOf(r);
  const char* name = t ? t->m_sName.AsChar() : "";
  int cursor = 0;
  switch (r.m_byKind) {
    case ACTION_ATTACK_JUDGMENT: {
      // Stays 0 in the text if the record holds no number. The group is added only when positive:
      // number 3, name Slash and group 2 give "attack judgement 3 'Slash' (drawn from group 2)".
      int16_t number = 0;
      r.GetValue(cursor, number);
      auto* j = dynamic_cast<const AttackJudgmentTrigger*>(t);
      return VString::Formatted("attack judgement %d '%s'%s", number, name,
                                j && j->m_sGroup > 0 ? VString::Formatted(" (drawn from group %d)", j->m_sGroup).AsChar() : "")
          .str();
    }
    case ACTION_CAMERA_SHAKE: return VString::Formatted("camera shake '%s'", name).str();
    case ACTION_SOUND: {
      // Sound records come in two forms. One points to a trigger and is described by its name; the
      // other has no trigger and carries an integer, the project, the event and the bone. The
      // integer is not shown but must be read to reach the strings.
      if (t) return VString::Formatted("sound trigger '%s'", name).str();
      int32_t zero = 0;
      VString project, event, bone;
      r.GetValue(cursor, zero);
      r.GetString(cursor, project);
      r.GetString(cursor, event);
      r.GetString(cursor, bone);
      return VString::Formatted("sound event %s of %s%s%s", event.AsChar(), project.AsChar(), bone.IsEmpty() ? "" : " at ", bone.AsChar()).str();
    }
    case ACTION_TRAJECTORY_START: return VString::Formatted("trajectory '%s' starts", name).str();
    case ACTION_TRAJECTORY_END: return VString::Formatted("trajectory '%s' ends", name).str();
    case ACTION_BLEND_TO_STAND: return "blend into the stand";
    case ACTION_SUMMON: {
      auto* summon = dynamic_cast<const SummonMonsterTrigger*>(t);
      return VString::Formatted("summon of monster %u", summon ? summon->m_dwMonsterID : 0u).str();
    }
    // Kinds without a case are named through their trigger; without a trigger the description is
    // empty.
    default: return t ? VString::Formatted("%s '%s'", ActionTrigger::GetKindName(t->m_byKind), name).str() : "";
  }
}

// Expects the form without a trigger and reads it in the same order as DescribeRecord, leaving the
// bone unread because the sound starts at the player's position. A record that ends early is
// dropped without a report.
void HostPlayer::PlaySoundRecord(const tagACTION_BUFFER& r) {
  int cursor = 0;
  int32_t zero = 0;
  VString project, event;
  if (!r.GetValue(cursor, zero) || !r.GetString(cursor, project) || !r.GetString(cursor, event)) return;
  // A record may leave its project empty; the character's own sound project then stands in.
  if (project.IsEmpty()) project = GetSoundProjectName();
  VFmodEvent* e = VFmodManager::GlobalManager().CreateEvent(project, event);
  if (!e) {
    HostTimeline::Event("player sound event %s is not in %s", event.AsChar(), project.AsChar());
    return;
  }
  e->SetName(GetName());
  e->SetPosition(GetPosition());
  e->Start();
  // Kept so that ReportEndedSounds can ask each frame whether the event is still playing.
  m_Sounds.emplace_back(e);
  HostTimeline::Event("player sound event %s of %s starts (%.2f s long)", e->GetEventName(), project.AsChar(), e->GetLength());
}

void HostPlayer::ReportEndedSounds() {
  // The index moves on only past a sound that is still playing. After an erase the next sound
  // slides into the same place and must be looked at there.
  for (size_t i = 0; i < m_Sounds.size();) {
    if (m_Sounds[i]->IsPlaying()) {
      ++i;
      continue;
    }
    HostTimeline::Event("player sound event %s ended", m_Sounds[i]->GetEventName());
    m_Sounds.erase(m_Sounds.begin() + (long)i);
  }
}

void HostPlayer::SetSamplingData(AnimationSamplingDataFile* file) {
  if (!file) return;
  // The first track may be empty, so its first position is read only when there is one.
  const hkvVec3 first = file->m_FirstTrackPositions.empty() ? hkvVec3() : file->m_FirstTrackPositions[0];
  HostTimeline::Event("player takes the samples of %s: %d and %d, the blade from (%.0f, %.0f, %.0f)", file->m_sName.AsChar(),
                      (int)file->m_FirstTrackPositions.size(), (int)file->m_SecondTrackPositions.size(), first.x, first.y, first.z);
}

// Null if the manager, the resource or the animation is not found; callers loop only over a
// non-null result, so a missing file simply means no judgements.
VAnimationInfo* HostPlayer::FindActionData(const char* animation) {
  // The engine's outside manager serves the player's action data; the game reads its judgements.
  VActionResourceManager* actions = VActionResourceManager::GetResourceManagerByName(VActionResourceManager::MANAGER_NAME);
  VActionData* data = actions ? actions->LoadResource(ACTION_DATA) : nullptr;
  return data ? data->FindAnimation(animation) : nullptr;
}

void HostPlayer::ShowAttackJudgments(const char* name) {
  VAnimationInfo* info = FindActionData(name);
  for (int i = 0; info && i < info->GetTriggerCount(); ++i) {
    auto* j = dynamic_cast<AttackJudgmentTrigger*>(info->GetTrigger(i));
    if (!j) continue;
    // The three sizes depend on the shape: a box prints width, depth and height, a sector prints
    // radius, angle and height.
    HostTimeline::Event("player action data %s: attack judgement '%s' at %.2f s, %s %.0f x %.0f x %.0f at (%.0f, %.0f, %.0f)", name,
                        j->m_sName.AsChar(), j->m_fStartTime, j->m_sShape ? "box" : "sector", j->m_sShape ? j->m_fWidth : j->m_fRadius,
                        j->m_sShape ? j->m_fDepth : j->m_fAngle, j->m_fHeight, j->m_vOffset.x, j->m_vOffset.y, j->m_vOffset.z);
  }
}

// Stops at the first judgement in trigger order. When there is none, area and name are left as the
// caller passed them, so check the result before using either.
bool HostPlayer::GetAttackArea(const char* animation, tagATTACK_AREA& area, VString& name) {
  VAnimationInfo* info = FindActionData(animation);
  for (int i = 0; info && i < info->GetTriggerCount(); ++i) {
    auto* j = dynamic_cast<AttackJudgmentTrigger*>(info->GetTrigger(i));
    if (!j) continue;
    // The judgement's offset and facing turn with the player (yaw 0 faces -y).
    hkvMat3 facing;
    facing.setFromEulerAngles(0.0f, 0.0f, GetOrientationYaw());
    // With yaw 0, a player at (10, 20, 0) and an offset of (0, -100, 0) give a centre of (10, -80,
    // 0), in front of the player.
    const hkvVec3 centre = GetPosition() + facing * j->m_vOffset;
    const hkvVec3 forward = facing * hkvVec3(0.0f, -1.0f, 0.0f);
    area = tagATTACK_AREA();
    // Box and sector fields are both filled below whatever the shape; byShape says which set
    // applies.
    area.byShape = j->m_sShape ? ATTACK_AREA_BOX : ATTACK_AREA_SECTOR;
    area.fCenterX = centre.x;
    area.fCenterY = centre.y;
    area.fCenterZ = centre.z;
    area.fDirX = forward.x;
    area.fDirY = forward.y;
    area.fBoxYaw = GetOrientationYaw();
    area.fInnerRadius = j->m_fInnerRadius;
    area.fOuterRadius = j->m_fRadius;
    // The data holds the full opening angle and the area wants half of it to each side: 90 becomes
    // 45.
    area.fHalfAngle = j->m_fAngle * 0.5f;
    area.fBottomZ = centre.z;
    // The volume stands on the offset point instead of being centred on it: a centre at z 50 with
    // height 200 spans 50 to 250.
    area.fTopZ = centre.z + j->m_fHeight;
    area.fBoxWidth = j->m_fWidth;
    area.fBoxDepth = j->m_fDepth;
    name = j->m_sName;
    return true;
  }
  return false;
}

void HostPlayer::ThinkFunction() {
  CMover::ThinkFunction();
  const float dt = Vision::GetTimer()->GetTimeDifference();
  ReportEndedSounds();
  ProcessActions();
  ProcessBuffStatus(dt);
  if (GetSlowTime() > 0.0f) {
    // Counted down by the frame time. With 0.05 s and frames of 0.03 s, the first frame leaves
    // 0.02 s at the slow speed and the second falls below zero, which restores the normal speed.
    const float left = GetSlowTime() - dt;
    if (left > 0.0f) {
      SetSlowTime(left, GetSlowSpeed());
    } else {
      SetSlowTime(0.0f, GetNormalAnimSpeed());
      HostTimeline::Event("player slow motion ends, speed %.2f", GetNormalAnimSpeed());
    }
  }
}

void HostPlayer::ProcessActions() {
  CActionBuffer& queue = GetActionBuffer();
  while (queue.GetCount() > 0) {
    const tagACTION_BUFFER* next = queue.GetAt(0);
    // Copied before the pop, because next points into the queue and its head is about to be
    // removed.
    const float due = next->m_fTime;
    // The queue is in time order, so the first record not yet due ends the work for this frame. At
    // 0.42 s a record for 0.40 s is taken and one for 0.60 s waits.
    if (due > GetCurrentSequenceTime()) return;
    tagACTION_BUFFER r;
    queue.PopFront(&r);
    const int kind = r.m_byKind;
    HostTimeline::Event("player action %d due at %.2f s (animation at %.2f s): %s", kind, due, GetCurrentSequenceTime(),
                        DescribeRecord(r).c_str());
    // A sound record with a trigger is reported but not played, as PlaySoundRecord reads the other
    // form.
    if (kind == ACTION_SOUND && !TriggerOf(r)) PlaySoundRecord(r);
    // Changes the sequence and the queue under this loop. That is why count, head and animation
    // time are fetched afresh each round, and why r is a copy.
    if (kind == ACTION_BLEND_TO_STAND) Play("B_Stand");
  }
}

void HostPlayer::StartSlowMotion(float duration, float speed) {
  SetSlowTime(duration, speed);
  HostTimeline::Event("player slow motion %.2f s at speed %.2f (normal speed %.2f)", duration, speed, GetNormalAnimSpeed());
}

// Does nothing when there is no free slot or the slot already holds a buff; an ID of 0 marks a
// slot as empty. The count raised here is lowered again in ClearBuffStatusBySlot.
void HostPlayer::GiveBuff(unsigned short id, float time) {
  const int slot = GetEmptyBuffSlot();
  tagBUFF_STATE* b = GetBuffStatus(slot);
  if (!b || b->m_wBuffID != 0) return;
  b->m_wBuffID = id;
  SetBuffTime((short)slot, time, 1);
  UpdateBuffCount(b->m_byCategory, 1);
  HostTimeline::Event("player gets buff %u in slot %d for %.2f s", id, slot, time);
}

void HostPlayer::ApplyBuffStatus(short slot, float) {
  const tagBUFF_STATE* b = GetBuffStatus(slot);
  if (!b || b->m_wBuffID == 0) return;
  // The last tick can overshoot the end, so a negative rest is shown as 0.
  const float left = b->m_fTime;
  HostTimeline::Event("player buff %u ticks, %.2f s left", b->m_wBuffID, left > 0.0f ? left : 0.0f);
}

void HostPlayer::ClearBuffStatusBySlot(unsigned short slot, bool timeOut) {
  tagBUFF_STATE* b = GetBuffStatus(slot);
  if (!b || b->m_wBuffID == 0) return;
  HostTimeline::Event("player buff %u cleared (%s)", b->m_wBuffID, timeOut ? "its time ran out" : "all cleared");
  // Saved first because the reset below wipes the slot, and the count must go down for the
  // category it was raised for.
  const unsigned char category = b->m_byCategory;
  *b = tagBUFF_STATE();
  UpdateBuffCount(category, -1);
}

void HostPlayer::NotifyWeaponAttachChanged(unsigned char kind) {
  HostTimeline::Event("player weapon %s", kind == 2 ? "detached" : (kind == 1 ? "attached to the left hand" : "attached"));
}

void HostPlayer::ClearMotion() { HostTimeline::Event("player holds the end of its sequence"); }

void HostPlayer::MessageFunction(int id, intptr_t paramA, intptr_t paramB) {
  // The parameter is treated as an event number only for this message, and the text may still be
  // null.
  if (id == VIS_MSG_EVENT && VisAnimManager_cl::IsStringEvent((int)paramA)) {
    const char* text = Vision::Animations.GetEventString((int)paramA);
    if (text) HostTimeline::Event("player animation event %s", text);
    // The game's rule for the sample: a hit stops the action for a moment.
    if (text && strcmp(text, "hit") == 0) StartSlowMotion(0.05f, 0.5f);
  }
  // Both helpers and the base class see each message, including the animation events handled
  // above.
  HostProjectiles::OnOwnerMessage(this, id, paramA, paramB);
  HostChain::OnOwnerMessage(this, id, paramA, paramB);
  CMover::MessageFunction(id, paramA, paramB);
}
