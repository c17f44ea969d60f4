// Base of the objects a cut scene's camera component drives once per frame: the
// camera-animation player and the full-screen colour fade.
#pragma once

#include "Base/VBase.h"

class V_EXPORT CameraModifierBase_cl {
 public:
  CameraModifierBase_cl() = default;
  virtual ~CameraModifierBase_cl() = default;
  CameraModifierBase_cl(const CameraModifierBase_cl&) = delete;
  CameraModifierBase_cl& operator=(const CameraModifierBase_cl&) = delete;

  virtual void Init() {}
  virtual void DeInit() {}
  virtual void Update(float dt) = 0;
  virtual void SetEnabled(bool on) { m_bEnabled = on; }
  bool IsEnabled() const { return m_bEnabled; }

  int GetKindTag() const { return m_iKindTag; }
  int GetSecondTag() const { return m_iSecondTag; }
  bool IsInitialised() const { return m_bInitialised; }

 protected:
  bool m_bEnabled = false;
  int32_t m_iKindTag = 0;     // 3 camera animation, 9 fade
  int32_t m_iSecondTag = -1;  // the same values
  bool m_bInitialised = false;
};
