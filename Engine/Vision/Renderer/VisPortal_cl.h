// A visibility portal: an opening of a visibility zone into another zone (its
// target). An inactive portal is closed: the renderer does not look through it.
// Portals belong to their zone and go with it; a portal whose target zone goes
// loses its target.
#pragma once

class VisVisibilityZone_cl;

class VISION_APIFUNC VisPortal_cl {
 public:
  VisPortal_cl(VisVisibilityZone_cl* pSource, VisVisibilityZone_cl* pTarget, bool bActive)
      : m_pSource(pSource), m_pTarget(pTarget), m_bActive(bActive) {}
  VisPortal_cl(const VisPortal_cl&) = delete;
  VisPortal_cl& operator=(const VisPortal_cl&) = delete;

  // The zone the portal belongs to, and the zone it leads into (null: none).
  VisVisibilityZone_cl* GetSourceZone() const { return m_pSource; }
  VisVisibilityZone_cl* GetTarget() const { return m_pTarget; }
  void SetTarget(VisVisibilityZone_cl* pTarget) { m_pTarget = pTarget; }
  bool IsActive() const { return m_bActive; }
  void SetActive(bool bActive) { m_bActive = bActive; }

 private:
  VisVisibilityZone_cl* m_pSource;
  VisVisibilityZone_cl* m_pTarget;
  bool m_bActive;
};
