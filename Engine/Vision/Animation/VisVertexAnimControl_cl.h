// Plays one vertex-animation sequence (a sequence of type VIS_MODELANIM_VERTEX):
// time, speed, looping, pause and the events it crosses (VisAnimControl_cl). The
// vertex deformer of an animation config advances the controls it holds.
#pragma once

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisAnimControl_cl.h"
#include "Vision/Animation/VisAnimSequence_cl.h"

class VISION_APIFUNC VisVertexAnimControl_cl : public VRefCounter, public VisAnimControl_cl {
 public:
  explicit VisVertexAnimControl_cl(int flags) : VisAnimControl_cl(flags) {}
  ~VisVertexAnimControl_cl() override;

  // A new sequence also gives the control a fresh copy of the sequence's events.
  void SetAnimSequence(VisAnimSequence_cl* seq);
  VisAnimSequence_cl* GetAnimSequence() const { return m_spSequence; }

  // Advances the time by dt times the speed; a control that does not loop stops at the end.
  void Update(float dt);
  // Time in seconds, clamped to the sequence; no events are sent for a jump (a value
  // that is not finite is refused).
  void SetCurrentSequenceTime(float t);

 protected:
  void SendTo(IVisAnimEventListener_cl* l, const VisAnimEvent_cl& e) override;

 private:
  VSmartPtr<VisAnimSequence_cl> m_spSequence;
};

typedef VSmartPtr<VisVertexAnimControl_cl> VisVertexAnimControlPtr;
