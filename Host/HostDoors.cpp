/*
 * Plays two scenes of the level and checks their end state: a door is found by key, opened and
 * closed, and a lever is loaded from an event batch and runs a timed action. The door part steps
 * the engine alone, while the lever part also ticks the scene manager, which ends the action. A
 * local callback handler counts the sounds that the door asks for. A door or lever that has gone
 * is reported and answered with true, so it does not fail the phase.
 */
#include "HostDoors.h"

#include <algorithm>
#include <vector>

#include "Base/VCallback.h"
#include "Characters/CMover.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "EventObjects/VGateEntity_cl.h"
#include "EventObjects/VInterActionBox.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Vision.h"

namespace {
// The sounds the library asks the host to play while the door moves.
struct DoorSounds : IVisCallbackHandler_cl {
  // The handler registers itself for its own lifetime. RunDoor has several early returns, and the
  // destructor unhooks it on each of them.
  DoorSounds() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  ~DoorSounds() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {
    // The unchecked cast holds because this handler is registered with the sound event alone;
    // registering it with another callback would break it.
    auto* sound = static_cast<VFmodEventPlayDataObject_cl*>(pData);
    HostTimeline::Event("door: the host plays \"%s\" at (%.0f, %.0f, %.0f)", sound->m_sEventName.AsChar(), sound->m_vPosition.x,
                        sound->m_vPosition.y, sound->m_vPosition.z);
    // The count is part of the door's result: two sounds are expected, one for opening and one for
    // closing.
    ++m_iCount;
  }
  int m_iCount = 0;
};

// Writes one line such as "A open, B closed" for the portals of the door's zone, with "-" for a
// portal without a target. A door without a zone writes nothing.
void ReportPortals(VGateEntity_cl* door) {
  VisVisibilityZone_cl* zone = door->GetZone();
  if (!zone) return;
  std::string states;
  for (int i = 0; i < zone->GetPortalCount(); ++i) {
    const VisPortal_cl* p = zone->GetPortal(i);
    states += std::string(i ? ", " : "") + (p->GetTarget() ? p->GetTarget()->GetKey() : "-") + (p->IsActive() ? " open" : " closed");
  }
  HostTimeline::Event("door: zone %s, portals %s", zone->GetKey(), states.c_str());
}

// The door of the gatehouse opens and closes. The level's script had the door and its
// directing component in its hands: a door that is gone, or that lost its directing
// component, is skipped (said on the timeline). The door, its directing component and
// its rigid body are held weakly across the frames.
bool RunDoor(float dt) {
  // Null when no entity has this key or when the one found is not a gate; both are treated as a
  // missing door.
  auto* found = vdynamic_cast<VGateEntity_cl>(Vision::Game.SearchEntity("Door01"));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!found) {
    HostHeld::ReportSkipped("door", "the door's part of the doors phase");
    return true;
  }
  HostHeldObject<VGateEntity_cl> door(found, "door", "doors");
  const VWeakRef<VDirectingOfEntityComponent> directing = found->GetComponentOfType<VDirectingOfEntityComponent>();
  if (!directing.Get()) {
    HostHeld::ReportSkipped("door's directing component", "the door's part of the doors phase");
    return true;
  }
  // A door that was de-initialised has left the scene manager's gate collection.
  const std::vector<VWeakRef<VisBaseEntity_cl>>& gates = sm->GetGateEntityList();
  // The list holds weak references to the base entity, so the door is compared as its base type.
  if (std::find(gates.begin(), gates.end(), static_cast<VisBaseEntity_cl*>(found)) == gates.end()) {
    HostHeld::ReportSkipped("door's place in the gate collection", "the door's part of the doors phase");
    return true;
  }
  const VWeakRef<vHavokRigidBody> body = found->GetComponentOfType<vHavokRigidBody>();
  // A door without a rigid body, or one whose body has gone, counts as not blocking. The lambda
  // looks afresh at each call, so it can be used again after the frames.
  auto blocking = [&body] { return body.Get() && body->IsActive(); };
  HostTimeline::Event("door: %s in the gate collection (%d listed), blocking %d", found->GetObjectKey(), sm->GetGateEntityCount(),
                      blocking());
  ReportPortals(found);
  // Must exist before Open is called, or the opening sound would be missed and the count would end
  // at 1.
  DoorSounds sounds;
  found->Open();
  // Opening runs callbacks, and one of them may remove the door, so it is checked even though no
  // frame has passed.
  VGateEntity_cl* d = door.Check();
  if (!d) return true;
  HostTimeline::Event("door: open %d, playing %s, blocking %d; the gate position for the host (%.0f, %.0f, %.0f)", d->IsOpened(),
                      directing.Get() ? directing->GetCurrentAnim().AsChar() : "nothing (its directing component is gone)", blocking(),
                      CMover::m_vGateOrPortalPos.x, CMover::m_vGateOrPortalPos.y, CMover::m_vGateOrPortalPos.z);
  ReportPortals(d);
  // Gives the opening 40 frames before the door is told to close.
  for (int f = 0; f < 40; ++f)
    if (!Vision::RunFrame(dt)) return false;
  if (!(d = door.Check())) return true;
  d->Close();
  if (!(d = door.Check())) return true;
  HostTimeline::Event("door: open %d, blocking %d", d->IsOpened(), blocking());
  ReportPortals(d);
  // Besides the two sounds and the closed state, exactly one gate must be listed, so a level with
  // a second gate would not pass.
  return sounds.m_iCount == 2 && !d->IsOpened() && sm->GetGateEntityCount() == 1;
}

