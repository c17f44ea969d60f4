// Base of the mixer nodes: weighted inputs with per-bone masks and eases.
// Updating a mixer advances the inputs that weigh something or are easing;
// an input at weight 0 stands still (its animation sends no events).
#pragma once

#include <vector>

#include "Vision/Animation/IVisAnimResultGenerator_cl.h"

class VISION_APIFUNC VisAnimMixerNode_cl : public IVisAnimResultGenerator_cl {
 public:
  explicit VisAnimMixerNode_cl(VisSkeleton_cl* skeleton) : IVisAnimResultGenerator_cl(skeleton) {}
  ~VisAnimMixerNode_cl() override;

  // Adds an input with a weight; returns its index. -1 for a null input and for
  // one that would close a loop (this node itself, or a node above it).
  int AddMixerInput(IVisAnimResultGenerator_cl* input, float weight);
  int GetMixerInputCount() const { return (int)m_Inputs.size(); }
  IVisAnimResultGenerator_cl* GetMixerInput(int i) const { return IsValid(i) ? m_Inputs[(size_t)i].m_spInput.GetPtr() : nullptr; }

  // The input's weight now; setting it stops a running ease.
  void SetCurrentEaseValue(int i, float weight);
  float GetCurrentEaseValue(int i) const { return IsValid(i) ? m_Inputs[(size_t)i].m_fWeight : 0.0f; }
  // Moves the weight to 1 (in) or 0 (out) over duration seconds, from the
  // current weight when bFromCurrent, else from 0 (in) or 1 (out).
  void EaseIn(int i, float duration, bool bFromCurrent);
  void EaseOut(int i, float duration, bool bFromCurrent);
  bool IsEasing(int i) const { return IsValid(i) && m_Inputs[(size_t)i].m_bEasing; }

  // One weight per bone for an input (missing bones weigh 0); null or count 0 removes the mask.
  void ApplyPerBoneWeightingMask(int i, int count, const float* weights);
  float GetPerBoneWeight(int i, int bone) const;

  bool Reaches(const IVisAnimResultGenerator_cl* other) const override;

 protected:
  struct Input {
    VSmartPtr<IVisAnimResultGenerator_cl> m_spInput;
    float m_fWeight = 0.0f;
    std::vector<float> m_Mask;
    bool m_bEasing = false;
    float m_fEaseFrom = 0.0f, m_fEaseTo = 0.0f, m_fEaseDuration = 0.0f, m_fEaseTime = 0.0f;
  };
  bool IsValid(int i) const { return i >= 0 && i < (int)m_Inputs.size(); }
  void Ease(int i, float target, float duration, bool bFromCurrent);
  void OnUpdateAnimState(float dt, unsigned int updatePass) override;
  std::vector<Input> m_Inputs;
};
