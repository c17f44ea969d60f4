#include "EnginePlugin/VisParticleGroupSorter_cl.h"

#include <algorithm>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"

namespace {
// Squared distance of the group's effect from the eye (0 for a group without effect).
float DistanceSq(const ParticleGroupBase_cl* g, const hkvVec3& eye) {
  const VisParticleEffect_cl* e = g->GetParentEffect();
  if (!e) return 0.0f;
  const float d = (e->GetPosition() - eye).getLengthSquared();
  return d == d ? d : 0.0f;  // a position that is not a number sorts as the nearest
}
}  // namespace

void VisParticleGroupSorter_cl::SortParticleGroups(VisParticleGroupCollection_cl& groups, const hkvVec3& eye) {
  std::stable_sort(groups.GetEntries().begin(), groups.GetEntries().end(), [&eye](const ParticleGroupBase_cl* a, const ParticleGroupBase_cl* b) {
    if (a->GetRenderOrder() != b->GetRenderOrder()) return a->GetRenderOrder() < b->GetRenderOrder();
    return DistanceSq(a, eye) > DistanceSq(b, eye);
  });
}
