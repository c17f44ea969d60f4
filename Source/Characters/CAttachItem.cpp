#include "Characters/CAttachItem.h"

#include <cmath>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Characters/GetEntitySkeleton.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Effects/GameParticle_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

// A class of the engine's module, as the items create it by name.
V_IMPLEMENT_SERIAL(CAttachItem, VisBaseEntity_cl, 0, &Vision::GetEngineModule())
START_VAR_TABLE(CAttachItem, VisBaseEntity_cl, "CAttachItem Class", 0, "CAttachItem")
END_VAR_TABLE

namespace {
constexpr unsigned int PARENT_GONE = VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSING | VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED;
}  // namespace

CAttachItem::~CAttachItem() {
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->RemoveSpecialEffects(this);
  ForgetAttachment();
}

void CAttachItem::ForgetAttachment() {
  m_iAttached = 0;
  m_ParticleComponent = nullptr;
  DeleteAttachedEffects();
}

void CAttachItem::AddAttachedEffect(uint32_t handle, const char* bone) {
  m_AttachedEffects.Add(new AttachedEffect{handle, VString(bone ? bone : "")});
}

void CAttachItem::DeleteAttachedEffects() {
  // Every record leaves the list before any is deleted; no walk (a record's deletion calls
  // nothing out), so the destructor may run it.
  if (m_AttachedEffects.IsEmpty()) return;
  std::vector<AttachedEffect*> records;
  records.reserve((size_t)m_AttachedEffects.GetCount());
  m_AttachedEffects.Visit([&records](AttachedEffect* e) { records.push_back(e); });
  m_AttachedEffects.Clear();
  for (AttachedEffect* e : records) delete e;
}

int CAttachItem::Attach(VisBaseEntity_cl* parent, const char* bone, const hkvQuat& rotation, const hkvVec3& translation,
                        VCharacterParticleComponent* particles, int effect) {
  if (m_iAttached) ForgetAttachment();
  if (!parent || !bone || !GetEntitySkeleton(parent)) return 0;
  m_sBoneName = bone;
  m_iAttached = 1;
  m_qLocalRotation = rotation;
  m_vLocalTranslation = translation;
  AttachToParent(parent);
  m_ParticleComponent = particles;
  if (particles || effect != -1) AddAttachedEffect((uint32_t)effect, bone);
  Update();
  return 1;
}

void CAttachItem::AttachTrans(const hkvQuat& rotation, const hkvVec3& translation) {
  m_qLocalRotation = rotation;
  m_vLocalTranslation = translation;
}

void CAttachItem::Detach() { ForgetAttachment(); }

void CAttachItem::Reattach() {
  auto* parent = vdynamic_cast<VisBaseEntity_cl>(GetParent());
  if (!GetEntitySkeleton(parent)) return;
  if (m_ParticleComponent.Get()) {
    if (auto* own = parent->GetComponentOfType<VCharacterParticleComponent>()) m_ParticleComponent = own;
  }
  Update();
}

void CAttachItem::Update() {
  VisObject3D_cl* parentObject = GetParent();
  if (!m_iAttached || !IsVisible() || !parentObject || parentObject->IsObjectFlagSet(PARENT_GONE)) return;
  auto* mover = vdynamic_cast<CMover>(parentObject);
  if (!mover) return;
  // The character's bone override and the moves (the item's own, its particles') are calls
  // out: the character and the item are held for them, and what they may change (the
  // attachment, the effects, the particle component, the model) is read again after each.
  const CMover::CallOut callOut(mover);
  const VCallOutScope<CAttachItem> self(this);
  hkvVec3 p;
  hkvQuat q;
  // A bone the character does not have leaves the item where it is (not at the origin).
  if (mover->GetBoneWorldSpaceTransformation2(m_sBoneName, p, q, m_sBoneName != "RightWeapon_Bone01")) {
    if (!m_iAttached || GetParent() != parentObject) return;  // detached or attached elsewhere meanwhile
    const hkvMat3 rotation = (q * m_qLocalRotation).getAsMat3();
    SetPosition(p + q.transform(m_vLocalTranslation));
    if (!m_iAttached) return;
    SetRotationMatrix(rotation);
  }
  if (!m_ParticleComponent.Get()) return;
  // Each effect listed now and still listed at its turn; one added meanwhile waits for the
  // next update.
  m_AttachedEffects.ForEach([this](AttachedEffect* effect) {
    VCharacterParticleComponent* particles = m_ParticleComponent.Get();
    VisSkeleton_cl* skeleton = GetEntitySkeleton(this);
    if (!particles || !skeleton || effect->m_sBone.IsEmpty() || effect->m_sBone == "0") return;
    GameParticle_cl* particle = particles->GetRegisterdExtraParticle(effect->m_iHandle);
    hkvVec3 bp;
    hkvQuat bq;
    if (!particle || !GetBoneCurrentWorldSpaceTransformation(skeleton->GetBoneIndexByName(effect->m_sBone), bp, bq)) return;
    // The particle is held for its two moves; an effect taken off meanwhile turns it no more.
    const VSmartPtr<GameParticle_cl> held = particle->GetRefCount() > 0 ? particle : nullptr;
    particle->SetPosition(bp);
    if (m_AttachedEffects.Contains(effect)) particle->SetRotationMatrix(bq.getAsMat3());
  });
}

float CAttachItem::GetAnimSequenceTime() {
  auto* mover = m_iAttached ? vdynamic_cast<CMover>(GetParent()) : nullptr;
  if (!mover) return 0.0f;
  const CMover::CallOut callOut(mover);
  return mover->GetCurrentAnimationTime();
}

