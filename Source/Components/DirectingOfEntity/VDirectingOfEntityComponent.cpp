/*
 * Plays named animations on the owning entity, and the sounds and particle effects of the prepared
 * infos. A play starts in PlayDirectEx, which puts an end event on the control and listens to it;
 * the event comes back through MessageFunction, which counts the repeats, runs the callback and
 * starts the next queued request. Tick runs the clocks of the delayed and the timed particle.
 * Several steps call host code that may detach or free the component, so a VCallOutScope is asked
 * afterwards before members are touched again. SetOwner ties the component to its owner and the
 * manager's list.
 */
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"

#include <cstring>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Characters/CMover.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"
#include "Components/EntitySkeletalAnimation.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Physics/vHavokCharacterController.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodManager.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VDirectingOfEntityComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

#define DIRECTING_INFO_VARS(n)                                                                                                       \
  DEFINE_CATEGORY(VDirectingOfEntityComponent, "Directing Info 0" #n ".")                                                            \
  DEFINE_VAR_VSTRING_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].strAnimName, "Set the animation name of directing", \
                              "", 0, 0, "dropdownlist(Animation)", "AnimName_" #n)                                                   \
  DEFINE_VAR_VSTRING_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].strSoundEvent,                                      \
                              "Set the fmod event name of directing", "", 0, 0, 0, "SoundEvent_" #n)                                 \
  DEFINE_VAR_VSTRING_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].strParticleFile,                                    \
                              "Set the particle file name of directing", "", 0, DISPLAY_HINT_FILEPATH, "filepicker(.xml)",           \
                              "ParticleFile_" #n)                                                                                    \
  DEFINE_VAR_GENERIC(VDirectingOfEntityComponent, m_arDirectingInfos[n].vParticleOffset, VULPTYPE_VECTOR_FLOAT,                      \
                     "Set the offset of particle.", "0/0/0", nullptr, 0, 0, "Particle Offset_" #n)                                   \
  DEFINE_VAR_FLOAT_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].fParticleDelayTime,                                   \
                            "Set the delay time(sec) of particle.", "0.0", 0, 0, "Particle DelayTime_" #n)                           \
  DEFINE_VAR_FLOAT_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].fParticleLifeTime,                                    \
                            "Set the life time(sec) of particle. if set 0 than play once.", "0.0", 0, 0, "Particle LifeTime_" #n)    \
  DEFINE_VAR_FLOAT_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].fParticleScale, "Set the scale of particle.", "1.0",  \
                            0, 0, "Particle Scale_" #n)                                                                              \
  DEFINE_VAR_FLOAT_AND_NAME(VDirectingOfEntityComponent, m_arDirectingInfos[n].fParticleRot,                                         \
                            "Set the particle orientation of x axis.", "0.0", 0, 0, "Particle Rot_" #n)

START_VAR_TABLE(VDirectingOfEntityComponent, VTypedObject, "Object DirectingOfEntity Component. Can be attached to VisBaseEntity_cl.",
                0, "DirectingOfEntity Component")
  DIRECTING_INFO_VARS(0)
  DIRECTING_INFO_VARS(1)
  DIRECTING_INFO_VARS(2)
  DIRECTING_INFO_VARS(3)
  DIRECTING_INFO_VARS(4)
  DEFINE_CATEGORY(VDirectingOfEntityComponent, "Common Variable.")
  DEFINE_VAR_VSTRING(VDirectingOfEntityComponent, m_strSoundProject, "Set the fmod event's project name.", "", 0, DISPLAY_HINT_FILEPATH,
                     "filepicker(.fev)")
  DEFINE_VAR_INT(VDirectingOfEntityComponent, m_iBatchLayerFilter,
                 "TB_MazeInfo의 Maze_Difficulty_Type값과 숫자 동일하게 설정.. Bit0(Normal),Bit1(VeryHard),Bit2(Expert),Bit3~27(Stage01~25)",
                 "4294967295", 0, 0)
  DEFINE_VAR_BOOL(VDirectingOfEntityComponent, m_bCheckAlphaObject, "If true, object will be check alpha blend when player closed.",
                  "FALSE", 0, 0)
  DEFINE_CATEGORY(VDirectingOfEntityComponent, "- Test Variable.")
  DEFINE_VAR_BOOL(VDirectingOfEntityComponent, TestStart, "If enabled, object will be start anim, sound, fx", "FALSE", 0, 0)
  DEFINE_VAR_INT(VDirectingOfEntityComponent, TestIndex, "Index of test directing info.", "0", 0, 0)
END_VAR_TABLE

namespace {
// The engine time of the last editor test play, shared by all components.
float s_fLastTestTime = -1.0f;
// Used by PlayEvent in the editor when m_strSoundProject is empty.
constexpr const char* kEditorSoundProject = "Sounds/DR_Project";
// MessageFunction takes this event id as an end of the animation too, beside the id registered for
// "DE_EndEvent".
constexpr int kNumberedEndEvent = 4;
}  // namespace

VDirectingOfEntityComponent::VDirectingOfEntityComponent(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {}

VDirectingOfEntityComponent::~VDirectingOfEntityComponent() {
  // A component destroyed while still owned tells the host as a detach would. A handler's
  // exception cannot go on from a destructor: it is reported (Base/VNoThrow.h). It is on its
  // way out: the handler gets no new particle.
  SetOutForGood();
  // A component that was detached first has no owner here; SetOwner has told the host already, so
  // the notice is not sent twice.
  if (GetOwner() && m_bCheckAlphaObject)
    VNoThrow::Run("the destruction of a directing component (its owner's change told)", [this] {
      VTypedObjectCallbackData data(&QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged, GetOwner());
      QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged.TriggerCallbacks(&data);
    });
  FinishParticle();
  // The callback and the waiting requests are dropped without being run.
  m_Callback = nullptr;
  m_Queue.clear();
}

VisObject3D_cl* VDirectingOfEntityComponent::OwnerObject() const { return vdynamic_cast<VisObject3D_cl>(GetOwner()); }

hkvVec3 VDirectingOfEntityComponent::OwnerPosition() const {
  VisObject3D_cl* o = OwnerObject();
  return o ? o->GetPosition() : hkvVec3();
}

// ---------------------------------------------------------------- playing

void VDirectingOfEntityComponent::PlayDirectEx(const char* szName, int iCount, bool bClearQueue, VDirectingCallback callback) {
  // A disabled component or a null name drops the request, and its callback is not run.
  if (!m_bEnabled || !szName) return;
  // A count of 1 plays once; -1 and counts above 1 need a looping control, whose end events
  // MessageFunction then counts.
  const bool loop = iCount == -1 || iCount > 1;
  // Copied first, because ChangeSequence can reach host code and szName may point into a string
  // that such code changes.
  const VString name(szName);
  VSmartPtr<VisSkeletalAnimControl_cl> skeletal;
  VisVertexAnimControlPtr vertex;
  if (CMover* mover = vdynamic_cast<CMover>(GetOwner())) {
    // The character tells the host of the change (hub member 0); the host may take
    // this component off meanwhile, which ends the play here.
    VCallOutScope<VDirectingOfEntityComponent> scope(this);
    mover->ChangeSequence(name, 1);
    if (scope.IsTakenAway()) return;
    skeletal = mover->GetAnimationControl();
    if (!skeletal) return;
  } else {
    VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
    const int flags = loop ? VANIMCTRL_LOOP : 0;
    skeletal = StartEntitySkeletalAnimation(entity, name, flags, 1.0f);
    // A prop without a skeletal sequence of the name plays its vertex animation.
    if (!skeletal) vertex = StartEntityVertexAnimation(entity, name, flags, 1.0f);
    // Nothing started: the component's fields are still untouched, so the former play, its
    // callback and the queue stay as they were.
    if (!skeletal && !vertex) return;
  }
  VisAnimControl_cl* control = skeletal ? static_cast<VisAnimControl_cl*>(skeletal.GetPtr()) : vertex.GetPtr();
  const VisAnimSequence_cl* seq = skeletal ? static_cast<const VisAnimSequence_cl*>(skeletal->GetAnimSequence()) : vertex->GetAnimSequence();
  // The control's former listeners (the character itself) hear nothing more of it.
  control->RemoveAllEventListeners();
  // Both pointers are set on every play, one of them to null. A skeletal control left over from an
  // earlier play would hide a new vertex control, since HeldControl looks at the skeletal one
  // first.
  m_spAnimControl = skeletal;
  m_spVertexAnimControl = vertex;
  m_sCurrentAnim = name;
  m_iRemainCount = iCount;
  m_bLoop = loop;
  // The callback of a play that is cut short by this one is replaced without being run.
  m_Callback = std::move(callback);
  if (bClearQueue) m_Queue.clear();
  m_iEndEventId = Vision::Animations.RegisterEvent("DE_EndEvent");
  // The end event sits at the sequence's full length, so it fires once per pass; its id is kept
  // for MessageFunction to recognise.
  if (seq) SetControlEndEvent(control, m_iEndEventId, seq->GetLength());
  control->AddEventListener(this);
}

// Whether something plays is judged by m_sCurrentAnim, which is set when a play starts and reset
// when it completes. A paused play therefore still counts, and new requests wait behind it.
void VDirectingOfEntityComponent::PlayEx(const char* szName, int iCount, VDirectingCallback callback) {
  if (!m_bEnabled) return;
  if (!m_sCurrentAnim.IsEmpty()) {
    m_Queue.push_back({VString(szName ? szName : ""), iCount, std::move(callback)});
    return;
  }
  // With no current play the request starts at once and clears requests still waiting in the
  // queue.
  PlayDirectEx(szName, iCount, true, std::move(callback));
}

void VDirectingOfEntityComponent::Pause() {
  if (VisAnimControl_cl* control = HeldControl()) control->SetPause(true);
}

// Goes on with the current play if there is one; otherwise takes the first waiting request from
// the queue.
void VDirectingOfEntityComponent::Resume() {
  if (!m_bEnabled) return;
  if (VisAnimControl_cl* control = HeldControl(); control && !m_sCurrentAnim.IsEmpty()) {
    // The loop flag is set again from m_bLoop, because SetAnimationFlag may have replaced the
    // control's flags since the play began.
    if (m_bLoop) control->AddFlags(VANIMCTRL_LOOP);
    else control->RemoveFlags(VANIMCTRL_LOOP);
    if (control->IsPaused()) control->Play(false);
    return;
  }
  if (m_Queue.empty()) return;
  VDirectingPlayRequest_t request = std::move(m_Queue.front());
  m_Queue.pop_front();
  // The queue is not cleared here, so the requests behind this one keep their turn.
  PlayDirectEx(request.m_sAnimName, request.m_iCount, false, std::move(request.m_Callback));
}

bool VDirectingOfEntityComponent::IsPlaying() const { return HeldControl() && !m_sCurrentAnim.IsEmpty(); }

// Tells whether requests wait behind the held control, not whether the control still runs: with an
// empty queue it is true during the last animation as well. IsPlaying answers for the current
// play.
bool VDirectingOfEntityComponent::IsPlayComplete() const { return !HeldControl() || m_Queue.empty(); }

VisAnimControl_cl* VDirectingOfEntityComponent::HeldControl() const {
  if (m_spAnimControl) return m_spAnimControl.GetPtr();
  return m_spVertexAnimControl.GetPtr();
}

// An event from a control that a newer play has replaced is refused, so it cannot count against
// the current play. Zero is refused first, because it would otherwise equal the pointer of
// whichever kind is not in use.
bool VDirectingOfEntityComponent::IsHeldControl(intptr_t sender) const {
  // Each kind of control sends itself as its own class.
  if (!sender) return false;
  return sender == (intptr_t)m_spAnimControl.GetPtr() || sender == (intptr_t)m_spVertexAnimControl.GetPtr();
}

// Acts for characters only: takes over the control the character uses now. Its listeners are
// removed, this component among them, so its events reach MessageFunction again only after the
// next PlayDirectEx.
void VDirectingOfEntityComponent::UpdateAnimControl() {
  CMover* mover = vdynamic_cast<CMover>(GetOwner());
  if (!mover) return;
  m_spAnimControl = mover->GetAnimationControl();
  m_spVertexAnimControl = nullptr;
  if (m_spAnimControl) m_spAnimControl->RemoveAllEventListeners();
}

int VDirectingOfEntityComponent::GetAnimationFlag() const {
  const VisAnimControl_cl* control = HeldControl();
  return control ? control->GetFlags() : 0;
}

void VDirectingOfEntityComponent::SetAnimationFlag(int iFlags) {
  if (VisAnimControl_cl* control = HeldControl()) control->SetFlags(iFlags);
}

void VDirectingOfEntityComponent::PlayEvent(int iIndex) {
  // The unsigned comparison also refuses negative indices: -1 becomes 4294967295, which is not
  // below 5.
  if (!m_bEnabled || (unsigned int)iIndex >= (unsigned int)DIRECTING_INFO_COUNT) return;
  // The animation change, the stop of the former sound and the sound request reach the
  // host, which may take this component off its owner meanwhile: the rest of the
  // directing is then left out.
  VCallOutScope<VDirectingOfEntityComponent> scope(this);
  VisTypedEngineObject_cl* const owner = GetOwner();
  VDirectingInfo_t& info = m_arDirectingInfos[iIndex];
  // Played once with the queue cleared: a directing replaces whatever was waiting. An info without
  // an animation name leaves the current play and the queue alone.
  if (!info.strAnimName.IsEmpty()) PlayDirectEx(info.strAnimName, 1, true, VDirectingCallback());
  if (scope.IsTakenAway()) return;
  // The former sound is let go of before m_spSoundEvent can be given the new one, even when this
  // info has no sound.
  SetSoundStop();
  if (scope.IsTakenAway()) return;
  if (!info.strSoundEvent.IsEmpty()) {
    // In the editor the component creates and starts the event itself; in the game it asks the
    // host through PlaySoundEvent.
    if (Vision::Editor.IsInEditor()) {
      const char* project = m_strSoundProject.IsEmpty() ? kEditorSoundProject : m_strSoundProject.AsChar();
      m_spSoundEvent = VFmodManager::GlobalManager().CreateEvent(project, info.strSoundEvent, 0);
      if (m_spSoundEvent) {
        m_spSoundEvent->SetName(info.strSoundEvent);
        m_spSoundEvent->SetProgramVolume(1.0f);
        m_spSoundEvent->SetMuted(false);
        // Placed at the owner before Start, so the sound is heard from there from its beginning.
        m_spSoundEvent->SetPosition(OwnerPosition());
        m_spSoundEvent->Start();
        if (scope.IsTakenAway()) return;
      }
    } else {
      PlaySoundEvent(info.strSoundEvent);
      if (scope.IsTakenAway()) return;
    }
  }
  if (!info.strParticleFile.IsEmpty()) {
    if (info.fParticleDelayTime > 0.0f) {
      // Only the index is kept, and Tick reads the info when the delay is over. There is one slot:
      // a second delayed directing replaces one that is still pending, whose effect is then not
      // made.
      m_iDelayedParticle = iIndex;
      m_fParticleDelay = info.fParticleDelayTime;
    } else {
      CreateParticle(info.strParticleFile, info.fParticleLifeTime, info.vParticleOffset, info.fParticleScale, info.fParticleRot);
    }
  }
  if (owner) {
    const bool rigid = owner->GetComponentOfType<vHavokRigidBody>() != nullptr;
    // The host is told when there is a rigid body or the alpha check is wanted. Without a body the
    // check must be on to get here, so m_iCheckAlpha is 1; with a body it follows
    // m_bCheckAlphaObject and may be 0.
    if (rigid || m_bCheckAlphaObject) {
      VDirectingOfEntityDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnDirectingOfEntity);
      data.m_iCheckAlpha = rigid ? (m_bCheckAlphaObject ? 1 : 0) : 1;
      data.m_iHasRigidBody = rigid ? 1 : 0;
      data.m_pOwner = owner;
      QuenvarelCallbacks::Callbacks.OnDirectingOfEntity.TriggerCallbacks(&data);
    }
  }
}

// ---------------------------------------------------------------- sound and particles

void VDirectingOfEntityComponent::SetSoundEvent(VFmodEvent* pEvent) {
  // A null event just drops the reference held so far.
  m_spSoundEvent = pEvent;
  if (pEvent) pEvent->SetOwnerObject(this);
}

void VDirectingOfEntityComponent::SetSoundStop() {
  if (!m_spSoundEvent) return;
  int lengthMs = 0, positionMs = 0;
  // An event still playing at or past its own length is one that repeats. With a length of 2000
  // ms, one at 3500 ms is stopped, while one at 800 ms is left to play out by itself.
  if (m_spSoundEvent->GetInfo(lengthMs, positionMs) && lengthMs <= positionMs && m_spSoundEvent->IsPlaying()) m_spSoundEvent->Stop();
  m_spSoundEvent = nullptr;
}

void VDirectingOfEntityComponent::PlaySoundEvent(const char* szEventName) {
  if (!m_bEnabled) return;
  VFmodEventPlayDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnFmodEventPlay);
  data.m_sProjectName = m_strSoundProject;
  data.m_sEventName = szEventName ? szEventName : "";
  data.m_vPosition = OwnerPosition();
  data.m_bFlag = false;
  // Lets the handler reach this component, for instance to hand over the event it made through
  // SetSoundEvent.
  data.m_pComponent = this;
  QuenvarelCallbacks::Callbacks.OnFmodEventPlay.TriggerCallbacks(&data);
}

