#include "Effects/GameParticle_cl.h"

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VPathHelper.h"
#include "Base/hkvEulerUtil.h"
#include "Characters/CMover.h"
#include "Characters/GetEntitySkeleton.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(GameParticle_cl, VisBaseEntity_cl, &g_DawnReaverGameModule)

VArchive& operator>>(VArchive& ar, GameParticle_cl*& pObj) {
  pObj = static_cast<GameParticle_cl*>(ar.ReadObject(V_RUNTIME_CLASS(GameParticle_cl)));
  return ar;
}

// The class's editor properties are those of the engine entity.
START_VAR_TABLE(GameParticle_cl, VisBaseEntity_cl, "GameParticle_cl", 0, "GameParticle_cl")
END_VAR_TABLE

bool GameParticle_cl::ms_bPreloadResource = false;

namespace {
// The vector turned by a quaternion with vector part u and scalar w:
// 2 ((u.v) u + (w^2 - 0.5) v - w (u x v)). For a unit quaternion this is the
// rotation by its conjugate.
hkvVec3 TransformByQuat(const hkvQuat& q, const hkvVec3& v) {
  const hkvVec3 u(q.x, q.y, q.z);
  return (u * u.dot(v) + v * (q.w * q.w - 0.5f) - u.cross(v) * q.w) * 2.0f;
}

// A local placement that can be stored: every number finite.
bool IsFinitePlacement(const hkvVec3& vOffset, const hkvQuat& qRotation) {
  return vOffset.isValid() && hkvMath::isFinite(qRotation.x) && hkvMath::isFinite(qRotation.y) && hkvMath::isFinite(qRotation.z) &&
         hkvMath::isFinite(qRotation.w);
}

}  // namespace

GameParticle_cl::GameParticle_cl(ParticleObjectType_e eType) : m_eType(eType) {}

GameParticle_cl::~GameParticle_cl() {
  // A kind whose destructor lets go of what it made set out for good there already.
  SetOutForGood();
  m_sParticleObjectFile = "";
  if (IsAttached()) Detach();
  m_AnchorEntity = nullptr;
}

// ---------------------------------------------------------------- the kinds' operations

void GameParticle_cl::MarkShown() {
  m_bDead = false;
  m_iFadeMode = FADE_NONE;
  m_fShowStartTime = Vision::GetTimer()->GetTime();
}

void GameParticle_cl::Show() { MarkShown(); }

bool GameParticle_cl::Hide() {
  m_bDead = true;
  return true;
}

void GameParticle_cl::DoFadeOut() { m_iFadeMode = FADE_OUT; }

void GameParticle_cl::DoFadeIn() { m_iFadeMode = FADE_IN; }

void GameParticle_cl::SetParticleObjectFile(const char* szFile, bool bLoadNow) { m_sParticleObjectFile = szFile; }

void GameParticle_cl::StartFade(float fFrom, float fTo, float fSeconds) {
  // A fresh interpolation: a second fade runs its whole length too. A time that is
  // not a number would never end: the fade ends at the next think instead.
  m_FadeLerp = MathHelper::FloatLerp(fFrom, hkvMath::isFinite(fSeconds) ? fSeconds : 0.0f);
  m_FadeLerp.SetTarget(fTo);
  m_bFadeActive = true;
}

void GameParticle_cl::DebugOut(int& iLine) {
  CMover* mover = dynamic_cast<CMover*>(m_AnchorEntity.Get());
  if (!mover) return;
  VString text;
  text.Format("Timer(%.3f), ShowTime(%.3f) IsTrash(%s) IsLoop(%s)", m_fCurTime, m_fParticleShowTime,
              IsTrashParticle() ? "True" : "False", IsLoopParticle() ? "True" : "False");
  if (iLine >= 1000) return;
  Vision::Message.Print(1, 20, iLine, "ObjectIndex(%d) -> %s(Handle:%d) : (%s)", (int)mover->GetObjectIndex(),
                        VPathHelper::GetFilename(m_sParticleObjectFile).AsChar(), (int)m_uiParticleHandle, text.AsChar());
  iLine += 12;
}

