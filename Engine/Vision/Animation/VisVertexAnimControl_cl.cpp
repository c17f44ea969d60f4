/*
 * Drives a vertex sequence through the control base, which advances the time and hands each event
 * back to SendTo for delivery to a listener.
 */
#include "Vision/Animation/VisVertexAnimControl_cl.h"

#include <cmath>

#include "Vision/Animation/IVisAnimEventListener_cl.h"

VisVertexAnimControl_cl::~VisVertexAnimControl_cl() { RemoveAllEventListeners(); }

void VisVertexAnimControl_cl::SetAnimSequence(VisAnimSequence_cl* seq) {
  m_spSequence = seq;
  // Runs even when the same sequence is set again, unlike in the skeletal control.
  StartSequence(seq ? &seq->GetEventList() : nullptr);
}

void VisVertexAnimControl_cl::Update(float dt) {
  if (m_spSequence) AdvanceTime(dt, m_spSequence->GetLength());
}

void VisVertexAnimControl_cl::SendTo(IVisAnimEventListener_cl* l, const VisAnimEvent_cl& e) { l->OnVertexAnimationEvent(this, e); }

void VisVertexAnimControl_cl::SetCurrentSequenceTime(float t) {
  // Without a sequence the jump is made against a length of 0.
  if (std::isfinite(t)) JumpToTime(t, m_spSequence ? m_spSequence->GetLength() : 0.0f);
}
