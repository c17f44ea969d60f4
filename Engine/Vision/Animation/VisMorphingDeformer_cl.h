// The morphing part of an animation config: morph targets (vertex sequences
// without a length, shown as a fixed shape) with their weights. Recorded: the
// headless engine keeps the targets and weights and deforms nothing.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisAnimSequence_cl.h"

class VISION_APIFUNC VisMorphingDeformer_cl : public VRefCounter {
 public:
  // Adds a target (one reference) with its weight and answers its index; -1 for null.
  int AddMorphTarget(VisAnimSequence_cl* pTarget, float fWeight);
  // Takes the target at the index out (the later ones move down by one); false for a bad index.
  bool RemoveMorphTarget(int i);
  // The weight of the target at the index; false for a bad index or a weight that is not finite.
  bool SetMorphTargetWeight(int i, float fWeight);
  int GetMorphTargetCount() const { return (int)m_Targets.size(); }
  VisAnimSequence_cl* GetMorphTarget(int i) const {
    return i >= 0 && i < GetMorphTargetCount() ? m_Targets[(size_t)i].m_spTarget.GetPtr() : nullptr;
  }
  float GetMorphTargetWeight(int i) const { return i >= 0 && i < GetMorphTargetCount() ? m_Targets[(size_t)i].m_fWeight : 0.0f; }

 private:
  struct Entry_t {
    VSmartPtr<VisAnimSequence_cl> m_spTarget;
    float m_fWeight;
  };
  std::vector<Entry_t> m_Targets;
};

typedef VSmartPtr<VisMorphingDeformer_cl> VisMorphingDeformerPtr;
