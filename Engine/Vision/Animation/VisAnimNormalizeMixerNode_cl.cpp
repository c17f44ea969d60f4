/*
 * Computes a per-bone weighted average of the input poses in one pass, without summing the weights
 * beforehand.
 */
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"

bool VisAnimNormalizeMixerNode_cl::GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) {
  const int bones = result.GetBoneCount();
  std::vector<float>& total = m_TotalWeights;
  total.assign((size_t)bones, 0.0f);
  VisSkeletalAnimResult_cl& mixed = m_Mixed;
  mixed = result;
  bool any = false;
  for (int i = 0; i < GetMixerInputCount(); ++i) {
    if (!(m_Inputs[(size_t)i].m_fWeight > 0.0f)) continue;
    VisSkeletalAnimResult_cl& pose = m_Pose;
    // Each input starts from the caller's pose rather than from the mix so far.
    pose = result;
    if (!m_Inputs[(size_t)i].m_spInput->GetCurrentLocalSpaceResult(pose)) continue;
    for (int b = 0; b < bones; ++b) {
      float w = m_Inputs[(size_t)i].m_fWeight * GetPerBoneWeight(i, b);
      if (!(w > 0.0f)) continue;
      // Weights 1 and 3 give blend factors 1/1 and 3/4: the first pose is taken whole, then the
      // second gets its share.
      total[(size_t)b] += w;
      // Running average: the new input takes its share of the weights so far.
      mixed.BlendBone(b, pose, w / total[(size_t)b]);
      any = true;
    }
  }
  if (any) result = mixed;
  return any;
}
