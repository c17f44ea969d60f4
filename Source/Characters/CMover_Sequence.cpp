// The character's sequences: changing the full-body sequence by key or name
// (reported on hub member 0), its time, position, flags and speed, slow motion,
// and the upper-body, damage and pitch layers. Every operation acts on the
// animation entity and then on the equipment.
#include <cmath>
#include <cstdint>

#include "Base/VDispatch.h"
#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Physics/vHavokCharacterController.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Vision.h"

namespace {
// The record queued at the time a new sequence starts to blend into the stand animation.
constexpr uint8_t ACTION_SEQUENCE_BLEND_OUT = 14;
// Status bits under which a new slow period counts as standing still (state 1).
constexpr uint32_t STATUS_SLOW_STANDING = 0x1 | 0x400;

// The cast is valid only for a skeletal sequence, so any other kind is treated like a missing one.
VisSkeletalAnimSequence_cl* Skeletal(VisAnimSequence_cl* seq) {
  return seq && seq->GetType() == VIS_MODELANIM_SKELETAL ? static_cast<VisSkeletalAnimSequence_cl*>(seq) : nullptr;
}

// The position is the played share of the sequence: 1.5 seconds into 6 gives 0.25. Without a
// control or a sequence, or with length 0, it is 0 and nothing is divided.
float PositionOf(const VisSkeletalAnimControl_cl* c) {
  const float length = c && c->GetAnimSequence() ? c->GetAnimSequence()->GetLength() : 0.0f;
  return length > 0.0f ? c->GetCurrentSequenceTime() / length : 0.0f;
}
}  // namespace

// Tells whether the current control is that of the active upper-body input. The setters below pass
// the answer on, so that the equipment changes the same layer.
int CMover::IsUpperCurrent() const {
  const int input = GetActiveUpperInput();
  return input != -1 && m_pCurrentControl && m_pCurrentControl == GetUpperControl(input) ? 1 : 0;
}

// Returns null when the state machine did not end up playing the wanted sequence, and the caller
// must then give up. The state machine and seq must not be null here.
VisSkeletalAnimControl_cl* CMover::EnterState(VisSkeletalAnimSequence_cl* seq, VisSkeletalAnimSequence_cl* previous) {
  m_spStateMachine->SetState(seq);
  VisSkeletalAnimControl_cl* c = m_spStateMachine->GetActiveControl();
  if (c && c->GetAnimSequence() == seq) return c;
  CDebugLog::GetInstance()->ShowLog(1, "ChangeSequence>> SetState failed!! %x(%s) -> %x(%s)", (unsigned int)(uintptr_t)previous,
                                    previous ? previous->GetName() : "", (unsigned int)(uintptr_t)seq, seq->GetName());
  return nullptr;
}

void CMover::SetSequenceLooping(VisSkeletalAnimControl_cl* control, uint32_t key, VisSkeletalAnimSequence_cl* seq) {
  VSequenceDef* def = GetTransitionTable()->GetSequenceDef(seq);
  if (!def) def = GetTransitionTable()->AddSequenceDef(seq);
  int flags = control->GetFlags();
  // An end type of 0 means looping. A key with a fixed loop writes that type into the definition,
  // so the sequence also loops when it is later entered under another key.
  if (def->m_iEndOfAnimationType == 0 || IsFixedLoopAnim(key) == 1) {
    def->m_iEndOfAnimationType = 0;
    flags |= VANIMCTRL_LOOP;
  } else {
    flags &= ~VANIMCTRL_LOOP;
  }
  // The flags are read from the given control but set on the current one, so the callers make it
  // the current control first.
  SetCurrentSequenceFlags(flags);
}

// ---------------------------------------------------------------- ChangeSequence

int CMover::ChangeSequence(uint32_t previousKey, uint32_t key, int play, int notify) {
  bool superseded = false;
  return ChangeSequence(previousKey, key, play, notify, superseded);
}

