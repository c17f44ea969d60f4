/*
 * Keeps morph targets and their weights in one list, where an entry's position is the index
 * callers use.
 */
#include "Vision/Animation/VisMorphingDeformer_cl.h"

#include <cmath>

int VisMorphingDeformer_cl::AddMorphTarget(VisAnimSequence_cl* pTarget, float fWeight) {
  if (!pTarget) return -1;
  m_Targets.push_back({pTarget, fWeight});
  // The new entry is last, so with two targets already present the answer is 2.
  return GetMorphTargetCount() - 1;
}

bool VisMorphingDeformer_cl::RemoveMorphTarget(int i) {
  if (i < 0 || i >= GetMorphTargetCount()) return false;
  m_Targets.erase(m_Targets.begin() + i);
  return true;
}

bool VisMorphingDeformer_cl::SetMorphTargetWeight(int i, float fWeight) {
  if (i < 0 || i >= GetMorphTargetCount() || !std::isfinite(fWeight)) return false;
  m_Targets[(size_t)i].m_fWeight = fWeight;
  return true;
}
