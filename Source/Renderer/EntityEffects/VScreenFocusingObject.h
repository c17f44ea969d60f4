// The screen-focusing record of one entity or one particle effect (never both):
// it is drawn unblurred while the rest of the screen is blurred and tinted. The
// blur value and colour are kept for callers; the drawing does not read them.
#pragma once

#include "Base/hkvMath.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"

class VisParticleEffect_cl;

class VScreenFocusingObject : public VSpecialEffectRecord {
 public:
  explicit VScreenFocusingObject(VisBaseEntity_cl* pEntity);
  explicit VScreenFocusingObject(VisParticleEffect_cl* pEffect);
  ~VScreenFocusingObject() override;

  // The particle effect (null once it is gone, or for an entity record).
  VisParticleEffect_cl* GetParticleEffect() const;
  // True once the entity or particle effect it was made for is gone.
  bool IsGone() const override;

  float m_fBlurValue = 1.0f;
  VColorRef m_Colour{255, 255, 255, 255};

 private:
  VisObject3DWeakRef m_ParticleEffect;
};
