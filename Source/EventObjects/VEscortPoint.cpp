#include "EventObjects/VEscortPoint.h"

#include "Base/VNoThrow.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "EventObjects/VEscortPointInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VEscortPoint, VWayPoint)
  DEFINE_VAR_VSTRING(VEscortPoint, m_szFunction, "LuaFunction", "", 512, 0, 0)
  DEFINE_VAR_VSTRING(VEscortPoint, m_sEnableEffectPath, "OnEffect", "", 512, 0, 0)
  DEFINE_VAR_VSTRING(VEscortPoint, m_sDisableEffectPath, "OffEffect", "", 512, 0, 0)
END_VAR_TABLE

VEscortPoint::VEscortPoint(const char* szUnused) : VWayPoint(eEventPointType_Escort, szUnused) {}

VEscortPoint::~VEscortPoint() {
  // A point destroyed without its de-init (held outside the game) disposes of its effects all
  // the same. Their disposal is heard (their components): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  SetOutForGood();
  VNoThrow::RunToEnd("the destruction of an escort point", [this] { DisposeEffects(); });
}

void VEscortPoint::DisposeEffects() {
  // Each leaves the point before its disposal is heard: what hears it finds the point without it.
  VParticleEffectUtil::DisposeEffect(m_spEnableEffect);
  VParticleEffectUtil::DisposeEffect(m_spDisableEffect);
}

void VEscortPoint::DeInitFunction() {
  // Its effects go with it: left behind they would play on where the point was. What hears
  // them go may ask for them again: the point is held, and on its way out and makes none while
  // this runs.
  const auto deInit = BeginDeInit();
  VFirstThrow throws;
  throws.Run("an escort point's de-init (its effects)", [this] { DisposeEffects(); });
  throws.Run("an escort point's de-init", [this] { VWayPoint::DeInitFunction(); });
  throws.Rethrow();
}

bool VEscortPoint::ApplyInfo(const VEventObjectInfo& info) {
  if (info.m_eObjectType != eEventObjectType_Point || info.GetTypeNumber() != eEventPointType_Escort) return false;
  ApplyWayPointInfo(info);
  const VEscortPointInfo& r = static_cast<const VEscortPointInfo&>(info);
  m_szFunction = r.m_szFunction;
  m_sEnableEffectPath = r.m_sEnableEffectPath;
  m_sDisableEffectPath = r.m_sDisableEffectPath;
  return true;
}

VisParticleEffect_cl* VEscortPoint::CreateEffect(const VString& sPath) {
  VisParticleEffectFile_cl* file = VParticleEffectUtil::LoadEffectFile(sPath);
  if (!file) return nullptr;
  return CreateLODParticleEffect(GetPosition(), file, GetOrientation(), 0, false, false);
}

void VEscortPoint::OnEnableEffect(bool bOn) {
  if (m_spEnableEffect && m_spEnableEffect->IsVisible() != bOn) m_spEnableEffect->SetVisible(bOn);
  if (m_spDisableEffect && m_spDisableEffect->IsVisible() != !bOn) m_spDisableEffect->SetVisible(!bOn);
  if (IsOnItsWayOut()) return;
  VisParticleEffectPtr& slot = bOn ? m_spEnableEffect : m_spDisableEffect;
  if (slot) return;
  // The effect's making calls out (its decal component joins), where the host may make the
  // point's effect itself or send it on its way: one made meanwhile stands, and a point that
  // set out on its way keeps none.
  const VisParticleEffectPtr made = CreateEffect(bOn ? m_sEnableEffectPath : m_sDisableEffectPath);
  if (IsOnItsWayOut() || slot) VParticleEffectUtil::DisposeEffect(made.GetPtr());
  else slot = made;
}

void VEscortPoint::OnDestroyEffect() {
  if (m_spEnableEffect && m_spEnableEffect->IsVisible()) m_spEnableEffect->SetVisible(false);
}
