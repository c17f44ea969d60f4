#include "Vision/Animation/VisVertexAnimDeformer_cl.h"

bool VisVertexAnimDeformer_cl::AddVertexAnimControl(VisVertexAnimControl_cl* pControl, float fWeight) {
  if (!pControl) return false;
  m_Controls.push_back({pControl, fWeight});
  return true;
}

void VisVertexAnimDeformer_cl::Update(float dt) {
  // A control's listeners may add controls here while it sends its events: the
  // controls present at the start advance, each held while it does.
  const size_t count = m_Controls.size();
  VSmartPtr<VisVertexAnimDeformer_cl> keep = this;
  for (size_t i = 0; i < count && i < m_Controls.size(); ++i) {
    VisVertexAnimControlPtr control = m_Controls[i].m_spControl;
    control->Update(dt);
  }
}
