#include "EventObjects/VEscortPoint.h"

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
  m_spEnableEffect = nullptr;
  m_spDisableEffect = nullptr;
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
  if (bOn && !m_spEnableEffect) m_spEnableEffect = CreateEffect(m_sEnableEffectPath);
  if (!bOn && !m_spDisableEffect) m_spDisableEffect = CreateEffect(m_sDisableEffectPath);
}

void VEscortPoint::OnDestroyEffect() {
  if (m_spEnableEffect && m_spEnableEffect->IsVisible()) m_spEnableEffect->SetVisible(false);
}
