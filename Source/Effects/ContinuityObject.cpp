#include "Effects/ContinuityObject.h"

#include <cmath>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Characters/CMover.h"
#include "Characters/GetEntitySkeleton.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(ContinuityObject, VisBaseEntity_cl, &g_DawnReaverGameModule)

VArchive& operator>>(VArchive& ar, ContinuityObject*& pObj) {
  pObj = static_cast<ContinuityObject*>(ar.ReadObject(V_RUNTIME_CLASS(ContinuityObject)));
  return ar;
}

START_VAR_TABLE(ContinuityObject, VisBaseEntity_cl, "ContinuityObject", 0, "ContinuityObject")
END_VAR_TABLE

namespace {
VisParticleEffect_cl* CreateRowEffect(VisParticleEffectFile_cl* pFile, const hkvVec3& vPos) {
  return CreateLODParticleEffect(vPos, pFile, hkvVec3(), 0, false, false);
}

// World position of a character's bone: through the character's own bone lookup,
// else its own skeleton's bone of that name.
bool CharacterBonePosition(VisTypedEngineObject_cl* pObject, const VString& sBone, hkvVec3& vPos) {
  CMover* mover = dynamic_cast<CMover*>(pObject);
  if (!mover) return false;
  hkvQuat rotation;
  if (mover->GetBoneWorldSpaceTransformation2(sBone, vPos, rotation, false)) return true;
  const int bone = GetEntityBoneIndex(mover, sBone);
  return bone >= 0 && mover->GetBoneCurrentWorldSpaceTransformation(bone, vPos, rotation);
}
}  // namespace

ContinuityObject::ContinuityObject() = default;

ContinuityObject::~ContinuityObject() {
  // A row deleted without its de-init leaves the callbacks all the same. A callee's exception
  // there (a component of an effect taken off) cannot go on from a destructor: it is reported
  // and the rest goes as usual (Base/VNoThrow.h). What the disposal calls out to may ask the
  // row to play again: it is on its way out and makes nothing.
  SetOutForGood();
  VNoThrow::RunToEnd("the destruction of a particle row", [this] {
    Deregister();
    DisposeRow();
    VParticleEffectUtil::DisposeEffect(m_spStartEffect);
    VParticleEffectUtil::DisposeEffect(m_spEndEffect);
  });
}

void ContinuityObject::LetGo(VSmartPtr<ContinuityObject>& spRow) {
  const VSmartPtr<ContinuityObject> row = std::exchange(spRow, nullptr);
  if (!row) return;
  row->SetOutForGood();
  row->SetOwner(nullptr);
  row->DeInitFunction();
}  // the last reference goes here, or with the hold of an operation of the row still running

bool ContinuityObject::SetParticle(const char* szFile) {
  if (szFile && *szFile) {
    m_sRowFile = szFile;
    m_spRowFile = VParticleEffectUtil::LoadEffectFile(szFile);
    if (m_spRowFile) return true;
    m_sRowFile = "";
    return false;
  }
  m_sRowFile = "";
  m_spRowFile = nullptr;
  // The effects' disposal is heard by their components (calls out): the row is held for it.
  const VCallOutScope<ContinuityObject> callsOut(this);
  DisposeRow();
  return false;
}

bool ContinuityObject::AddActionParticle(const char* szStartFile, const char* szEndFile) {
  m_spStartEffectFile = VParticleEffectUtil::LoadEffectFile(szStartFile);
  m_spEndEffectFile = VParticleEffectUtil::LoadEffectFile(szEndFile);
  return true;
}

namespace {
// Takes the bone for an end of the row: refused for a character that lacks it
// among its bones (its body's and its parts', in any letter case).
bool TakeBone(VisBaseEntity_cl* pEntity, const char* szBone, VString& sBone) {
  if (CMover* mover = dynamic_cast<CMover*>(pEntity); mover && mover->GetBoneIndex(VString(szBone)) == -1) return false;
  sBone = szBone;
  return true;
}
}  // namespace

bool ContinuityObject::Start(VisBaseEntity_cl* pEntity, const char* szBone) {
  if (!pEntity || !szBone) return false;
  m_Owner = pEntity;
  return TakeBone(pEntity, szBone, m_sStartBone);
}

bool ContinuityObject::End(VisBaseEntity_cl* pEntity, const char* szBone) {
  if (!pEntity || !szBone) return false;
  m_EndEntity = pEntity;
  return TakeBone(pEntity, szBone, m_sEndBone);
}

void ContinuityObject::SetStartPosition(const hkvVec3& vPos) {
  if (!vPos.isValid()) return;
  m_vStartPosition = vPos;
  m_bStartPositionSet = true;
}

void ContinuityObject::SetEndPosition(const hkvVec3& vPos) {
  if (!vPos.isValid()) return;
  m_vEndPosition = vPos;
  m_bEndPositionSet = true;
}