int CMover::ChangeSequence(uint32_t previousKey, uint32_t key, int play, int notify, bool& superseded) {
  // The host's overrides and handlers run inside (the equipment, the notice), and so do the
  // warning of a sequence that does not load and the log. The state machine and both
  // sequences are held for the change: a call out may let go of the character's animation
  // data (a purge then frees what it held). Once the character has another state machine
  // (or none) the change stops.
  const CallOut callOut(this);
  const VSmartPtr<VTransitionStateMachine> sm = GetStateMachine();
  if (!sm || !GetTransitionTable()) return 0;
  // A sequence whose count is 0 is not held: taking and dropping a reference would bring the count
  // back to 0 and free it.
  auto held = [](VisSkeletalAnimSequence_cl* s) { return VSmartPtr<VisAnimSequence_cl>(s && s->GetRefCount() > 0 ? s : nullptr); };
  // Asked again after each step that may have called out. When it fails, the state machine held
  // here is no longer the character's and nothing more may be written.
  auto same = [&] { return GetStateMachine() == sm.GetPtr() && GetTransitionTable(); };
  VisSkeletalAnimSequence_cl* seq = Skeletal(GetAnimSeq(key));
  if (!seq) {
    if (!same()) return 0;
    CDebugLog::GetInstance()->ShowLog(0, "ChangeSequence>> Sequence missing! %d", (int)key);
    if (!same()) return 0;
    seq = Skeletal(GetAnimSeq(GetAnimIndex(1, 0, 1)));
    if (!seq) return 0;
  }
  const VSmartPtr<VisAnimSequence_cl> heldSequence = held(seq);
  // What is really playing counts before what the caller names; previousKey is looked up only when
  // there is no current control.
  VisSkeletalAnimSequence_cl* previous =
      m_pCurrentControl ? m_pCurrentControl->GetAnimSequence() : Skeletal(GetAnimSeq(previousKey));
  const VSmartPtr<VisAnimSequence_cl> heldPrevious = held(previous);
  if (!same()) return 0;
  // A new sequence ends a flight of the controller.
  if (vHavokCharacterController* c = GetPhysicsControl()) c->SetFlyState(false);

  m_fCurSeqTime = m_fCurSeqPos = 0.0f;
  float blendOutTime = -1.0f;
  // Kept for a change without notice, which puts this control back at the end.
  VisSkeletalAnimControl_cl* remembered = m_pCurrentControl;
  // Either the same key or the same sequence under another key counts as a repeat. An invalid
  // previous key rules that out and leads to a fresh start.
  const bool sameSequence = previousKey != INVALID_KEY && (previousKey == key || previous == seq);

  if (sameSequence) {
    VisSkeletalAnimControl_cl* c = sm->GetActiveControl();
    if (!c || !c->GetAnimSequence()) {
      c = EnterState(seq, previous);
      if (!c) return 0;
    }
    c->Play(play != 0);
    // The end event is placed at the length of the sequence and only when there is none yet,
    // otherwise each repeat would add another one.
    if (!c->GetEventList()->HasEvent(SEQUENCE_END_EVENT)) c->GetEventList()->AddEvent(seq->GetLength(), SEQUENCE_END_EVENT);
    if (!m_byFirstDynamicLoading && m_pEquip) m_pEquip->ChangeAnimation(seq->GetName(), play);
    if (!same()) return 0;
    m_pCurrentControl = c;
  } else {
    ResetMotionDelta();
    if (previousKey != INVALID_KEY && previous) {
      if (!GetTransitionTable()->GetSequenceDef(seq)) GetTransitionTable()->AddSequenceDef(seq);
      VisSkeletalAnimControl_cl* c = EnterState(seq, previous);
      if (!same()) return 0;
      // The current control follows the state machine even when entering the state failed, so that
      // it does not point at a control the machine has left.
      m_pCurrentControl = sm->GetActiveControl();
      if (!c) return 0;
      // Coming from another sequence, the new one is started whatever play says. Only the repeat
      // above and the start without a previous sequence obey it.
      c->Play(true);
      if (!m_byFirstDynamicLoading && m_pEquip) m_pEquip->ChangeAnimation(seq->GetName(), 1);
      if (!same()) return 0;
      SetSequenceLooping(c, key, seq);
      if (GetType() == OBJECT_TYPE_PLAYER) {
        VisAnimSequence_cl* stand = GetAnimSeq(GetAnimIndex(5, 0, 1));
        if (!same()) return 0;
        if (!stand) {
          sm->SetState(seq);
        } else {
          const VTransitionSet* set = GetTransitionTable()->GetTransitionSet(seq);
          const VTransitionDef* toStand = set ? set->GetTransitionDef(stand->GetName()) : nullptr;
          // Finds when the blend into the stand animation has to begin: a sequence of 2.0 seconds
          // with a synchronized blend of 0.3 gives 1.7. Without such a transition the time stays
          // -1 and no record is queued.
          if (toStand && toStand->m_iBlendingType == TRANSITION_TYPE_SYNC) blendOutTime = seq->GetLength() - toStand->m_fBlendDuration;
        }
      }
    } else {
      sm->SetState(seq);
      m_pCurrentControl = sm->GetActiveControl();
      if (m_pCurrentControl) {
        m_pCurrentControl->Play(play != 0);
        if (!m_byFirstDynamicLoading && m_pEquip) m_pEquip->ChangeAnimation(seq->GetName(), play);
        if (!same()) return 0;
        SetSequenceLooping(m_pCurrentControl, key, seq);
      }
    }
  }

  const bool gesture = IsPlayingGesture() == 1;
  if (!same()) return 0;
  // A gesture runs at speed 1 even in slow motion; after it the slow speed comes before the normal
  // one.
  SetAnimSpeed(gesture ? 1.0f : m_fSlowTime > 0.0f ? m_fSlowSpeed : m_fNormalAnimSpeed);

  if (notify) {
    // The sequence (whose name the notice carries) is held while the host hears of it; a
    // change made from inside the notice is the one that stands.
    if (!ChangeActionTrigger(seq->GetName(), m_pCurrentControl)) {
      // The handler has already set up another sequence. Going on would queue a blend for the old
      // one and reset values that belong to the new one, so the call ends here and still reports
      // success.
      superseded = true;
      return 1;
    }
    if (blendOutTime >= 0.0f) m_ActionBuffer.Add(tagACTION_BUFFER(ACTION_SEQUENCE_BLEND_OUT, blendOutTime));
  } else {
    // The state machine has changed, but the character goes on with the control it had before the
    // call.
    m_pCurrentControl = remembered;
  }
  m_vSeqMotionOffset.setZero();
  // World space holds for one sequence only, so the next change removes the flag from the
  // character and the equipment.
  if (m_bWorldSpaceSequence) {
    m_bWorldSpaceSequence = false;
    RemoveSequenceFlags(SEQUENCE_FLAG_WORLD);
    if (m_pEquip) m_pEquip->RemoveSequenceFlags(SEQUENCE_FLAG_WORLD);
  }
  return 1;
}