void VDirectingOfEntityComponent::FinishParticle() {
  // Let go of before it finishes, so nothing of it stays with the component whatever happens.
  if (const VisParticleEffectPtr particle = std::exchange(m_spParticle, nullptr)) {
    // A timed effect was made with this switched off; without switching it on here it would not be
    // removed after finishing.
    particle->SetRemoveWhenFinished(true);
    particle->Finish();
  }
  m_spParticleFile = nullptr;
}

void VDirectingOfEntityComponent::CreateParticle(const char* szFile, float fLifeTime, hkvVec3& vOffset, float fScale, float fRotX) {
  if (!m_bEnabled || !ServesItsOwner()) return;
  // The former effect ends even if the new file then fails to load; in that case the component is
  // left without one.
  FinishParticle();
  const hkvVec3 position = OwnerPosition() + vOffset;
  m_spParticleFile = VisParticleGroupManager_cl::GlobalManager().LoadFromFile(szFile);
  if (!m_spParticleFile) return;
  m_spParticle = m_spParticleFile->CreateParticleEffectInstance(position, hkvVec3(fRotX, 0.0f, 0.0f), 0);
  if (!m_spParticle) return;
  // The effect's making may call out (a component of the engine's joins it): a component that
  // set out on its way there keeps none.
  if (!ServesItsOwner()) {
    FinishParticle();
    return;
  }
  m_spParticle->SetScaling(fScale);
  // A timed effect must not remove itself, since Tick ends it when m_fParticleLife runs out. With
  // a life of 0 or less the effect plays once and is removed by itself.
  if (fLifeTime > 0.0f) {
    m_fParticleLife = fLifeTime;
    m_spParticle->SetRemoveWhenFinished(false);
  } else {
    m_spParticle->SetRemoveWhenFinished(true);
  }
  m_spParticleFile->AddResourceFlag(0x200);
}

