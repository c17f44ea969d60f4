// Lays its inputs over each other in order: every layer blends over the
// result of the layers before it by its weight times its per-bone mask.
#pragma once

#include "Vision/Animation/VisAnimMixerNode_cl.h"
#include "Vision/Animation/VisSkeletalAnimResult_cl.h"

class VISION_APIFUNC VisAnimLayerMixerNode_cl : public VisAnimMixerNode_cl {
 public:
  explicit VisAnimLayerMixerNode_cl(VisSkeleton_cl* skeleton) : VisAnimMixerNode_cl(skeleton) {}
  bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) override;

 private:
  // A layer's pose, kept from call to call so that a pose asked for every frame
  // allocates nothing (a node is never evaluated inside its own evaluation).
  VisSkeletalAnimResult_cl m_Pose;
};
