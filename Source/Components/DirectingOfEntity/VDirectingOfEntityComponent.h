// Directs a prop for the level designers: up to five prepared directing infos
// (an animation, a sound event and a particle effect each) played on request by
// doors, event boxes, scripts or the host; a general animation player with a
// first-in-first-out queue and a completion callback per request; a filter that
// disables and hides the entity when the host's batch layer is outside its mask.
#pragma once

#include <deque>
#include <functional>

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/VMakerOfParts.h"
#include "Sound/VFmodEvent.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/IVObjectComponent.h"

class VFmodEvent;

// One directing info; the member names also name the editor variables.
struct VDirectingInfo_t {
  VString strAnimName;
  VString strSoundEvent;
  VString strParticleFile;
  hkvVec3 vParticleOffset;
  float fParticleDelayTime = 0.0f;  // seconds before the effect appears; 0 at once
  float fParticleLifeTime = 0.0f;   // seconds the effect lives; 0 plays once
  float fParticleScale = 1.0f;
  float fParticleRot = 0.0f;        // orientation about the x axis
};

typedef std::function<void()> VDirectingCallback;

struct VDirectingPlayRequest_t {
  VString m_sAnimName;
  int m_iCount = 1;
  VDirectingCallback m_Callback;
};

class V_EXPORT VDirectingOfEntityComponent : public IVObjectComponent,
                                             public IVisAnimEventListener_cl,
                                             public VMakerOfParts<VDirectingOfEntityComponent> {
 public:
  static constexpr int DIRECTING_INFO_COUNT = 5;
  static constexpr char ARCHIVE_VERSION = 4;
  // The message of an animation event (a: event id, b: the control) and the one that
  // switches the owner's rigid body (a: active).
  static constexpr int MSG_ANIM_EVENT = 0x10000;
  static constexpr int MSG_RIGIDBODY_ACTIVE = 0x10004;
  // Set on a character that carries this component.
  static constexpr unsigned int CHARACTER_DIRECTED_FLAG = 0x200000u;

  explicit VDirectingOfEntityComponent(int iComponentFlags = 0);
  ~VDirectingOfEntityComponent() override;

  // Plays at once; the callback runs when the play completes (count -1 loops forever).
  void PlayDirectEx(const char* szName, int iCount, bool bClearQueue, VDirectingCallback callback);
  void PlayDirect(const char* szName, int iCount) { PlayDirectEx(szName, iCount, true, VDirectingCallback()); }
  // Queues behind a playing animation, else plays at once.
  void PlayEx(const char* szName, int iCount, VDirectingCallback callback);
  void Play(const char* szName, int iCount) { PlayEx(szName, iCount, VDirectingCallback()); }
  // Plays directing info 0..4.
  void PlayEvent(int iIndex);
  void Pause();
  void Resume();
  bool IsPlaying() const;
  bool IsPlayComplete() const;
  const VString& GetCurrentAnim() const { return m_sCurrentAnim; }
  // The control of the current play: a skeletal one (GetAnimControl; a character's, or a
  // prop's skeletal sequence) or a vertex one (a prop without a skeletal sequence of the name).
  VisSkeletalAnimControl_cl* GetAnimControl() const { return m_spAnimControl.GetPtr(); }
  VisVertexAnimControl_cl* GetVertexAnimControl() const { return m_spVertexAnimControl.GetPtr(); }
  void UpdateAnimControl();
  int GetAnimationFlag() const;
  void SetAnimationFlag(int iFlags);
  int GetRemainingCount() const { return m_iRemainCount; }
  int GetQueueLength() const { return (int)m_Queue.size(); }

  void SetSoundEvent(VFmodEvent* pEvent);
  VFmodEvent* GetSoundEvent() const { return m_spSoundEvent.GetPtr(); }
  // Stops a current event that plays on (a looping one); forgets it in every case.
  void SetSoundStop();
  // Asks the host to play the event at the owner (hub member 8).
  void PlaySoundEvent(const char* szEventName);
  // Makes the particle at the owner (the former one finishes). Only for the owner the
  // component is on: a component on its way out (being taken off, from its detach notice on,
  // or being destroyed), off its owner, or whose owner is being disposed of makes none.
  void CreateParticle(const char* szFile, float fLifeTime, hkvVec3& vOffset, float fScale, float fRotX);
  VisParticleEffect_cl* GetParticleEffect() const { return m_spParticle.GetPtr(); }
  void RemoveHavokPhsycis(bool bRemove);
  void SetDeathDirecting(bool b) { m_bDeathDirecting = b; }
  bool GetDeathDirecting() const { return m_bDeathDirecting; }
  void CheckBatchLayerBitmask(int iLayer);
  bool IsEnabled() const { return m_bEnabled; }
  int GetPendingParticleIndex() const { return m_iDelayedParticle; }

  // The manager's per-frame step: the delayed particle and the particle's life.
  void Tick(float dt);

  VDirectingInfo_t& GetDirectingInfo(int i) { return m_arDirectingInfos[i]; }

  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void Serialize(VArchive& ar) override;
  void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) override;
  void OnVertexAnimationEvent(VisVertexAnimControl_cl* control, const VisAnimEvent_cl& event) override;

  V_DECLARE_SERIAL(VDirectingOfEntityComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VDirectingOfEntityComponent)

  VString m_strSoundProject;
  VDirectingInfo_t m_arDirectingInfos[DIRECTING_INFO_COUNT];
  unsigned int m_iBatchLayerFilter = 0xFFFFFFFFu;
  BOOL m_bCheckAlphaObject = FALSE;
  bool TestStart = false;
  int TestIndex = 0;

 private:
  void FinishParticle();
  // Whether the component may make its particle: on an owner that is not being disposed of,
  // and not on its way out (Plugin/VMakerOfParts.h: taken off its owner, from the notice of
  // it on, or its destruction under way).
  bool ServesItsOwner() const;
  // The control of the current play, whichever kind; null without one.
  VisAnimControl_cl* HeldControl() const;
  // Whether the sender of an animation event is the control of the current play.
  bool IsHeldControl(intptr_t sender) const;
  VisObject3D_cl* OwnerObject() const;
  hkvVec3 OwnerPosition() const;

  std::deque<VDirectingPlayRequest_t> m_Queue;
  VString m_sCurrentAnim;
  bool m_bLoop = false;
  int m_iRemainCount = 0;
  VDirectingCallback m_Callback;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spAnimControl;
  VisVertexAnimControlPtr m_spVertexAnimControl;
  VFmodEventPtr m_spSoundEvent;
  bool m_bDeathDirecting = false;
  int m_iEndEventId = 0;
  bool m_bEnabled = true;
  int m_iDelayedParticle = -1;
  float m_fParticleDelay = 0.0f;
  float m_fParticleLife = 0.0f;
  VisParticleEffectFilePtr m_spParticleFile;
  VisParticleEffectPtr m_spParticle;
};