// ---------------------------------------------------------------- attachment

bool GameParticle_cl::AttachToEntity(VisBaseEntity_cl* pEntity, const hkvVec3& vOffset, const hkvQuat& qRotation) {
  if (!pEntity || pEntity == this || !IsFinitePlacement(vOffset, qRotation)) return false;
  if (IsAttached()) Detach();
  m_iAnchorKind = ANCHOR_ENTITY;
  m_qAnchorRotation = qRotation;
  m_vAnchorOffset = vOffset;
  m_iBoneIndex = -1;
  m_AnchorEntity = pEntity;
  pEntity->AddModSysChild(this);
  UpdateAttachment(true);
  return true;
}

bool GameParticle_cl::AttachToBone(VisBaseEntity_cl* pEntity, const char* szBone, const hkvVec3& vOffset, const hkvQuat& qRotation) {
  if (!pEntity || !szBone || pEntity == this || !IsFinitePlacement(vOffset, qRotation)) return false;
  if (IsAttached()) Detach();
  m_iBoneIndex = GetEntityBoneIndex(pEntity, szBone);
  m_sBoneName = szBone;
  m_iAnchorKind = ANCHOR_BONE;
  m_qAnchorRotation = qRotation;
  m_vAnchorOffset = vOffset;
  m_AnchorEntity = pEntity;
  pEntity->AddModSysChild(this);
  UpdateAttachment(true);
  return true;
}

bool GameParticle_cl::Detach() {
  if (!IsAttached()) return false;
  m_iAnchorKind = ANCHOR_NONE;
  m_vAnchorOffset.setZero();
  m_qAnchorRotation.setIdentity();
  m_iBoneIndex = -1;
  DisconnectFromModSysParent();
  m_AnchorEntity = nullptr;
  return true;
}

void GameParticle_cl::OnAnchorGone() {
  Detach();
  m_AnchorEntity = nullptr;
  m_fTrashCountdown = 0.0f;
}

void GameParticle_cl::ModSysNotifyFunctionParentDestroyed() { OnAnchorGone(); }

bool GameParticle_cl::UpdateBoneIndex() {
  if (m_iAnchorKind != ANCHOR_BONE) return true;
  VisSkeleton_cl* skeleton = GetEntitySkeleton(m_AnchorEntity.Get());
  if (!skeleton) return false;
  m_iBoneIndex = skeleton->GetBoneIndexByName(m_sBoneName);
  return true;
}

bool GameParticle_cl::GetCurrentAnchor(hkvVec3& vOffset, hkvQuat& qRotation) const {
  if (!IsAttached()) return false;
  vOffset = m_vAnchorOffset;
  qRotation = m_qAnchorRotation;
  return true;
}

bool GameParticle_cl::SetCurrentAnchor(const hkvVec3& vOffset, const hkvQuat& qRotation) {
  if (!IsAttached() || !IsFinitePlacement(vOffset, qRotation)) return false;
  m_vAnchorOffset = vOffset;
  m_qAnchorRotation = qRotation;
  if (m_AnchorEntity.Get()) UpdateAttachment(false);
  return true;
}

VisBaseEntity_cl* GameParticle_cl::GetParent() const {
  return dynamic_cast<VisBaseEntity_cl*>(GetModSysParent());
}

void GameParticle_cl::UpdateAttachment(bool bForce) {
  if (!m_AnchorEntity.Get()) return;
  // The character's bone lookup is its override, and the placing is a move: calls out.
  const VCallOutScope<GameParticle_cl> callsOut(this);
  PlaceAtAnchor(bForce);
}

