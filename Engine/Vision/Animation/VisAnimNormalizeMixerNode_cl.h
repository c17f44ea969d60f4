// Mixes its inputs per bone as a weighted average (weights normalised).
#pragma once

#include <vector>

#include "Vision/Animation/VisAnimMixerNode_cl.h"
#include "Vision/Animation/VisSkeletalAnimResult_cl.h"

class VISION_APIFUNC VisAnimNormalizeMixerNode_cl : public VisAnimMixerNode_cl {
 public:
  explicit VisAnimNormalizeMixerNode_cl(VisSkeleton_cl* skeleton) : VisAnimMixerNode_cl(skeleton) {}
  // Bones where every input weighs 0 keep what result holds.
  bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) override;

 private:
  // Working storage of one evaluation, kept from call to call so that a pose asked for
  // every frame allocates nothing (a node is never evaluated inside its own evaluation:
  // the inputs form no loop).
  std::vector<float> m_TotalWeights;
  VisSkeletalAnimResult_cl m_Mixed, m_Pose;
};
