#include "Vision/Animation/VisVertexAnimDeformer_cl.h"

bool VisVertexAnimDeformer_cl::AddVertexAnimControl(VisVertexAnimControl_cl* pControl, float fWeight) {
  if (!pControl) return false;
  m_Controls.push_back({pControl, fWeight});
  return true;
}

void VisVertexAnimDeformer_cl::Update(float dt) {
  for (Entry_t& e : m_Controls) e.m_spControl->Update(dt);
}
