#include "HostPlayer.h"

#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "HostTimeline.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(HostPlayer, VisBaseEntity_cl, &Vision::GetEngineModule())

void HostPlayer::InitFunction() {
  // No sequence-set file of that name: the player's animation list is used.
  int ok = SetupAnim("Character\\Player\\PC_A\\PC_A.anim", "Character\\Player\\PC_A\\PC_A.vTransition", this);
  SetupAnimInput(1, this, 255);
  m_bSetUp = ok == 1 && ReadAnimationXMLDatas("Character\\Player\\PC_A\\PC_A.xml") && RegisterAnimationListXML(0) >= 0;
  HostTimeline::Event("player set up from Character\\Player\\PC_A (%s, %s skinning)", m_bSetUp ? "ok" : "failed",
                      UsesHardwareSkinning() ? "hardware" : "software");
}

void HostPlayer::Play(const char* name) {
  if (!m_bSetUp) return;
  ChangeAnimation(this, name, 1);
  HostTimeline::Event("player plays %s", name);
  ShowAttackJudgments(name);
}

void HostPlayer::ShowAttackJudgments(const char* name) {
  // The engine's outside manager serves the player's action data; the game reads its judgements.
  VActionResourceManager* actions = VActionResourceManager::GetResourceManagerByName(VActionResourceManager::MANAGER_NAME);
  VActionData* data = actions ? actions->LoadResource(ACTION_DATA) : nullptr;
  VAnimationInfo* info = data ? data->FindAnimation(name) : nullptr;
  for (int i = 0; info && i < info->GetTriggerCount(); ++i) {
    auto* j = dynamic_cast<AttackJudgmentTrigger*>(info->GetTrigger(i));
    if (!j) continue;
    HostTimeline::Event("player action data %s: attack judgement '%s' at %.2f s, %s %.0f x %.0f x %.0f at (%.0f, %.0f, %.0f)", name,
                        j->m_sName.AsChar(), j->m_fStartTime, j->m_sShape ? "box" : "sector", j->m_sShape ? j->m_fWidth : j->m_fRadius,
                        j->m_sShape ? j->m_fDepth : j->m_fAngle, j->m_fHeight, j->m_vOffset.x, j->m_vOffset.y, j->m_vOffset.z);
  }
}

void HostPlayer::MessageFunction(int id, intptr_t paramA, intptr_t paramB) {
  if (id == VIS_MSG_EVENT && paramB) {
    const auto* e = reinterpret_cast<const VisAnimEvent_cl*>(paramB);
    HostTimeline::Event("player animation event %s (%d)", e->m_sName.AsChar(), (int)paramA);
    return;
  }
  VisBaseEntity_cl::MessageFunction(id, paramA, paramB);
}
