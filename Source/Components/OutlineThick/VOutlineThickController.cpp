/*
 * Maps a distance to an outline thickness and lists itself with VOutlineThickManager while it has
 * an owner. The manager measures the distance and applies the result.
 */
#include "Components/OutlineThick/VOutlineThickController.h"

#include <cmath>

#include "Components/OutlineThick/VOutlineThickManager.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VOutlineThickController, IVObjectComponent, &g_DawnReaverGameModule)

VOutlineThickController::VOutlineThickController() : IVObjectComponent(0, 0) {}

VOutlineThickController::~VOutlineThickController() = default;

void VOutlineThickController::Init(float fMinThickness, float fMaxThickness, float fNearDistance, float fFarDistance) {
  m_fMinThickness = fMinThickness;
  m_fMaxThickness = fMaxThickness;
  m_fNearDistance = fNearDistance;
  m_fFarDistance = fFarDistance;
  m_bEnable = true;
}

// With the default values a distance of 257 lies halfway between 236 and 278, which gives 0.010,
// midway between 0.008 and 0.012.
float VOutlineThickController::ThicknessAt(float fDistance) const {
  // NaN would fail both comparisons below and end up in the interpolation.
  if (std::isnan(fDistance)) return m_fMinThickness;
  if (fDistance >= m_fFarDistance) return m_fMaxThickness;
  if (fDistance <= m_fNearDistance) return m_fMinThickness;
  // Here near < d < far, so far - near > 0.
  const float t = m_fMinThickness + (fDistance - m_fNearDistance) / (m_fFarDistance - m_fNearDistance) * (m_fMaxThickness - m_fMinThickness);
  // The minimum may be set larger than the maximum, so the bounds are sorted before rounding
  // errors are clamped away.
  const float lo = std::fmin(m_fMinThickness, m_fMaxThickness), hi = std::fmax(m_fMinThickness, m_fMaxThickness);
  return std::fmin(std::fmax(t, lo), hi);
}

void VOutlineThickController::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  if (pOwner) VOutlineThickManager::GlobalManager().GetCollection().AddUnique(this);
  else VOutlineThickManager::GlobalManager().GetCollection().Remove(this);
}