void CMover::ChangeSequence(const char* name, int play) {
  const CallOut callOut(this);
  const uint32_t key = GetAnimIndex(VString(name));
  // The character names its new animation before the host hears of the change: a change
  // made from inside the notice starts from it, and is the one that stands.
  const uint32_t previous = (uint32_t)m_iAnimationIdx;
  m_iAnimationIdx = (int32_t)key;
  bool superseded = false;
  ChangeSequence(previous, key, play, 1, superseded);
  // The outer change has been replaced, so it must not touch the motion delta after the inner one.
  if (superseded) return;
  if (Vision::Editor.IsInEditor()) SetFixedMotionDelta(1);
}

void CMover::ChangeParticleTrigger(const char* name, VisSkeletalAnimControl_cl* control) {
  // Compared without regard to case: naming the same trigger again does nothing, so the particles
  // are not started anew.
  if (!name || vstricmp(name, m_sCurActionTriggerName) == 0) return;
  const CallOut callOut(this);
  VSequenceChangeDataObject_cl data;
  FillSequenceChangeData(data, name, control, 5);
  // Stored before the component is told, so a call with the same name from inside the handler
  // returns at once.
  m_sCurActionTriggerName = name;
  // The character's particle component takes the data object directly; without one nobody does.
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) {
    data.m_pSender = &QuenvarelCallbacks::Callbacks.OnSequenceChanged;
    particles->OnHandleCallback(&data);
  }
}

// ---------------------------------------------------------------- time, position, flags, speed

void CMover::ChangeSequenceTime(float time) {
  VTransitionStateMachine* sm = GetStateMachine();
  if (!sm) return;
  // The active control is made the current one first, so the other time and position methods work
  // on the sequence whose time is set here.
  m_pCurrentControl = sm->GetActiveControl();
  VAnimationEntity_cl::SetSequenceTime(time);
  if (m_pEquip) m_pEquip->SetSequenceTime(time);
}