void GameParticle_cl::PlaceAtAnchor(bool bForce) {
  VisBaseEntity_cl* anchor = m_AnchorEntity.Get();
  if (!anchor) return;
  hkvVec3 position;
  hkvQuat rotation;
  bool follow = true;
  if (m_iAnchorKind == ANCHOR_ENTITY) {
    hkvQuat q;
    q.setFromMat3(anchor->GetRotationMatrix());
    rotation = q * m_qAnchorRotation;
    hkvQuat turn = q;
    turn.normalize();
    turn.w = -turn.w;
    position = anchor->GetPosition() + TransformByQuat(turn, m_vAnchorOffset);
    follow = m_bFollowEntity;
  } else if (m_iAnchorKind == ANCHOR_BONE) {
    hkvVec3 bonePosition;
    hkvQuat boneRotation;
    if (m_iBoneIndex >= 0) {
      anchor->GetBoneCurrentWorldSpaceTransformation(m_iBoneIndex, bonePosition, boneRotation);
    } else if (CMover* mover = dynamic_cast<CMover*>(anchor)) {
      mover->GetBoneWorldSpaceTransformation2(m_sBoneName, bonePosition, boneRotation, false);
    }
    if (!m_bOnlyTranslateBonePos) rotation = boneRotation * m_qAnchorRotation;
    position = bonePosition + TransformByQuat(boneRotation, m_vAnchorOffset);
  } else {
    return;
  }
  if (!bForce && !follow) return;
  SetPosition(position);
  hkvMat3 matrix = rotation.getAsMat3();
  SetRotationMatrix(m_iRotationMask != 0 ? CalcParticleRotationMatrix(matrix) : hkvMat3::IdentityMatrix());
  UpdateEntityChangedStatus();
}

hkvMat3 GameParticle_cl::CalcParticleRotationMatrix(hkvMat3& mRotation) const {
  if (m_iRotationMask == 7) return mRotation;
  float a, b, c;
  hkvEulerUtil::ConvertMat3ToEuler_Rad(mRotation, a, b, c, hkvEulerUtil::DefaultMode);
  if (!(m_iRotationMask & 1)) c = 0.0f;
  if (!(m_iRotationMask & 2)) b = 0.0f;
  if (!(m_iRotationMask & 4)) a = 0.0f;
  hkvMat3 result;
  hkvEulerUtil::ConvertEulerToMat3_Rad(a, b, c, result, hkvEulerUtil::DefaultMode);
  return result;
}

// ---------------------------------------------------------------- every frame

void GameParticle_cl::ThinkFunction() {
  // The placing calls out (the anchor's bone override, the moves heard): the particle is
  // held for the think.
  const VCallOutScope<GameParticle_cl> callsOut(this);
  Think();
}

void GameParticle_cl::Think() {
  VisBaseEntity_cl* anchor = m_AnchorEntity.Get();
  if (!anchor) {
    // An anchor that went by a road that did not tell us is forgotten the same way.
    if (m_AnchorEntity.IsExpired()) OnAnchorGone();
    return;
  }
  PlaceAtAnchor(false);
  const float dt = Vision::GetTimer()->GetTimeDifference();
  if (m_bFadeActive && m_FadeLerp.ThinkFunction(dt)) {
    m_bFadeActive = false;
    m_iFadeMode = FADE_NONE;
  }
  if (m_fTrashCountdown > 0.0f) {
    if (!IsDead()) m_fTrashCountdown = TRASH_DELAY;
    else m_fTrashCountdown -= dt;
  }
  // IsDead may have let the anchor go (a kind's clean-up); ask again.
  CMover* mover = dynamic_cast<CMover*>(m_AnchorEntity.Get());
  m_fCurTime += mover ? dt * mover->GetAnimationSpeedIgnoreTimeSlow() : dt;
  if (m_fCurTime >= m_fParticleShowTime + NEVER_SHOWN_GRACE && m_fShowStartTime == 0.0f) m_fTrashCountdown = 0.0f;
}