bool ContinuityObject::GetStartPoint(hkvVec3& vPoint) const { return CharacterBonePosition(m_Owner.Get(), m_sStartBone, vPoint); }

bool ContinuityObject::GetEndPoint(hkvVec3& vPoint) const { return CharacterBonePosition(m_EndEntity.Get(), m_sEndBone, vPoint); }

float ContinuityObject::GetElementLength() const {
  // The size the first group of an instance of the row file has.
  const VisParticleGroupDescriptor_cl* first = m_spRowFile ? m_spRowFile->GetDescriptor(0) : nullptr;
  return first ? first->m_fSize * first->m_fLayerScale[0] : 0.0f;
}

int ContinuityObject::CalcRowCount(const hkvVec3& vStart, const hkvVec3& vEnd, float fElementLength, float fElapsed, float fPlayTime,
                                   float fFadeTime) {
  if (!(fElementLength > 0.0f)) return MIN_ROW_COUNT;
  float length = (vEnd - vStart).getLength();
  if (fFadeTime > 0.0f) {
    if (fFadeTime >= fElapsed) length = fElapsed / fFadeTime * length;  // growing
    else if (fElapsed >= fPlayTime - fFadeTime) length = length * (fPlayTime - fElapsed) / fFadeTime;  // shrinking
  }
  // The cap applies before the conversion: a tiny element length cannot overflow it.
  double count = (double)length / (double)fElementLength;
  if (!(count >= (double)MIN_ROW_COUNT)) return MIN_ROW_COUNT;  // also for NaN
  if (count > (double)MAX_ROW_COUNT) count = MAX_ROW_COUNT;
  return (int)count;
}

void ContinuityObject::DisposeRow() {
  // Each effect leaves the row just before it goes (a disposal is heard by what it carries);
  // the effects not yet reached stay on the row meanwhile, for what the callees do: one
  // disposed of meanwhile is not disposed of again, and a row played anew or emptied
  // meanwhile (its own disposal of these effects) leaves this one nothing more to do. A
  // disposal that throws leaves the effects not reached on the row, which disposes of them
  // later (its de-init, its destruction): the row keeps none that a callee disposed of.
  const VOnExit keepLiveOnly([this] { m_Row.RemoveIf([](VisParticleEffect_cl* e) { return e->IsDisposed(); }); });
  m_Row.ForEach([this](VisParticleEffect_cl* e) {
    m_Row.Remove(e);  // the walk holds the effect for its disposal
    VParticleEffectUtil::DisposeEffect(e);
  });
}

bool ContinuityObject::Play(float fPlayTime, float fFadeTime) {
  // A time that is not a number would never run out.
  if (!m_spRowFile || !std::isfinite(fPlayTime) || !std::isfinite(fFadeTime) || IsOnItsWayOut()) return false;
  // The characters' bone positions are their overrides (calls out): the row is held for them.
  const VCallOutScope<ContinuityObject> callsOut(this);
  m_fPlayTime = fPlayTime;
  m_fFadeTime = fFadeTime;
  m_fElapsed = 0.0f;
  m_bEndEffectShown = false;
  hkvVec3 start;
  if (!GetStartPoint(start)) return false;
  hkvVec3 end = start;
  if (!GetEndPoint(end)) end = start;
  m_iRowCount = CalcRowCount(start, end, GetElementLength(), m_fElapsed, m_fPlayTime, m_fFadeTime);
  DisposeRow();
  // The bone lookups and the former row's disposal call out: a row that set out on its way
  // there makes nothing.
  if (IsOnItsWayOut()) return false;
  for (int i = 0; i < m_iRowCount; ++i)
    if (!TakeRowEffect(CreateRowEffect(m_spRowFile, start))) return false;
  VParticleEffectUtil::DisposeEffect(m_spStartEffect);  // the new one replaces it
  if (IsOnItsWayOut()) return false;
  const VisParticleEffectPtr first = CreateRowEffect(m_spStartEffectFile, start);
  if (IsOnItsWayOut()) {
    VParticleEffectUtil::DisposeEffect(first.GetPtr());
    return false;
  }
  VParticleEffectUtil::Seat(m_spStartEffect, first.GetPtr());
  return true;
}

bool ContinuityObject::TakeRowEffect(VisParticleEffect_cl* pEffect) {
  // An effect's making may call out (its decal component joins): a row that set out on its
  // way there keeps nothing, and the effect goes.
  if (IsOnItsWayOut()) {
    VParticleEffectUtil::DisposeEffect(pEffect);
    return false;
  }
  if (pEffect) m_Row.Add(pEffect);
  return true;
}

void ContinuityObject::SetVisibleBitmask(unsigned int iMask) {
  VisBaseEntity_cl::SetVisibleBitmask(iMask);
  m_Row.ForEach([iMask](VisParticleEffect_cl* e) { e->SetVisible(iMask != 0); });
}

void ContinuityObject::InitFunction() {
  VisBaseEntity_cl::InitFunction();
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this);
}