void VDirectingOfEntityComponent::RemoveHavokPhsycis(bool bRemove) {
  // False does nothing: a controller once removed is not put back by this method.
  if (!bRemove || !GetOwner()) return;
  if (vHavokCharacterController* cc = GetOwner()->GetComponentOfType<vHavokCharacterController>()) GetOwner()->RemoveComponent(cc);
}

void VDirectingOfEntityComponent::CheckBatchLayerBitmask(int iLayer) {
  // Layers below zero name no layer: -1 means all, the others are ignored.
  if (iLayer < 0 || Vision::Editor.IsInEditor() || !GetOwner()) return;
  // One bit of the filter stands for each layer, taken modulo 32. With a filter of 5 (bits 0 and
  // 2), layers 0 and 2 enable the component and layer 1 disables it; layer 34 falls on bit 2
  // again.
  if (m_iBatchLayerFilter & (1u << (iLayer % 32))) {
    m_bEnabled = true;
    return;
  }
  // From here on plays, queued requests, directings, sounds and particles are refused until a
  // layer inside the filter is checked.
  m_bEnabled = false;
  // Hiding the owner may reach the host (its override): taken off meanwhile, the
  // component switches no rigid body.
  VCallOutScope<VDirectingOfEntityComponent> scope(this);
  if (VisObject3D_cl* o = OwnerObject()) o->SetVisibleBitmask(0);
  if (scope.IsTakenAway()) return;
  // The first parameter 0 makes MessageFunction switch the owner's rigid body off.
  Vision::Game.SendMsg(this, MSG_RIGIDBODY_ACTIVE, 0, 0);
}