void CMover::SetCurrentSequencePosition(float position) {
  VAnimationEntity_cl::SetCurrentSequencePosition(position, 0);
  if (m_pCurrentControl) {
    m_fCurSeqTime = m_pCurrentControl->GetCurrentSequenceTime();
    // The position is stored as given and the time is read back from the control.
    // SetCurrentSequenceTime works the other way round.
    m_fCurSeqPos = position;
  }
  if (m_pEquip) m_pEquip->SetCurrentSequencePosition(position, IsUpperCurrent());
}

void CMover::SetCurrentSequenceTime(float time) {
  VAnimationEntity_cl::SetCurrentSequenceTime(time, 0);
  if (m_pCurrentControl) {
    m_fCurSeqTime = time;
    m_fCurSeqPos = PositionOf(m_pCurrentControl);
  }
  if (m_pEquip) m_pEquip->SetCurrentSequenceTime(time, IsUpperCurrent());
}

void CMover::SetCurrentSequenceFlags(int flags) {
  // Asked once before anything changes, so the character and the equipment set their flags on the
  // same layer.
  const int upper = IsUpperCurrent();
  VAnimationEntity_cl::SetCurrentSequenceFlags(flags, upper);
  if (m_pEquip) m_pEquip->SetCurrentSequenceFlags(flags, upper);
}

float CMover::GetCurrentSequenceTime() const {
  // Without a control the answer is the time recorded last, for example by CheckAnimationEnd.
  return m_pCurrentControl ? m_pCurrentControl->GetCurrentSequenceTime() : m_fCurSeqTime;
}

int CMover::GetCurrentSequenceFlags() const { return m_pCurrentControl ? m_pCurrentControl->GetFlags() : 0; }

float CMover::GetCurrentAnimationLength() {
  VisAnimSequence_cl* seq = m_iAnimationIdx < 0 ? nullptr : GetAnimSeq((uint32_t)m_iAnimationIdx);
  return seq ? seq->GetLength() : 0.0f;
}

// During slow motion this gives the saved normal speed, so a caller does not take the slowed speed
// for the character's own.
float CMover::GetAnimationSpeed() const { return m_fSlowTime > 0.0f ? m_fNormalAnimSpeed : GetAnimSpeed(); }

void CMover::CheckAnimationEnd() {
  if (!m_pCurrentControl) return;
  // Only records position and time for use when the control is gone; it neither detects an end nor
  // reacts to one.
  m_fCurSeqPos = PositionOf(m_pCurrentControl);
  m_fCurSeqTime = m_pCurrentControl->GetCurrentSequenceTime();
}

void CMover::AnimationStop(float position) {
  // The position is set before the pause, so the animation freezes in the wanted pose.
  VAnimationEntity_cl::SetCurrentSequencePosition(position, 0);
  VAnimationEntity_cl::AnimPause();
  if (m_pEquip) {
    m_pEquip->SetCurrentSequencePosition(position, 0);
    m_pEquip->AnimPause();
  }
}

void CMover::AnimPause() {
  VAnimationEntity_cl::AnimPause();
  if (m_pEquip) m_pEquip->AnimPause();
}

void CMover::AnimPlay(bool resetTime) {
  VAnimationEntity_cl::AnimPlay(resetTime);
  if (m_pEquip) m_pEquip->AnimPlay(resetTime);
}

void CMover::SetFrameSkip(float skip) {
  VAnimationEntity_cl::SetFrameSkip(skip);
  if (m_pEquip) m_pEquip->SetFrameSkip(skip);
}

bool CMover::IsAnimPlay() const { return m_pCurrentControl && !m_pCurrentControl->IsPaused(); }

void CMover::SetAnimSpeed(float speed) {
  VAnimationEntity_cl::SetAnimSpeed(speed, 0);
  if (m_pEquip) m_pEquip->SetAnimSpeed(speed, IsUpperCurrent());
}

