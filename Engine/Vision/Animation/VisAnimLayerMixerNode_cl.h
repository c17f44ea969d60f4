// Lays its inputs over each other in order: every layer blends over the
// result of the layers before it by its weight times its per-bone mask.
#pragma once

#include "Vision/Animation/VisAnimMixerNode_cl.h"

class VISION_APIFUNC VisAnimLayerMixerNode_cl : public VisAnimMixerNode_cl {
 public:
  explicit VisAnimLayerMixerNode_cl(VisSkeleton_cl* skeleton) : VisAnimMixerNode_cl(skeleton) {}
  bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) override;
};