void VDirectingOfEntityComponent::Tick(float dt) {
  if (m_fParticleDelay > 0.0f && m_iDelayedParticle != -1) {
    // A delay of 0.5 s at steps of 0.2 s goes to 0.3, 0.1 and -0.1, so the effect is made in the
    // third step.
    m_fParticleDelay -= dt;
    if (m_fParticleDelay <= 0.0f) {
      m_fParticleDelay = 0.0f;
      VDirectingInfo_t& info = m_arDirectingInfos[m_iDelayedParticle];
      CreateParticle(info.strParticleFile, info.fParticleLifeTime, info.vParticleOffset, info.fParticleScale, info.fParticleRot);
      // -1 marks that no effect is pending; GetPendingParticleIndex reports the same value.
      m_iDelayedParticle = -1;
    }
    // While a delayed effect is pending, the life of the present one does not count down.
    return;
  }
  if (m_fParticleLife > 0.0f) {
    m_fParticleLife -= dt;
    if (m_fParticleLife <= 0.0f) {
      // The life is over: the effect is told to finish and its references are dropped.
      FinishParticle();
      m_fParticleLife = 0.0f;
    }
  }
}

// ---------------------------------------------------------------- engine component

bool VDirectingOfEntityComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instances of VisBaseEntity_cl or derived classes.";
    return false;
  }
  return true;
}

