// The sway record of one entity: a wavering, glowing silhouette driven by a phase
// that runs at its speed and wraps at its period. The host sets the fields of a
// record the scene manager's SearchSwayObject returns.
#pragma once

#include "Base/hkvMath.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"

class VSwayObject : public VSpecialEffectRecord {
 public:
  explicit VSwayObject(VisBaseEntity_cl* pEntity);
  ~VSwayObject() override;

  // phase += speed x frame time; back to 0 once it reaches the period. A frame time that
  // is not finite or below 0 counts as 0; a phase that is not a number goes back to 0.
  void Tick(float fFrameTime);

  float m_fPeriod = 2.0f;
  float m_fPhase = 0.0f;
  VColorRef m_GlowColor{0, 0, 0, 255};
  float m_fSwayValue1 = 1.0f;  // first component of "swayInfo"
  float m_fSpeed = 1.0f;       // phase units per second
  float m_fSwayValue4 = 1.0f;  // fourth component of "swayInfo"
};
