/*
 * Evaluates the weighted inputs in index order, folding each pose into the caller's result bone by
 * bone.
 */
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"

#include "Vision/Animation/VisSkeletalAnimResult_cl.h"

bool VisAnimLayerMixerNode_cl::GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) {
  bool any = false;
  for (int i = 0; i < GetMixerInputCount(); ++i) {
    if (!(m_Inputs[(size_t)i].m_fWeight > 0.0f)) continue;
    VisSkeletalAnimResult_cl& pose = m_Pose;
    // Starting from the result so far means a bone the input leaves untouched blends with itself.
    pose = result;
    if (!m_Inputs[(size_t)i].m_spInput->GetCurrentLocalSpaceResult(pose)) continue;
    for (int b = 0; b < result.GetBoneCount(); ++b) result.BlendBone(b, pose, m_Inputs[(size_t)i].m_fWeight * GetPerBoneWeight(i, b));
    any = true;
  }
  return any;
}
