/*
 * Samples the owner's position into a ring of 16 slots and derives the trail velocity from the
 * oldest and newest samples. SetOwner lists the component with VTrailRenderer, which then calls
 * Update.
 */
#include "Components/EntityTrail/EntityTrailComponent.h"

#include "Components/EntityTrail/VTrailRenderer.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/VisObject3D_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(EntityTrailComponent, IVObjectComponent, &g_DawnReaverGameModule)

EntityTrailComponent::EntityTrailComponent(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {}

EntityTrailComponent::~EntityTrailComponent() = default;

void EntityTrailComponent::Update(float t) {
  VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(GetOwner());
  if (!owner) return;
  const int next = (m_iIndex + 1) % HISTORY;
  const hkvVec3 position = owner->GetPosition();
  // The next slot still holds the sample of 16 updates ago, so this is the movement per 0.1 s: 80
  // units in 0.267 s give 30. If time has not advanced, the old velocity stays and nothing is
  // divided by zero.
  if (t > m_fTimes[next]) m_vTrailVelocity = (position - m_vPositions[next]) * (0.1f / (t - m_fTimes[next]));
  m_vPositions[next] = position;
  m_fTimes[next] = t;
  m_iIndex = next;
}

void EntityTrailComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  if (!pOwner) {
    VTrailRenderer::GlobalManager().GetCollection().Remove(this);
    return;
  }
  VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(pOwner);
  const float now = Vision::GetTimer()->GetTime();
  // Filling every slot keeps the first updates from measuring a jump from the origin.
  for (int i = 0; i < HISTORY; ++i) {
    m_vPositions[i] = owner ? owner->GetPosition() : hkvVec3();
    m_fTimes[i] = now;
  }
  VTrailRenderer::GlobalManager().GetCollection().AddUnique(this);
}
