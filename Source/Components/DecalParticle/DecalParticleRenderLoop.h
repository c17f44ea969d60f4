// The render loop of the decal particle context: draws the visible decal groups
// (those the decal particle manager holds) into the decal texture, after clearing
// it. The post-process gives it the area factors every frame; the decal groups'
// technique receives them as "InvAreaSize".
#pragma once

#include "Base/hkvMath.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Renderer/VisionRenderLoop_cl.h"

class DecalParticleRenderLoop : public VisionRenderLoop_cl {
 public:
  DecalParticleRenderLoop();

  // Collects the visible decal groups of the current context, sorts them, clears
  // the targets and draws the groups.
  void OnDoRenderLoop(void* pUserData) override;

  // (2 / area width, 2 / area depth, 0, 0), set by the post-process each frame.
  void SetAreaFactors(const hkvVec4& factors) { m_vAreaFactors = factors; }
  const hkvVec4& GetAreaFactors() const { return m_vAreaFactors; }
  // The groups drawn in the latest run, in drawing order.
  const VisParticleGroupCollection_cl& GetParticleGroups() const { return m_Groups; }

 private:
  hkvVec4 m_vAreaFactors;
  VisParticleGroupCollection_cl m_Groups;
};
