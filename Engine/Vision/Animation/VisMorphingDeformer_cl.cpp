#include "Vision/Animation/VisMorphingDeformer_cl.h"

bool VisMorphingDeformer_cl::AddMorphTarget(VisAnimSequence_cl* pTarget, float fWeight) {
  if (!pTarget) return false;
  m_Targets.push_back({pTarget, fWeight});
  return true;
}