void CAttachItem::SetAlphaValue(CItem* item, float alpha, bool chain) {
  // A value that is not a number is refused: the item keeps its fade.
  if (std::isnan(alpha)) return;
  m_fAlphaValue = alpha;
  if (alpha <= 0.0f) {
    if (item) item->ShowEntity(0, chain);
    return;
  }
  if (IsVisible()) return;
  if (VisObject3D_cl* parent = GetParent()) {
    VWeaponDisplayDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnWeaponDisplay, parent);
    QuenvarelCallbacks::Callbacks.OnWeaponDisplay.TriggerCallbacks(&data);
  } else if (item) {
    item->ShowEntity(1, chain);
  }
}

void CAttachItem::SetHealth(int health) {
  m_iMaxHealth = health;
  m_iLastHealth = health;
}

void CAttachItem::AddChangeMeshInfo(int rate, const char* model) {
  // The product of a rate (up to 10000) and a large health does not fit 32 bits.
  const int64_t threshold = (int64_t)rate * (int64_t)m_iMaxHealth / 10000;
  m_ChangeMeshes.emplace_back((int32_t)threshold, VString(model ? model : ""));
}

void CAttachItem::UpdateHealth(int health) {
  if (m_ChangeMeshes.empty() || health == m_iLastHealth) return;
  m_iLastHealth = health;
  size_t i = (size_t)(m_iChangeMeshIndex + 1);
  while (i < m_ChangeMeshes.size() && m_ChangeMeshes[i].first < health) ++i;
  if (i >= m_ChangeMeshes.size()) return;
  m_iChangeMeshIndex = (int32_t)i;
  VString file = m_ChangeMeshes[i].second;
  file += ".model";
  SetMesh(file.AsChar());
  if (auto* mover = vdynamic_cast<CMover>(GetParent())) {
    const CMover::CallOut callOut(mover);
    mover->NotifyWeaponMeshChanged();
  }
}

VisAnimFinalSkeletalResult_cl* CAttachItem::GetFinalSkeletalResult() const {
  VisAnimConfig_cl* config = GetAnimConfig();
  return config ? config->GetFinalResult() : nullptr;
}

void CAttachItem::SetWeaponLength(float length) {
  VisAnimFinalSkeletalResult_cl* result = GetFinalSkeletalResult();
  if (!result || !std::isfinite(length)) return;
  if (length == 0.0f) {
    for (int i = 0; i < m_iFoldedBoneCount; ++i) result->ResetCustomBoneTranslation(WEAPON_CHAIN_FIRST_LINK + i);
    m_iFoldedBoneCount = 0;
    return;
  }
  // At most the whole chain folds, however short the length.
  const float links = (800.0f - length) * 0.025f;
  const int n = links <= 0.0f ? 0 : (links >= (float)WEAPON_CHAIN_LINKS ? WEAPON_CHAIN_LINKS : (int)links);
  for (int i = 0; i < WEAPON_CHAIN_LINKS; ++i) {
    if (i < n) result->SetCustomBoneTranslation(WEAPON_CHAIN_FIRST_LINK + i, hkvVec3(), CUSTOM_BONE_MODE);
    else if (n != m_iFoldedBoneCount) result->ResetCustomBoneTranslation(WEAPON_CHAIN_FIRST_LINK + i);
  }
  m_iFoldedBoneCount = n;
}

void CAttachItem::SetWeaponTarget(const hkvVec3& target) {
  VisAnimFinalSkeletalResult_cl* result = GetFinalSkeletalResult();
  VisSkeleton_cl* skeleton = GetEntitySkeleton(this);
  if (!result || !skeleton || !target.isValid()) return;
  m_iWeaponTarget = 1;
  hkvMat3 boneRotation, parentRotation;
  hkvVec3 boneTranslation, parentTranslation;
  result->GetBoneObjectSpaceTransform(0, boneRotation, boneTranslation);
  const int parentBone = skeleton->GetParentIndex(0);
  if (parentBone == -1 || !result->GetBoneObjectSpaceTransform(parentBone, parentRotation, parentTranslation))
    parentRotation.setIdentity();
  const hkvVec3 local = GetTransposedRotationMatrix().transform(target - GetPosition());
  const hkvVec3 d = local - boneTranslation;
  hkvQuat rotation;
  hkvVec3 direction = d;
  direction.normalizeIfNotZero();
  if (direction.y < 1.0f) {
    hkvMat3 look;
    look.setLookInDirectionMatrix(d, hkvVec3(0, 0, 1));
    rotation.setFromMat3(parentRotation.getTransposed() * look);
  }
  result->SetCustomBoneRotation(0, rotation, CUSTOM_BONE_MODE);
  SetWeaponLength((target - GetPosition()).getLength());
}

void CAttachItem::ResetWeaponTarget() {
  if (!m_iWeaponTarget) return;
  m_iWeaponTarget = 0;
  if (VisAnimFinalSkeletalResult_cl* result = GetFinalSkeletalResult()) result->ResetCustomBoneRotation(0);
  SetWeaponLength(0.0f);
}

int CAttachItem::AttachParticle(VCharacterParticleComponent* particles, int handle, const char* bone) {
  m_ParticleComponent = particles;
  AddAttachedEffect((uint32_t)handle, bone);
  return 1;
}

unsigned int CAttachItem::GetAttachItemEffctHandle(unsigned int index) const {
  const AttachedEffect* e = index <= 0x7FFFFFFFu ? m_AttachedEffects.Get((int)index) : nullptr;
  return e ? e->m_iHandle : 0xFFFFFFFFu;
}