void ContinuityObject::Deregister() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this);
}

void ContinuityObject::DeInitFunction() {
  // A derived row's DeInit and the effects' disposal reach the host (calls out), which may
  // ask the row to play again: it is held, and on its way out and makes nothing while it runs.
  const auto deInit = BeginDeInit();
  // Every step runs, whatever a callee throws (a component of an effect taken off): the
  // first exception goes on once the row let go of everything.
  VFirstThrow throws;
  throws.Run("a particle row's de-init", [this] { DeInit(); });
  m_spRowFile = nullptr;
  m_spStartEffectFile = nullptr;
  m_spEndEffectFile = nullptr;
  throws.RunToEnd("a particle row's de-init (its effects)", [this] {
    VParticleEffectUtil::DisposeEffect(m_spStartEffect);
    VParticleEffectUtil::DisposeEffect(m_spEndEffect);
    DisposeRow();
  });
  Deregister();
  throws.Rethrow();
}

void ContinuityObject::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    if (!m_bRemove) ThinkFunction();
  } else if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnGameObjectDeleted) {
    VisBaseEntity_cl* gone = static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject;
    if (!gone) return;
    if (m_Owner.Get() == gone) m_Owner = nullptr;
    if (m_EndEntity.Get() == gone) m_EndEntity = nullptr;
  }
}

void ContinuityObject::ThinkFunction() {
  SetThinkFunctionStatus(FALSE);  // driven by the per-frame callback only
  if (m_fPlayTime == -1.0f) return;
  m_fElapsed += Vision::GetTimer()->GetTimeDifference();
  if (m_fElapsed > m_fPlayTime) {
    m_fElapsed = m_fPlayTime;
    m_fPlayTime = -1.0f;
    m_bRemove = true;
  }
  UpdateRow();
}

void ContinuityObject::UpdateRow() {
  if (GetVisibleBitmask() == 0 || m_fElapsed == 0.0f || m_fElapsed > m_fPlayTime || IsOnItsWayOut()) return;
  // The placing calls out (the characters' bone positions, the moves of the row and its
  // effects): the row is held for it, should its holder let go of it meanwhile. Opened
  // here, past the frame's early outs, so that a hidden row costs no hold.
  const VCallOutScope<ContinuityObject> callsOut(this);
  hkvVec3 start;
  if (!GetStartPoint(start)) return;
  hkvVec3 end = start;
  if (!GetEndPoint(end)) end = start;
  if (m_bEndPositionSet) end = m_vEndPosition;
  if (m_bStartPositionSet) start = m_vStartPosition;
  if (m_spStartEffect) m_spStartEffect->SetPosition(start);
  if (m_spEndEffect) m_spEndEffect->SetPosition(end);

  const float element = GetElementLength();
  m_iRowCount = CalcRowCount(start, end, element, m_fElapsed, m_fPlayTime, m_fFadeTime);
  while (m_Row.GetCount() < m_iRowCount) {
    VisParticleEffect_cl* e = CreateRowEffect(m_spRowFile, start);
    if (!e || !TakeRowEffect(e)) break;
  }
  // The first effect leaves the row before it goes (what it carries hears its disposal).
  while (m_Row.GetCount() > m_iRowCount) {
    const VisParticleEffectPtr first = m_Row.Get(0);
    m_Row.Remove(first);
    VParticleEffectUtil::DisposeEffect(first.GetPtr());
  }

  hkvVec3 direction = end - start;
  if (direction.getLength() > NORMALIZE_TOLERANCE) direction.normalize();
  else direction.setZero();
  if (!m_bEndEffectShown && m_fElapsed > m_fFadeTime) {
    VParticleEffectUtil::DisposeEffect(m_spEndEffect);
    const VisParticleEffectPtr last = IsOnItsWayOut() ? nullptr : CreateRowEffect(m_spEndEffectFile, end);
    if (IsOnItsWayOut()) VParticleEffectUtil::DisposeEffect(last.GetPtr());
    else VParticleEffectUtil::Seat(m_spEndEffect, last.GetPtr());
    m_bEndEffectShown = true;
  }
  hkvMat3 look;
  look.setLookInDirectionMatrix(direction, hkvVec3(0.0f, 0.0f, 1.0f));
  SetRotationMatrix(look);
  const hkvVec3 o = GetOrientation();
  // Each placement is a move that what an effect carries hears: an effect that left the row
  // meanwhile is placed no further, one added waits for the next frame.
  int i = 0;
  m_Row.ForEach([&](VisParticleEffect_cl* e) {
    const float along = (float)++i * element;
    e->SetRotationMatrix(look);
    if (!m_Row.Contains(e)) return;
    e->SetOrientation(hkvVec3(o.x + 90.0f, o.z, o.y));
    if (!m_Row.Contains(e)) return;
    e->SetPosition(start + direction * along);
  });
}
