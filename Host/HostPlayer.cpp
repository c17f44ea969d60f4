#include "HostPlayer.h"

#include <cstring>

#include "Characters/tagATTACK_AREA.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "HostTimeline.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(HostPlayer, CMover, &Vision::GetEngineModule())

namespace {
// The action records the sample's rules act on.
constexpr int ACTION_BLEND_TO_STAND = 14;
}  // namespace

HostPlayer::HostPlayer() {
  SetType(OBJECT_TYPE_PLAYER);
  char name[] = "Player";
  InitialObjectInfo(1, 1001, name);
}

void HostPlayer::InitFunction() {
  CMover::InitFunction();
  SetMeshData(MODEL_BASE, nullptr, 0);
  m_bSetUp = GetStateMachine() != nullptr && !IsAnimationDataMissing();
  HostTimeline::Event("player set up with SetMeshData(%s) (%s, %s skinning, %d animation keys)", MODEL_BASE, m_bSetUp ? "ok" : "failed",
                      UsesHardwareSkinning() ? "hardware" : "software", (int)GetAnimInfoKeyMap().size());
}

void HostPlayer::SetupAnimInfo() { RegisterAnimInfo(5, 0, "B_Stand", 1); }

void HostPlayer::Play(const char* name) {
  if (!m_bSetUp) return;
  HostTimeline::Event("player plays %s", name);
  ShowAttackJudgments(name);
  ChangeSequence(name, 1);
  m_bAttacking = GetAnimIndex(VString(name)) == GetAnimIndex(VString("A_Attack01"));
  for (int i = 0; i < GetActionBuffer().GetCount(); ++i) {
    const tagACTION_BUFFER* r = GetActionBuffer().GetAt(i);
    const int kind = r->m_byKind;
    const float time = r->m_fTime;
    HostTimeline::Event("  queued action %d at %.2f s of %s", kind, time, name);
  }
}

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
    HostTimeline::Event("player action data %s: attack judgement '%s' at %.2f s, %s %.0f x %.0f x %.0f at (%.0f, %.0f, %.0f)", name,
                        j->m_sName.AsChar(), j->m_fStartTime, j->m_sShape ? "box" : "sector", j->m_sShape ? j->m_fWidth : j->m_fRadius,
                        j->m_sShape ? j->m_fDepth : j->m_fAngle, j->m_fHeight, j->m_vOffset.x, j->m_vOffset.y, j->m_vOffset.z);
  }
}

bool HostPlayer::GetAttackArea(const char* animation, tagATTACK_AREA& area, VString& name) {
  VAnimationInfo* info = FindActionData(animation);
  for (int i = 0; info && i < info->GetTriggerCount(); ++i) {
    auto* j = dynamic_cast<AttackJudgmentTrigger*>(info->GetTrigger(i));
    if (!j) continue;
    // The judgement's offset and facing turn with the player (yaw 0 faces -y).
    hkvMat3 facing;
    facing.setFromEulerAngles(0.0f, 0.0f, GetOrientationYaw());
    const hkvVec3 centre = GetPosition() + facing * j->m_vOffset;
    const hkvVec3 forward = facing * hkvVec3(0.0f, -1.0f, 0.0f);
    area = tagATTACK_AREA();
    area.byShape = j->m_sShape ? ATTACK_AREA_BOX : ATTACK_AREA_SECTOR;
    area.fCenterX = centre.x;
    area.fCenterY = centre.y;
    area.fCenterZ = centre.z;
    area.fDirX = forward.x;
    area.fDirY = forward.y;
    area.fBoxYaw = GetOrientationYaw();
    area.fInnerRadius = j->m_fInnerRadius;
    area.fOuterRadius = j->m_fRadius;
    area.fHalfAngle = j->m_fAngle * 0.5f;
    area.fBottomZ = centre.z;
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
  ProcessActions();
  ProcessBuffStatus(dt);
  if (GetSlowTime() > 0.0f) {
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
    const float due = next->m_fTime;
    if (due > GetCurrentSequenceTime()) return;
    tagACTION_BUFFER r;
    queue.PopFront(&r);
    const int kind = r.m_byKind;
    HostTimeline::Event("player action %d due at %.2f s (animation at %.2f s)", kind, due, GetCurrentSequenceTime());
    if (kind == ACTION_BLEND_TO_STAND) Play("B_Stand");
  }
}

void HostPlayer::StartSlowMotion(float duration, float speed) {
  SetSlowTime(duration, speed);
  HostTimeline::Event("player slow motion %.2f s at speed %.2f (normal speed %.2f)", duration, speed, GetNormalAnimSpeed());
}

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
  const float left = b->m_fTime;
  HostTimeline::Event("player buff %u ticks, %.2f s left", b->m_wBuffID, left > 0.0f ? left : 0.0f);
}

void HostPlayer::ClearBuffStatusBySlot(unsigned short slot, bool timeOut) {
  tagBUFF_STATE* b = GetBuffStatus(slot);
  if (!b || b->m_wBuffID == 0) return;
  HostTimeline::Event("player buff %u cleared (%s)", b->m_wBuffID, timeOut ? "its time ran out" : "all cleared");
  const unsigned char category = b->m_byCategory;
  *b = tagBUFF_STATE();
  UpdateBuffCount(category, -1);
}

void HostPlayer::NotifyWeaponAttachChanged(unsigned char kind) {
  HostTimeline::Event("player weapon %s", kind == 2 ? "detached" : (kind == 1 ? "attached to the left hand" : "attached"));
}

void HostPlayer::ClearMotion() { HostTimeline::Event("player holds the end of its sequence"); }

void HostPlayer::MessageFunction(int id, intptr_t paramA, intptr_t paramB) {
  if (id == VIS_MSG_EVENT && VisAnimManager_cl::IsStringEvent((int)paramA)) {
    const char* text = Vision::Animations.GetEventString((int)paramA);
    if (text) HostTimeline::Event("player animation event %s", text);
    // The game's rule for the sample: a hit stops the action for a moment.
    if (text && strcmp(text, "hit") == 0) StartSlowMotion(0.05f, 0.5f);
  }
  CMover::MessageFunction(id, paramA, paramB);
}
