#include "Effects/VTrapBase_cl.h"

#include "Base/VArchive.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Vision/Vision.h"

// The type record of this base lives in the engine's module and is built with the
// library's last load-time globals (Plugin/QuenvarelGlobals.cpp).
VArchive& operator>>(VArchive& ar, VTrapBase_cl*& pObj) {
  pObj = static_cast<VTrapBase_cl*>(ar.ReadObject(V_RUNTIME_CLASS(VTrapBase_cl)));
  return ar;
}

START_VAR_TABLE_BUILDER(VTrapBase_cl, VisBaseEntity_cl)
END_VAR_TABLE

VTrapBase_cl::VTrapBase_cl(int iTrapKind) : m_iTrapKind(iTrapKind) {}
VTrapBase_cl::~VTrapBase_cl() = default;

bool VTrapBase_cl::LatchLifeOver() {
  if (m_bLifeOver) return false;
  m_bLifeOver = true;
  return true;
}

void VTrapBase_cl::Install(const hkvVec3& position, VisTypedEngineObject_cl* owner) {
  m_pOwner = owner;
  SetPosition(position);
  SetVisibleBitmask(0xFFFFFFFFu);
  SetThinkFunctionStatus(TRUE);
}

void VTrapBase_cl::ResetTrap() {
  m_fLifeTime = NO_LIMIT;
  m_fRadius = 10.0f;
  m_iTrapKind = 0;
  m_pOwner = nullptr;
  m_fDelay = 0.0f;
  m_bNotifyTargets = 1;
  m_InsideEntities.Clear();
  m_HitEntities.Clear();
  m_HitParts.clear();
  m_sHitType = 0;
  m_bForceLifeOver = 0;
  m_MessageData = VTrapMessageData_t();
  m_bLifeOver = false;
  ++m_iResetCount;
  SetVisibleBitmask(0);
  SetThinkFunctionStatus(FALSE);
}

void VTrapBase_cl::OnTrapLifeOver() {
  if (LatchLifeOver()) Remove();
}

void VTrapBase_cl::ForgetEntity(const VisBaseEntity_cl* entity) {
  if (!entity) return;
  m_InsideEntities.Remove(entity);
  for (int i = m_HitEntities.GetNumEntries() - 1; i >= 0; --i) {
    if (m_HitEntities.GetEntry(i) != entity) continue;
    m_HitEntities.RemoveAt(i);
    if ((size_t)i < m_HitParts.size()) m_HitParts.erase(m_HitParts.begin() + i);
  }
}

void VTrapBase_cl::ThinkLife(float dt) {
  if (m_fLifeTime > 0.0f) {
    if (m_fDelay > 0.0f) m_fDelay -= dt;
    m_fLifeTime -= dt;
    if (m_fLifeTime <= 0.0f && !m_bLifeOver) OnTrapLifeOver();
  } else if (m_bForceLifeOver == 1 && !m_bLifeOver) {
    OnTrapLifeOver();
  }
}

void VTrapBase_cl::ThinkFunction() {
  IVTimer* timer = Vision::GetTimer();
  if (!timer) return;
  ThinkLife(timer->GetTimeDifference());
}

void VTrapBase_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID == MSG_TRAP_LIFE_OVER) {
    if (!m_bLifeOver) OnTrapLifeOver();
  } else if (iID == MSG_TRAP_EXPLODE) {
    if (!m_bLifeOver) OnExplode(reinterpret_cast<DRExplodeInfo_t*>(iParamA));
  }
  VisBaseEntity_cl::MessageFunction(iID, iParamA, iParamB);
}
