#include "HostPlayer.h"

#include "HostTimeline.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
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
}

void HostPlayer::MessageFunction(int id, intptr_t paramA, intptr_t paramB) {
  if (id == VIS_MSG_EVENT && VisAnimManager_cl::IsStringEvent((int)paramA)) {
    const char* text = Vision::Animations.GetEventString((int)paramA);
    HostTimeline::Event("player animation event %s", text ? text : "?");
    return;
  }
  VisBaseEntity_cl::MessageFunction(id, paramA, paramB);
}
