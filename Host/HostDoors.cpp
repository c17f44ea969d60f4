#include "HostDoors.h"

#include "Base/VCallback.h"
#include "Characters/CMover.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "EventObjects/VGateEntity_cl.h"
#include "EventObjects/VInterActionBox.h"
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
  DoorSounds() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  ~DoorSounds() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {
    auto* sound = static_cast<VFmodEventPlayDataObject_cl*>(pData);
    HostTimeline::Event("door: the host plays \"%s\" at (%.0f, %.0f, %.0f)", sound->m_sEventName.AsChar(), sound->m_vPosition.x,
                        sound->m_vPosition.y, sound->m_vPosition.z);
    ++m_iCount;
  }
  int m_iCount = 0;
};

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

bool RunDoor(float dt) {
  auto* door = vdynamic_cast<VGateEntity_cl>(Vision::Game.SearchEntity("Door01"));
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!door) return false;
  auto* body = door->GetComponentOfType<vHavokRigidBody>();
  HostTimeline::Event("door: %s in the gate collection (%d listed), blocking %d", door->GetObjectKey(), sm->GetGateEntityCount(),
                      body && body->IsActive());
  ReportPortals(door);
  DoorSounds sounds;
  door->Open();
  HostTimeline::Event("door: open %d, playing %s, blocking %d; the gate position for the host (%.0f, %.0f, %.0f)", door->IsOpened(),
                      door->GetComponentOfType<VDirectingOfEntityComponent>()->GetCurrentAnim().AsChar(), body && body->IsActive(),
                      CMover::m_vGateOrPortalPos.x, CMover::m_vGateOrPortalPos.y, CMover::m_vGateOrPortalPos.z);
  ReportPortals(door);
  for (int f = 0; f < 40; ++f)
    if (!Vision::RunFrame(dt)) return false;
  door->Close();
  HostTimeline::Event("door: open %d, blocking %d", door->IsOpened(), body && body->IsActive());
  ReportPortals(door);
  return sounds.m_iCount == 2 && !door->IsOpened() && sm->GetGateEntityCount() == 1;
}

bool RunLever(int iLevel, float dt) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->LoadBatch("Maps\\Sample\\Lever", iLevel, 1) != 1) return false;
  const std::vector<VEventObject*>& boxes = sm->GetSortedEventBoxList(eEventBoxType_InteractionObjectBox);
  if (boxes.empty()) return false;
  auto* lever = static_cast<VInterActionBox*>(boxes.back());
  HostTimeline::Event("lever: interaction box %d, table id %d, key %s", lever->GetGenerateID(), lever->GetInterActionID(), lever->GetObjectKey());
  if (!lever->InitRenderingObject(eInterActionBoxRenderingType_Particle, "Particles\\HandGlow.xml", true, true, 0, 250.0f, 2, 0.5f))
    return false;
  HostTimeline::Event("lever: shows its glow (key %s), range %.0f, %d runs of %.1f s", lever->GetRenderedEffect()->GetObjectKey(),
                      lever->GetMaxActiveRange(), lever->GetRunCount(), lever->GetActionTime());
  lever->StartAction();
  lever->SetCurrentRunCount(lever->GetCurrentRunCount() - 1);
  HostTimeline::Event("lever: the player pulls it; %d runs left", lever->GetCurrentRunCount());
  for (int f = 0; f < 30 && lever->CheckState(VInterActionBox::INTERACTION_STATE_ACTION); ++f) {
    sm->Tick(dt, hkvVec3());
    if (!Vision::RunFrame(dt)) return false;
  }
  if (lever->CheckState(VInterActionBox::INTERACTION_STATE_ACTION)) return false;
  HostTimeline::Event("lever: the action ended after %.2f s", lever->GetActionElapsed());
  lever->Show(false);
  HostTimeline::Event("lever: hidden, glow visible %d", lever->GetRenderedEffect()->IsVisible());
  return true;
}
}  // namespace

bool HostDoors::Run(int iLevel, float fFrameTime) { return RunDoor(fFrameTime) && RunLever(iLevel, fFrameTime); }
