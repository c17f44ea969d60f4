/*
 * Connects a skeletal sequence to the time-keeping of the control base. Updates and jumps move the
 * current time using the sequence's length, and a later pose request samples the sequence at that
 * time. The control owns one counted reference to its sequence, which SetAnimSequence takes and
 * gives back.
 */
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"

#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

VisSkeletalAnimControl_cl::VisSkeletalAnimControl_cl(VisSkeleton_cl* skeleton, int flags)
    : IVisAnimResultGenerator_cl(skeleton), VisAnimControl_cl(flags) {}

VisSkeletalAnimControl_cl::~VisSkeletalAnimControl_cl() {
  RemoveAllEventListeners();
  // Setting null gives back the reference held on the sequence.
  SetAnimSequence(nullptr);
}

float VisSkeletalAnimControl_cl::Length() const { return m_pSequence ? m_pSequence->GetLength() : 0.0f; }

void VisSkeletalAnimControl_cl::SetAnimSequence(VisSkeletalAnimSequence_cl* seq) {
  // Setting the sequence that is already playing does nothing, so it does not start over.
  if (seq == m_pSequence) return;
  if (seq) seq->AddRef();
  if (m_pSequence) m_pSequence->Release();
  m_pSequence = seq;
  StartSequence(seq ? &seq->GetEventList() : nullptr);
}

void VisSkeletalAnimControl_cl::SetCurrentSequenceTime(float t) { JumpToTime(t, Length()); }

// Position 0.5 of a 4 second sequence asks for time 2.
void VisSkeletalAnimControl_cl::SetCurrentSequencePosition(float p) { SetCurrentSequenceTime(p * Length()); }

float VisSkeletalAnimControl_cl::GetCurrentSequencePosition() const {
  const float len = Length();
  // A missing or zero-length sequence answers 0 instead of dividing by zero.
  return len > 0.0f ? GetCurrentSequenceTime() / len : 0.0f;
}

void VisSkeletalAnimControl_cl::SendTo(IVisAnimEventListener_cl* l, const VisAnimEvent_cl& e) { l->OnAnimationEvent(this, e); }

void VisSkeletalAnimControl_cl::OnUpdateAnimState(float dt, unsigned int) {
  if (!m_pSequence) return;
  AdvanceTime(dt, m_pSequence->GetLength());
}

bool VisSkeletalAnimControl_cl::GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) {
  if (!m_pSequence) return false;
  m_pSequence->SamplePose(GetCurrentSequenceTime(), m_pSkeleton, result);
  return true;
}
