/*
 * Feeds two looping controls into one mixer and switches between them. SetState either replaces
 * the sequence on the active control, or starts it on the other control, eases the two weights in
 * opposite directions and flips m_iActive. Init has to succeed first, since it creates the mixer
 * and controls that the other methods work on. Events of both controls arrive in OnAnimationEvent,
 * which passes them to the owner while forwarding is on.
 */
#include "Vision/Animation/VTransitionStateMachine.h"

#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VTransitionStateMachine, IVObjectComponent, &Vision::GetEngineModule())

VTransitionStateMachine::VTransitionStateMachine() = default;

bool VTransitionStateMachine::Init(VisBaseEntity_cl* entity, VTransitionTable* table, bool createAnimConfig) {
  if (!entity || !entity->GetMesh() || !entity->GetMesh()->GetSkeleton()) return false;
  if (!Init(entity->GetMesh()->GetSkeleton(), table, entity)) return false;
  if (createAnimConfig) {
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(entity->GetMesh(), &result);
    // Needs the mixer, so the skeleton overload of Init has to run before the config is built.
    if (result) result->SetSkeletalAnimInput(m_pMixer);
    entity->SetAnimConfig(config);
  }
  return true;
}

bool VTransitionStateMachine::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "only entities can have a transition state machine";
    return false;
  }
  return true;
}

void VTransitionStateMachine::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // The owner's listener is remembered while it is whole: when it leaves (also
  // from inside its own destruction) no cast of the owner is needed.
  if (!pOwner && m_pOwnerListener) {
    RemoveEventListener(m_pOwnerListener);
    m_pOwnerListener = nullptr;
  }
  IVObjectComponent::SetOwner(pOwner);
  if (pOwner) m_pOwnerListener = static_cast<VisBaseEntity_cl*>(pOwner);
}

VTransitionStateMachine::~VTransitionStateMachine() { Release_(); }

// Serves the destructor and a repeated Init alike, so pointers are nulled as they are released.
// The active index returns to 0 because Init gives control 0 the full weight.
void VTransitionStateMachine::Release_() {
  for (auto*& c : m_pControls)
    if (c) {
      c->RemoveEventListener(this);  // a control that outlives this set-up forwards nothing
      c->Release();
      c = nullptr;
    }
  if (m_pMixer) { m_pMixer->Release(); m_pMixer = nullptr; }
  if (m_pTable) { m_pTable->Release(); m_pTable = nullptr; }
  m_iActive = 0;
}

bool VTransitionStateMachine::Init(VisSkeleton_cl* skeleton, VTransitionTable* table, IVisAnimEventListener_cl* listener) {
  // The old set-up goes before the skeleton is checked: a call with a null skeleton leaves a
  // working machine uninitialized.
  Release_();
  if (!skeleton) return false;
  m_pTable = table;
  if (m_pTable) m_pTable->AddRef();
  m_pMixer = new VisAnimNormalizeMixerNode_cl(skeleton);
  m_pMixer->AddRef();
  for (int i = 0; i < 2; ++i) {
    m_pControls[i] = new VisSkeletalAnimControl_cl(skeleton, VANIMCTRL_LOOP);
    m_pControls[i]->AddRef();
    m_pControls[i]->AddEventListener(this);
    m_pControls[i]->AddEventListener(listener);
    m_pMixer->AddMixerInput(m_pControls[i], i == 0 ? 1.0f : 0.0f);
  }
  return true;
}

VisSkeletalAnimSequence_cl* VTransitionStateMachine::GetActiveState() const {
  return m_pControls[m_iActive] ? m_pControls[m_iActive]->GetAnimSequence() : nullptr;
}

bool VTransitionStateMachine::IsBlending() const { return m_pMixer && (m_pMixer->IsEasing(0) || m_pMixer->IsEasing(1)); }

bool VTransitionStateMachine::SetState(VisSkeletalAnimSequence_cl* seq) {
  if (!seq || !m_pMixer) return false;
  VisSkeletalAnimControl_cl* active = m_pControls[m_iActive];
  VisSkeletalAnimSequence_cl* current = active->GetAnimSequence();
  VTransitionDef def;
  // Without a table def keeps the defaults of its struct, a crossfade of 0.2 seconds.
  if (current && m_pTable) def = m_pTable->GetTransition(current->GetName(), seq->GetName());
  // No blend when nothing plays yet, when the sequence would blend with itself, or when the table
  // asks for none. A duration of 0 counts as immediate whatever the type.
  if (!current || current == seq || def.m_iBlendingType == TRANSITION_TYPE_IMMEDIATE || def.m_fBlendDuration <= 0.0f) {
    active->SetAnimSequence(seq);
    active->Play(true);
    m_pMixer->SetCurrentEaseValue(m_iActive, 1.0f);
    m_pMixer->SetCurrentEaseValue(1 - m_iActive, 0.0f);
    return true;
  }
  // During a running blend this is the control still fading out, so a further change replaces its
  // sequence at once.
  VisSkeletalAnimControl_cl* next = m_pControls[1 - m_iActive];
  float position = active->GetCurrentSequencePosition();
  next->SetAnimSequence(seq);
  next->Play(true);
  // The position is handed over as it is, not scaled to the length of the new sequence.
  if (def.m_iBlendingType == TRANSITION_TYPE_SYNC) next->SetCurrentSequencePosition(position);
  m_pMixer->EaseOut(m_iActive, def.m_fBlendDuration, true);
  m_pMixer->EaseIn(1 - m_iActive, def.m_fBlendDuration, true);
  // The new sequence counts as active from the start of the blend. With m_iActive 0, control 0
  // eases out, control 1 eases in, and the index becomes 1.
  m_iActive = 1 - m_iActive;
  return true;
}

void VTransitionStateMachine::ResetTransitionBlending() {
  if (!m_pMixer) return;
  m_pMixer->SetCurrentEaseValue(m_iActive, 1.0f);
  m_pMixer->SetCurrentEaseValue(1 - m_iActive, 0.0f);
}

void VTransitionStateMachine::OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) {
  if (!m_bForwardEvents || !m_pOwner) return;
  // Only the sequence end gets another id; other event ids reach the owner unchanged.
  const int id = event.iEventID == VIS_ANIM_EVENT_SEQUENCE_END ? VIS_TRANSITION_EVENT_SEQUENCE_END : event.iEventID;
  Vision::Game.SendMsg(m_pOwner, VIS_MSG_TRANSITIONSTATEMACHINE, id, (intptr_t)control);
}

// Reaches only the controls that exist now. Init makes new ones, so a listener added here has to
// be added again after it.
void VTransitionStateMachine::AddEventListener(IVisAnimEventListener_cl* l) {
  for (auto* c : m_pControls)
    if (c) c->AddEventListener(l);
}

void VTransitionStateMachine::RemoveEventListener(IVisAnimEventListener_cl* l) {
  for (auto* c : m_pControls)
    if (c) c->RemoveEventListener(l);
}