// Loads the lever, lets it run one timed action and hides it. The action must end within the frame
// limit.
bool RunLever(int iLevel, float dt) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Exactly one object has to come out of the batch; any other number fails the lever part.
  if (sm->LoadBatch("Maps\\Sample\\Lever", iLevel, 1) != 1) return false;
  const std::vector<VEventObject*>& boxes = sm->GetSortedEventBoxList(eEventBoxType_InteractionObjectBox);
  if (boxes.empty()) return false;
  // The lever (an event box, an entity of the scene) is held weakly across the frames.
  auto* found = static_cast<VInterActionBox*>(boxes.back());
  // The box is the last entry of its sorted list, which takes it that the lever just loaded was
  // added at the end.
  HostHeldObject<VInterActionBox> held(found, "lever", "doors");
  HostTimeline::Event("lever: interaction box %d, table id %d, key %s", found->GetGenerateID(), found->GetInterActionID(), found->GetObjectKey());
  if (!found->InitRenderingObject(eInterActionBoxRenderingType_Particle, "Particles\\HandGlow.xml", true, true, 0, 250.0f, 2, 0.5f))
    return false;
  HostTimeline::Event("lever: shows its glow (key %s), range %.0f, %d runs of %.1f s", found->GetRenderedEffect()->GetObjectKey(),
                      found->GetMaxActiveRange(), found->GetRunCount(), found->GetActionTime());
  found->StartAction();
  // The host itself lowers the run count after starting the action: from 2 runs, 1 is left.
  found->SetCurrentRunCount(found->GetCurrentRunCount() - 1);
  HostTimeline::Event("lever: the player pulls it; %d runs left", found->GetCurrentRunCount());
  // Stops when the action state is left, when the lever is gone, or after 30 frames. At a dt of
  // 1/30 that is one second, twice the action time of 0.5 seconds. The loss of the lever is dealt
  // with by Check below.
  for (int f = 0; f < 30 && held.Get() && held.Get()->CheckState(VInterActionBox::INTERACTION_STATE_ACTION); ++f) {
    sm->Tick(dt, hkvVec3());
    if (!Vision::RunFrame(dt)) return false;
  }
  VInterActionBox* lever = held.Check();
  if (!lever) return true;
  // Still in the action state here means the frames ran out before the action ended.
  if (lever->CheckState(VInterActionBox::INTERACTION_STATE_ACTION)) return false;
  HostTimeline::Event("lever: the action ended after %.2f s", lever->GetActionElapsed());
  lever->Show(false);
  // The glow may be gone by now; a missing effect is written as not visible.
  HostTimeline::Event("lever: hidden, glow visible %d", lever->GetRenderedEffect() ? lever->GetRenderedEffect()->IsVisible() : 0);
  return true;
}
}  // namespace

// The lever is played only if the door part answers true, which includes a skipped door.
bool HostDoors::Run(int iLevel, float fFrameTime) { return RunDoor(fFrameTime) && RunLever(iLevel, fFrameTime); }