bool VDirectingOfEntityComponent::ServesItsOwner() const {
  VisTypedEngineObject_cl* owner = GetOwner();
  if (IsOnItsWayOut() || !owner) return false;
  const VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(owner);
  // An owner that is not an entity has no disposal state to ask about and counts as served.
  return !entity || !entity->IsDisposing();
}

void VDirectingOfEntityComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // The host hears of a detach (member 29) before the component leaves its owner. A handler
  // that throws there passes its exception on once the component has left all the same
  // (off the manager's list, its former owner's controls let go of). From that notice on the
  // component is on its way out: the handler gets no new particle. It is held while this runs,
  // attach or detach.
  const auto detach = BeginDeInit(!pOwner && GetOwner());
  VFirstThrow throws;
  // This has to run before the base class changes the owner, because the notice carries
  // GetOwner(), still the old owner at this point.
  if (GetOwner() && !pOwner && m_bCheckAlphaObject)
    throws.Run("a directing component's detach (its owner's change told)", [this] {
      VTypedObjectCallbackData data(&QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged, GetOwner());
      QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged.TriggerCallbacks(&data);
    });
  IVObjectComponent::SetOwner(pOwner);
  // The flag is only ever set here; a detach leaves it on the character.
  if (CMover* mover = vdynamic_cast<CMover>(pOwner)) mover->SetObjectFlag(CHARACTER_DIRECTED_FLAG);
  if (pOwner) {
    VDirectingOfEntityComponentManager::GlobalManager().Add(this);
  } else {
    // The controls of the former owner go with it: nothing of them is kept.
    StopListeningToAnimations();
    // Without this the old controls would stay alive through these pointers, and IsPlaying could
    // go on answering true for an entity the component has left.
    m_spAnimControl = nullptr;
    m_spVertexAnimControl = nullptr;
    VDirectingOfEntityComponentManager::GlobalManager().Remove(this);
  }
  // Done on attach too, so an effect made for one owner does not go on under the next.
  FinishParticle();
  // Comes last, so that an exception from the notice cannot skip any of the steps above.
  throws.Rethrow();
}

