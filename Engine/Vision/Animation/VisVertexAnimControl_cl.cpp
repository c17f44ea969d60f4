#include "Vision/Animation/VisVertexAnimControl_cl.h"

#include "Vision/Animation/IVisAnimEventListener_cl.h"

VisVertexAnimControl_cl::~VisVertexAnimControl_cl() { RemoveAllEventListeners(); }

void VisVertexAnimControl_cl::SetAnimSequence(VisAnimSequence_cl* seq) {
  m_spSequence = seq;
  StartSequence(seq ? &seq->GetEventList() : nullptr);
}

void VisVertexAnimControl_cl::Update(float dt) {
  if (m_spSequence) AdvanceTime(dt, m_spSequence->GetLength());
}

void VisVertexAnimControl_cl::SendTo(IVisAnimEventListener_cl* l, const VisAnimEvent_cl& e) { l->OnVertexAnimationEvent(this, e); }
