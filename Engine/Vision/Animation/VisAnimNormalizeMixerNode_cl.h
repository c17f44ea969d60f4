// Mixes its inputs per bone as a weighted average (weights normalised).
#pragma once

#include "Vision/Animation/VisAnimMixerNode_cl.h"

class VISION_APIFUNC VisAnimNormalizeMixerNode_cl : public VisAnimMixerNode_cl {
 public:
  explicit VisAnimNormalizeMixerNode_cl(VisSkeleton_cl* skeleton) : VisAnimMixerNode_cl(skeleton) {}
  // Bones where every input weighs 0 keep what result holds.
  bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) override;
};
