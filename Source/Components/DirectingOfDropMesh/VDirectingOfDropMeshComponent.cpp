/*
 * Takes a dropped item through falling, lying on the ground and being picked up, with one
 * animation sequence for each. The end event of the fall comes back through OnAnimationEvent and
 * MessageFunction and leads to DoDropped, which loops the ground sequence until DoPickup. Each
 * step accepts only the state before it, so calls out of order do nothing, and each sends the
 * owner a message whose ID is the new status.
 */
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"
#include "Components/EntitySkeletalAnimation.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VDirectingOfDropMeshComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VDirectingOfDropMeshComponent, VTypedObject, "Directing of a dropped item's mesh", 0, "DirectingOfDropMesh")
END_VAR_TABLE

namespace {
// Counts accepted attachments over all components of this class and never goes down; PlayPhase
// puts the number into its event names.
int s_iOwnerAssignments = 0;
}

VDirectingOfDropMeshComponent::VDirectingOfDropMeshComponent(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {
  m_sAnimNames[DROP_STATUS_DROPPING] = "Drop_Start";
  m_sAnimNames[DROP_STATUS_ONGROUND] = "Drop_Loop";
  m_sAnimNames[DROP_STATUS_PICKUP] = "Drop_End";
}

VDirectingOfDropMeshComponent::~VDirectingOfDropMeshComponent() = default;

int VDirectingOfDropMeshComponent::GetOwnerAssignmentCount() { return s_iOwnerAssignments; }

bool VDirectingOfDropMeshComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instances of VisBaseEntity_cl or derived classes.";
    return false;
  }
  return true;
}

// The animation file has to be set before attaching, because it is loaded here. If it is missing
// or fails to load, the component stays attached, but the manager does not list it and PlayPhase
// passes on a null sequence set.
void VDirectingOfDropMeshComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  VDirectingOfDropMeshComponentManager& manager = VDirectingOfDropMeshComponentManager::GlobalManager();
  if (!pOwner) {
    StopListeningToAnimations();
    m_spControl = nullptr;
    m_spSequenceSet = nullptr;
    manager.Remove(this);
    return;
  }
  if (!pOwner->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) return;
  ++s_iOwnerAssignments;
  if (!m_sAnimationFile.IsEmpty() && VFileAccessManager::GetInstance().Exists(m_sAnimationFile)) {
    m_spSequenceSet = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(m_sAnimationFile);
    if (m_spSequenceSet) manager.Add(this);
  }
}

bool VDirectingOfDropMeshComponent::PlayPhase(VDropStatus_e status, int iFlags) {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  VisSkeletalAnimControl_cl* control =
      StartEntitySkeletalAnimation(owner, m_sAnimNames[status], iFlags, 1.0f, m_spSequenceSet.GetPtr());
  if (!control) return false;
  // A failed start has already returned, leaving the old control and its listener in place. From
  // here on the new control takes over.
  StopListeningToAnimations();
  m_spControl = control;
  if (VisSkeletalAnimSequence_cl* seq = control->GetAnimSequence()) {
    VString name;
    name.Format("DODrop_EndEvent%d", s_iOwnerAssignments);
    // The end event sits at 99 percent of the sequence: one of 2 seconds raises it at 1.98.
    SetControlEndEvent(control, Vision::Animations.RegisterEvent(name), 0.99f * seq->GetLength());
  }
  control->AddEventListener(this);
  return true;
}

// The status moves on even when PlayPhase fails. Without an animation no end event is set up here,
// so DoDropped has to be called from elsewhere to go on.
void VDirectingOfDropMeshComponent::DoDrop(bool bPlayAnim) {
  if (m_eStatus != DROP_STATUS_NONE) return;
  m_bPlayAnim = bPlayAnim;
  if (bPlayAnim) PlayPhase(DROP_STATUS_DROPPING, 0);
  else if (m_spControl) m_spControl->SetPause(true);
  // The status changes before the message is sent, so the owner's handler already finds the new
  // state.
  m_eStatus = DROP_STATUS_DROPPING;
  Vision::Game.SendMsg(GetOwner(), DROP_STATUS_DROPPING, 0, 0);
}

void VDirectingOfDropMeshComponent::DoDropped() {
  if (m_eStatus != DROP_STATUS_DROPPING) return;
  // Set even after a drop without animation, so PhaseTime may now answer with sequence lengths.
  m_bPlayAnim = true;
  PlayPhase(DROP_STATUS_ONGROUND, VANIMCTRL_LOOP);
  m_eStatus = DROP_STATUS_ONGROUND;
  Vision::Game.SendMsg(GetOwner(), DROP_STATUS_ONGROUND, 0, 0);
}

void VDirectingOfDropMeshComponent::DoPickup(bool bPlayAnim) {
  // A pickup during the fall is ignored; the item has to lie on the ground first.
  if (m_eStatus != DROP_STATUS_ONGROUND) return;
  m_bPlayAnim = bPlayAnim;
  if (bPlayAnim) PlayPhase(DROP_STATUS_PICKUP, 0);
  else if (m_spControl) m_spControl->SetPause(true);
  m_eStatus = DROP_STATUS_PICKUP;
  Vision::Game.SendMsg(GetOwner(), DROP_STATUS_PICKUP, 0, 0);
}

// With a default of 0.5 and a sequence of 1.2 seconds in the set, the answer is 1.2 while
// animations are played and 0.5 when they are not.
float VDirectingOfDropMeshComponent::PhaseTime(const char* szSequence, float fDefault) const {
  if (!m_bPlayAnim) return fDefault;
  if (m_spSequenceSet)
    if (VisAnimSequence_cl* seq = m_spSequenceSet->GetSequence(szSequence, VIS_MODELANIM_SKELETAL)) return seq->GetLength();
  // A set without the sequence answers as no set does: the playing control's length.
  if (m_spControl && m_spControl->GetAnimSequence()) return m_spControl->GetAnimSequence()->GetLength();
  return fDefault;
}

void VDirectingOfDropMeshComponent::OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) {
  MessageFunction(VIS_MSG_EVENT, event.iEventID, (intptr_t)control);
}

void VDirectingOfDropMeshComponent::MessageFunction(int iID, intptr_t, intptr_t iParamB) {
  // The control and the status are compared, not the event ID. An event from a replaced control,
  // or one from the ground loop, therefore has no effect.
  if (iID == VIS_MSG_EVENT && iParamB && (VisSkeletalAnimControl_cl*)iParamB == m_spControl.GetPtr() &&
      m_eStatus == DROP_STATUS_DROPPING)
    DoDropped();
}

// Adds nothing of its own to the archive, so loading does not bring back the drop status or the
// animation file.
void VDirectingOfDropMeshComponent::Serialize(VArchive& ar) { IVObjectComponent::Serialize(ar); }
