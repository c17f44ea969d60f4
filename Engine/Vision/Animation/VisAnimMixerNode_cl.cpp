#include "Vision/Animation/VisAnimMixerNode_cl.h"

#include <algorithm>

#include "Base/hkvMath.h"

int VisAnimMixerNode_cl::AddMixerInput(IVisAnimResultGenerator_cl* input, float weight) {
  // A node that reaches this one would make the tree a loop: updating and
  // mixing it would never end.
  if (!input || input->Reaches(this)) return -1;
  Input in;
  in.m_spInput = input;
  in.m_fWeight = std::isfinite(weight) ? weight : 0.0f;
  m_Inputs.push_back(in);
  input->AddParent(this);
  MarkChanged();
  return (int)m_Inputs.size() - 1;
}

VisAnimMixerNode_cl::~VisAnimMixerNode_cl() {
  for (Input& in : m_Inputs) in.m_spInput->RemoveParent(this);
}

bool VisAnimMixerNode_cl::Reaches(const IVisAnimResultGenerator_cl* other) const {
  if (other == this) return true;
  for (const Input& in : m_Inputs)
    if (in.m_spInput->Reaches(other)) return true;
  return false;
}

void VisAnimMixerNode_cl::SetCurrentEaseValue(int i, float weight) {
  if (!IsValid(i)) return;
  m_Inputs[(size_t)i].m_fWeight = std::isfinite(weight) ? weight : 0.0f;
  m_Inputs[(size_t)i].m_bEasing = false;
  MarkChanged();
}

void VisAnimMixerNode_cl::Ease(int i, float target, float duration, bool bFromCurrent) {
  if (!IsValid(i)) return;
  Input& in = m_Inputs[(size_t)i];
  in.m_fEaseFrom = bFromCurrent ? in.m_fWeight : 1.0f - target;
  in.m_fEaseTo = target;
  MarkChanged();
  if (!(duration > 0.0f)) {
    in.m_fWeight = target;
    in.m_bEasing = false;
    return;
  }
  in.m_fWeight = in.m_fEaseFrom;
  in.m_fEaseDuration = duration;
  in.m_fEaseTime = 0.0f;
  in.m_bEasing = true;
}

void VisAnimMixerNode_cl::EaseIn(int i, float duration, bool bFromCurrent) { Ease(i, 1.0f, duration, bFromCurrent); }
void VisAnimMixerNode_cl::EaseOut(int i, float duration, bool bFromCurrent) { Ease(i, 0.0f, duration, bFromCurrent); }

void VisAnimMixerNode_cl::ApplyPerBoneWeightingMask(int i, int count, const float* weights) {
  if (!IsValid(i)) return;
  std::vector<float>& mask = m_Inputs[(size_t)i].m_Mask;
  mask.clear();
  if (weights && count > 0) mask.assign(weights, weights + count);
  MarkChanged();
}

float VisAnimMixerNode_cl::GetPerBoneWeight(int i, int bone) const {
  if (!IsValid(i)) return 0.0f;
  const std::vector<float>& mask = m_Inputs[(size_t)i].m_Mask;
  if (mask.empty()) return 1.0f;
  return bone >= 0 && bone < (int)mask.size() ? mask[(size_t)bone] : 0.0f;
}

void VisAnimMixerNode_cl::OnUpdateAnimState(float dt, unsigned int updatePass) {
  // Inputs may change the tree while updating: walk a copy of the pointers.
  // An input that weighed nothing and was not easing when the update began
  // stands still: an animation that was blended out neither moves on nor sends
  // its events. One easing out moves through the frame its ease ends in.
  // A mixer has few inputs: their copy lives on the stack, a long list goes to the heap.
  constexpr size_t kLocal = 8;
  VSmartPtr<IVisAnimResultGenerator_cl> local[kLocal];
  std::vector<VSmartPtr<IVisAnimResultGenerator_cl>> more;
  size_t count = 0;
  for (Input& in : m_Inputs) {
    if (in.m_bEasing || in.m_fWeight != 0.0f) {
      if (count < kLocal) local[count] = in.m_spInput;
      else more.push_back(in.m_spInput);
      ++count;
    }
    if (in.m_bEasing) {
      MarkChanged();
      in.m_fEaseTime += dt;
      float t = hkvMath::clamp(in.m_fEaseTime / in.m_fEaseDuration, 0.0f, 1.0f);
      in.m_fWeight = in.m_fEaseFrom + (in.m_fEaseTo - in.m_fEaseFrom) * t;
      if (t >= 1.0f) in.m_bEasing = false;
    }
  }
  for (size_t i = 0; i < count && i < kLocal; ++i) local[i]->UpdateAnimState(dt, updatePass);
  for (auto& g : more) g->UpdateAnimState(dt, updatePass);
}
