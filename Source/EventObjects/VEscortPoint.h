// An escort point of an escort mission: a waypoint with a script function and a
// pair of particle effects, one shown while the point is on and one while it is off.
#pragma once

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EventObjects/VWayPoint.h"
#include "Plugin/VMakerOfParts.h"

class VEscortPoint : public VWayPoint, public VMakerOfParts<VEscortPoint> {
 public:
  explicit VEscortPoint(const char* szUnused = nullptr);
  ~VEscortPoint() override;

  bool ApplyInfo(const VEventObjectInfo& info) override;

  const char* GetFunction() const { return m_szFunction.AsChar(); }
  const char* GetEnableEffectPath() const { return m_sEnableEffectPath.AsChar(); }
  const char* GetDisableEffectPath() const { return m_sDisableEffectPath.AsChar(); }

  // Switches between the on- and the off-effect; each is created at its first use
  // (nothing when its file is empty or cannot be loaded) and only shown or hidden afterwards.
  // A point on its way out (Plugin/VMakerOfParts.h) makes none.
  void OnEnableEffect(bool bOn);
  using VMakerOfParts<VEscortPoint>::IsOnItsWayOut;
  // Leaving the game (and a destruction without it): both effects are disposed of.
  void DeInitFunction() override;
  // Hides the on-effect; the off-effect stays as it is.
  void OnDestroyEffect();
  VisParticleEffect_cl* GetEnableEffect() const { return m_spEnableEffect; }
  VisParticleEffect_cl* GetDisableEffect() const { return m_spDisableEffect; }

  V_DECLARE_SERIAL(VEscortPoint, )
  V_DECLARE_VARTABLE(VEscortPoint)

  VString m_szFunction;
  VString m_sEnableEffectPath;
  VString m_sDisableEffectPath;

 private:
  VisParticleEffect_cl* CreateEffect(const VString& sPath);

  // Disposes of both effects (their disposal is heard: a call out).
  void DisposeEffects();

  VisParticleEffectPtr m_spEnableEffect;
  VisParticleEffectPtr m_spDisableEffect;
};