// Skeletal and vertex events are both passed to MessageFunction, so repeats, callback and queue
// are handled in one place.
void VDirectingOfEntityComponent::OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) {
  MessageFunction(MSG_ANIM_EVENT, event.iEventID, (intptr_t)control);
}

void VDirectingOfEntityComponent::OnVertexAnimationEvent(VisVertexAnimControl_cl* control, const VisAnimEvent_cl& event) {
  MessageFunction(MSG_ANIM_EVENT, event.iEventID, (intptr_t)control);
}

void VDirectingOfEntityComponent::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID == MSG_ANIM_EVENT) {
    if ((iParamA != kNumberedEndEvent && iParamA != m_iEndEventId) || !iParamB) return;
    if (!IsHeldControl(iParamB)) return;
    // A count of 3 goes to 2 and then 1 on the first two ends, and the third completes the play. A
    // count of -1 moves further below zero, away from 1, and so goes on looping.
    if (m_iRemainCount != 1) {
      --m_iRemainCount;
      return;
    }
    // Reset before the callback runs, so IsPlaying is false inside it and a PlayEx made there
    // starts at once instead of queueing.
    m_sCurrentAnim.Reset();
    // Taken out before the call: a callback may start the next play with its own callback.
    VDirectingCallback done = std::move(m_Callback);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly.
    m_Callback = nullptr;
    if (done) {
      // The callback may also take this component off its owner (which may free it)
      // or clear its queue: the queue goes on only while the component is owned.
      VCallOutScope<VDirectingOfEntityComponent> scope(this);
      done();
      if (!GetOwner() || scope.IsTakenAway()) return;
    }
    // If the callback has started a play of its own, m_sCurrentAnim is filled again and the queue
    // waits for the end of that play.
    if (!m_Queue.empty() && m_sCurrentAnim.IsEmpty()) {
      // Moved out before the pop, which destroys the front element; the play may also reach host
      // code that changes the queue.
      VDirectingPlayRequest_t request = std::move(m_Queue.front());
      m_Queue.pop_front();
      PlayDirectEx(request.m_sAnimName, request.m_iCount, false, std::move(request.m_Callback));
    }
  } else if (iID == MSG_RIGIDBODY_ACTIVE) {
    if (GetOwner())
      if (vHavokRigidBody* body = GetOwner()->GetComponentOfType<vHavokRigidBody>()) body->SetActive(iParamA != 0);
  }
}

void VDirectingOfEntityComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  IVObjectComponent::OnVariableValueChanged(pVar, value);
  // Changes count only in the editor and on an owned component; otherwise the value is stored
  // without any further effect.
  if (!pVar || !GetOwner() || !Vision::Editor.IsInEditor()) return;
  if (strcmp(pVar->GetName(), "TestStart") == 0) {
    if (!Vision::Editor.IsAnimatingOrPlaying() || TestIndex < 0 || TestIndex >= DIRECTING_INFO_COUNT) return;
    const float now = Vision::GetTimer()->GetTime();
    // The time is shared by all components, so when several of them get TestStart at the same
    // engine time, only the first one plays.
    if (now == s_fLastTestTime) return;
    s_fLastTestTime = now;
    PlayEvent(TestIndex);
  } else if (strcmp(pVar->GetName(), "m_iBatchLayerFilter") == 0) {
    CheckBatchLayerBitmask(VDirectingOfEntityComponentManager::GlobalManager().GetCurrentBatchLayer());
  }
}

void VDirectingOfEntityComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    ar >> version;
    // An unknown version gives no known layout to read by, so the component keeps its present
    // values.
    if (version > ARCHIVE_VERSION || version < 0) {
      CDebugLog::GetInstance()->ShowLog(1, "VDirectingOfEntityComponent: archive version %d is not known (at most %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    // Everything is read into locals first and copied over only when the whole record has arrived,
    // so a truncated archive leaves the component unchanged.
    VDirectingInfo_t infos[DIRECTING_INFO_COUNT];
    for (VDirectingInfo_t& info : infos) {
      ar >> info.strAnimName >> info.strSoundEvent >> info.strParticleFile;
      ar >> info.vParticleOffset.x >> info.vParticleOffset.y >> info.vParticleOffset.z;
      ar >> info.fParticleLifeTime >> info.fParticleScale;
      // Later versions added fields: the delay came with 2, the rotation with 3 and the alpha
      // check with 4. A version 2 record has a delay but no rotation, which then keeps its default
      // of 0.
      if (version > 2) ar >> info.fParticleRot;
      if (version > 1) ar >> info.fParticleDelayTime;
    }
    VString project;
    // All bits set lets every layer pass.
    uint32_t filter = 0xFFFFFFFFu;
    int32_t checkAlpha = FALSE;
    ar >> project >> filter;
    if (version > 3) ar >> checkAlpha;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "VDirectingOfEntityComponent: the archive ends inside the component (%s).",
                                        ar.GetLastError());
      return;
    }
    // The read has succeeded as a whole; only now are the members replaced.
    for (int i = 0; i < DIRECTING_INFO_COUNT; ++i) m_arDirectingInfos[i] = infos[i];
    m_strSoundProject = project;
    m_iBatchLayerFilter = filter;
    m_bCheckAlphaObject = checkAlpha;
  } else {
    // Saving uses the newest layout. The order of the fields must match the loading branch
    // exactly, with the rotation before the delay, and a new field needs a higher ARCHIVE_VERSION
    // and a version check when loading.
    ar << ARCHIVE_VERSION;
    for (const VDirectingInfo_t& info : m_arDirectingInfos) {
      ar << info.strAnimName << info.strSoundEvent << info.strParticleFile;
      ar << info.vParticleOffset.x << info.vParticleOffset.y << info.vParticleOffset.z;
      ar << info.fParticleLifeTime << info.fParticleScale << info.fParticleRot << info.fParticleDelayTime;
    }
    ar << m_strSoundProject << (uint32_t)m_iBatchLayerFilter << (int32_t)m_bCheckAlphaObject;
  }
}
