// The engine's particle group sorter: orders groups gathered for rendering by
// their render order (lower first) and, within one render order, back to front
// (the group of the effect farthest from the eye first). Groups that tie keep
// their order.
#pragma once

#include "Base/VBase.h"
#include "Base/hkvMath.h"

class VisParticleGroupCollection_cl;

class VISION_APIFUNC VisParticleGroupSorter_cl {
 public:
  static void SortParticleGroups(VisParticleGroupCollection_cl& groups, const hkvVec3& eye);
};