void CMover::SetSlowTime(float duration, float speed) {
  // Only the start of a slow period saves the normal speed. With normal speed 1.2, a second call
  // during the period would otherwise save the slowed value and 1.2 would be lost.
  if (duration > 0.0f && m_fSlowTime == 0.0f) {
    m_fNormalAnimSpeed = GetAnimSpeed();
    if (IsStatus(STATUS_SLOW_STANDING)) m_iSlowMovementState = 1;
    else if (std::fabs(m_MovePos.x) > 0.001f || std::fabs(m_MovePos.y) > 0.001f) m_iSlowMovementState = 2;
    else m_iSlowMovementState = 0;
  }
  // A duration of 0 ends the slow period and makes the given speed the new normal one, so the
  // caller has to pass the speed it wants to keep.
  if (duration == 0.0f) m_fNormalAnimSpeed = speed;
  m_fSlowTime = duration;
  m_fSlowSpeed = speed;
  SetAnimSpeed(speed);
}

// ---------------------------------------------------------------- layers

void CMover::UpperDamageAnimation(float time, uint32_t key) {
  VisAnimSequence_cl* seq = GetAnimSeq(key);
  if (!seq) return;
  VAnimationEntity_cl::UpperDamageAnimation(time, seq->GetName());
  if (m_pEquip) m_pEquip->UpperDamageAnimation(time, seq->GetName());
}

void CMover::UpperDamageAnimationClear() {
  VAnimationEntity_cl::UpperDamageAnimationClear();
  if (m_pEquip) m_pEquip->UpperDamageAnimationClear();
}

void CMover::BlendInUpperBodyAnimation(float blendTime, uint32_t key, int mode, float weight, float start) {
  const CallOut callOut(this);
  VisAnimSequence_cl* seq = GetAnimSeq(key);
  if (!seq) {
    CDebugLog::GetInstance()->ShowLog(0, "BlendInUpperBodyAnimation>> Not exist animation sequence.(%d)", (int)key);
    return;
  }
  // A negative start means joining the current sequence at its present position, so that the upper
  // body and the legs stay in step.
  if (start < 0.0f) start = PositionOf(m_pCurrentControl);
  // Without a blend time the rest of the sequence is used: a start of 0.25 in a sequence of 4
  // seconds gives 3. The start must therefore be settled first.
  if (blendTime <= 0.0f) blendTime = (1.0f - start) * seq->GetLength();
  // A copy of the name is used from here on, so it stays valid if one of the calls below lets the
  // sequence go.
  const VString name = seq->GetName();
  VAnimationEntity_cl::BlendInUpperBodyAnimation(blendTime, name, mode, weight, start);
  m_iUpperBodyKey = (int)key;
  m_fUpperBodyTimer = Vision::GetTimer()->GetTime();
  if (m_pEquip) m_pEquip->BlendInUpperBodyAnimation(blendTime, name, mode, weight, start);
  SetupPitchAnimation(name, start, GetAttackSpeedRate());
}

void CMover::BlendOutUpperBodyAnimation() {
  if (GetActiveUpperInput() == -1) return;
  VAnimationEntity_cl::BlendOutUpperBodyAnimation();
  // The current control may still be that of the upper body, which has just been blended out, so
  // it is moved to the active control of the state machine.
  if (VTransitionStateMachine* sm = GetStateMachine())
    if (sm->GetActiveControl()) m_pCurrentControl = sm->GetActiveControl();
  m_iUpperBodyKey = -1;
  if (m_pEquip) m_pEquip->BlendOutUpperBodyAnimation();
}

void CMover::SetPitchBlendAnimation(int control, uint32_t key, int loop, float speed, float start) {
  VAnimationEntity_cl::SetPitchBlendAnimation(control, key, loop, speed, start);
  VisAnimSequence_cl* seq = GetAnimSeq(key);
  if (!seq) {
    CDebugLog::GetInstance()->ShowLog(0, "SetPitchBlendAnimation>> Not exist animation sequence.(%d)", (int)key);
    return;
  }
  if (start < 0.0f) start = PositionOf(m_pCurrentControl);
  // The character's layer was set by key, while the equipment is given the name, so without a
  // sequence only the character's own layer has been asked to change.
  if (m_pEquip) m_pEquip->SetPitchBlendAnimation(control, seq->GetName(), loop, speed, start);
}

void CMover::UpdatePitchBlendWeight(float pitch) {
  if (m_pEquip) m_pEquip->UpdatePitchBlendWeight(pitch);
  VAnimationEntity_cl::UpdatePitchBlendWeight(pitch);
}

void CMover::ClearPitchBlendAnimation() {
  VAnimationEntity_cl::ClearPitchBlendAnimation();
  if (m_pEquip) m_pEquip->ClearPitchBlendAnimation();
}
