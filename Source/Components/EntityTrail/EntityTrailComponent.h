// A velocity-driven model trail: keeps the entity's positions of the last 16
// updates and derives a smoothed velocity, which VTrailRenderer passes to the
// trail shader when it draws the entity a second time.
#pragma once

#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"

class V_EXPORT EntityTrailComponent : public IVObjectComponent {
 public:
  static constexpr int HISTORY = 16;

  explicit EntityTrailComponent(int iComponentFlags = 0);
  ~EntityTrailComponent() override;

  // One update at time t (seconds of the engine timer).
  void Update(float t);
  const hkvVec3& GetTrailVelocity() const { return m_vTrailVelocity; }
  const hkvVec3& GetHistoryPosition(int i) const { return m_vPositions[i & (HISTORY - 1)]; }
  int GetHistoryIndex() const { return m_iIndex; }

  void SetOwner(VisTypedEngineObject_cl* pOwner) override;

  V_DECLARE_DYNCREATE(EntityTrailComponent)

 private:
  hkvVec3 m_vTrailVelocity;
  hkvVec3 m_vPositions[HISTORY];
  float m_fTimes[HISTORY] = {};
  int m_iIndex = 0;
};
