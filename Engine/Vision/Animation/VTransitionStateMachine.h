// Plays the full-body sequences of a model: one sequence at a time, blending
// from the old to the new one as the transition table says. Two controls take
// turns; the transition mixer holds both. A component of the entity it animates
// (entities only); the entity listens to its controls' events. The state machine
// listens too: with its forwarding switched on it sends its owner every event of
// its controls as the message VIS_MSG_TRANSITIONSTATEMACHINE, the end of a
// sequence that does not loop as the event VIS_TRANSITION_EVENT_SEQUENCE_END.
#pragma once

#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/IVObjectComponent.h"

class VisSkeleton_cl;
class VTransitionTable;
class VisSkeletalAnimControl_cl;
class VisSkeletalAnimSequence_cl;
class VisAnimNormalizeMixerNode_cl;
class IVisAnimEventListener_cl;
class VisBaseEntity_cl;

// The message of a forwarded event: iParamA the event id, iParamB the sending control.
#define VIS_MSG_TRANSITIONSTATEMACHINE 11007
// The id under which the end of a sequence that does not loop is forwarded.
#define VIS_TRANSITION_EVENT_SEQUENCE_END 4

class VISION_APIFUNC VTransitionStateMachine : public IVObjectComponent, public IVisAnimEventListener_cl {
 public:
  VTransitionStateMachine();
  ~VTransitionStateMachine() override;

  // Builds the two controls and the transition mixer on the skeleton; the
  // listener (may be null) receives the controls' events.
  bool Init(VisSkeleton_cl* skeleton, VTransitionTable* table, IVisAnimEventListener_cl* listener);
  // The same on the skeleton of the entity's mesh, the entity as listener. With
  // createAnimConfig the entity also gets a skeletal config that plays the
  // transition mixer. False when the entity has no mesh with a skeleton.
  bool Init(VisBaseEntity_cl* entity, VTransitionTable* table, bool createAnimConfig);
  bool IsInitialized() const { return m_pMixer != nullptr; }

  // Makes seq the playing state, blending from the current one. False for a null sequence.
  bool SetState(VisSkeletalAnimSequence_cl* seq);
  VisSkeletalAnimSequence_cl* GetActiveState() const;

  VisSkeletalAnimControl_cl* GetActiveControl() const { return m_pControls[m_iActive]; }
  VisSkeletalAnimControl_cl* GetInactiveControl() const { return m_pControls[1 - m_iActive]; }
  VisAnimNormalizeMixerNode_cl* GetTransitionMixer() const { return m_pMixer; }
  VTransitionTable* GetTransitionTable() const { return m_pTable; }
  bool IsBlending() const;
  // Ends a running blend: the active control alone at full weight.
  void ResetTransitionBlending();

  void AddEventListener(IVisAnimEventListener_cl* l);
  void RemoveEventListener(IVisAnimEventListener_cl* l);
  // Forwarding of the controls' events to the owner (off after construction).
  void SetEventForwarding(bool on) { m_bForwardEvents = on; }
  bool IsEventForwarding() const { return m_bForwardEvents; }
  void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) override;

  // Only entities take it. Leaving its owner, it stops sending the owner events.
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;

  V_DECLARE_DYNCREATE(VTransitionStateMachine)

 private:
  IVisAnimEventListener_cl* m_pOwnerListener = nullptr;
  void Release_();
  VTransitionTable* m_pTable = nullptr;
  VisSkeletalAnimControl_cl* m_pControls[2] = {nullptr, nullptr};
  VisAnimNormalizeMixerNode_cl* m_pMixer = nullptr;
  int m_iActive = 0;
  bool m_bForwardEvents = false;
};
