// Creating, reloading and releasing an item's rendering entity: a plain entity
// parented to the character, or an attached item at a bone (weapons, accessories,
// sub weapons), and the animation data that goes with it.
#include <cstring>

#include "Base/VOnExit.h"
#include "Characters/CAttachItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Characters/GetEntitySkeleton.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
VQuenvarelSceneManager* SceneManager() {
  return VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance() : nullptr;
}
// The translation and rotation a model stores for its bone 0 (zero and identity without).
void RootBoneTransform(const VisBaseEntity_cl* e, hkvQuat& rotation, hkvVec3& translation) {
  rotation.setIdentity();
  translation.setZero();
  VisSkeleton_cl* skeleton = GetEntitySkeleton(e);
  if (const VisSkeletalBone_cl* bone = skeleton ? skeleton->GetBone(0) : nullptr) {
    rotation = bone->m_LocalRotation;
    translation = bone->m_LocalTranslation;
  }
}
VString Concat(const VString& a, const char* b) {
  VString s = a;
  s += b;
  return s;
}
}  // namespace

void CItem::NotifyEntityDestroyed(VisBaseEntity_cl* entity) const {
  if (!entity || !m_iAssignToInterActionMng) return;
  VItemEntityDestroyedEventDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed);
  data.m_pEntity = entity;
  QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.TriggerCallbacks(&data);
}

void CItem::DropEntity(bool removeFromScene) {
  VisBaseEntity_cl* entity = m_Entity.Get();
  if (entity && removeFromScene && IsLastHolder()) {
    if (auto* attached = vdynamic_cast<CAttachItem>(entity)) attached->Detach();
    if (!entity->IsDisposing()) entity->Remove();
  }
  m_Entity = nullptr;
  m_pShare.reset();
}

void CItem::SetPartsEntity(VisBaseEntity_cl* entity) {
  if (entity == m_Entity.Get()) return;
  m_Entity = entity;
  m_pShare.reset();
}

void CItem::DiscardSubItem(CItem*& slot) {
  // A sub item's release may call out, and a handler may give this item a new sub item
  // meanwhile: that one goes too.
  while (CItem* item = slot) {
    slot = nullptr;
    if (item->m_bDestroying) continue;
    if (item->m_iHolds > 0) item->m_bDiscarded = true;
    else delete item;
  }
}

CItem* CItem::NewSubItem(CItem*& slot) {
  DiscardSubItem(slot);
  slot = new CItem();
  slot->m_pEquipOwner = m_pEquipOwner;
  return slot;
}

void CItem::DeleteSubItems() {
  DiscardSubItem(m_pSubItem);
  DiscardSubItem(m_pPromoSubItem);
}

int CItem::BoneInfoSlot(const char* logFormat) const {
  if (m_byParts == 0 || m_byParts == 3 || m_byParts == 7) return -1;
  int slot = m_bDefault ? m_byParts : m_byParts + 3;
  if (slot > 9) {
    CDebugLog::GetInstance()->ShowLog(1, logFormat, (int)m_iID, (int)m_byType, (int)m_byParts, (int)m_bDefault);
    slot = 0;
  }
  return slot;
}

bool CItem::IsGoing(VisBaseEntity_cl* parent) {
  CMover* mover = vdynamic_cast<CMover>(parent);
  return parent && (mover ? mover->IsOnItsWayOut() : parent->IsDisposing());
}

int CItem::GenerateRenderingEntity(CMover* owner) {
  if (m_sModelPath.IsEmpty() || !owner || IsCutOff() || IsGoing(owner)) return 0;
  // The notice calls out; the character goes on being used after it.
  const CMover::CallOut callOut(owner);
  const Hold hold(this);
  NotifyEntityDestroyed(GetEntity());
  if (IsCutOff() || IsGoing(owner)) {
    // Let go of during the notice, or the character set out on its way there: the old
    // entity goes, and no new one is made.
    DropEntity(true);
    return 0;
  }
  VisBaseEntity_cl* entity = Vision::Game.CreateEntity("VisBaseEntity_cl", owner->GetPosition());
  // The item is to remove its entity: one it leaves in the game once it went counts as left.
  if (entity) entity->SetMaker(m_MakerLife);
  // The entity it replaces leaves the scene with it: nothing else refers to it.
  DropEntity(true);
  m_Entity = entity;
  if (!entity) return 0;
  VDynamicMesh* mesh = VDynamicMesh::LoadDynamicMesh(Concat(m_sModelPath, ".model").AsChar());
  if (!mesh) return 0;
  entity->SetMesh(mesh);
  if (!entity->GetMesh()) return 0;
  SystemOption::GetInstance()->_getObjectVisibility(owner);
  entity->AttachToParent(owner);
  entity->SetLightInfluenceBitMask(1);
  entity->SetCastShadows(owner->GetCastShadows());
  entity->SetVisibleBitmask(m_iVisible ? 0xFFFFFFFFu : 0u);
  entity->ResetLocalTransformation();
  // The part draws with a texture set of its own, a copy of its model's surfaces; every
  // surface without an auxiliary texture takes the transparent black one, which the
  // face decoration and the socks replace later.
  VisSurfaceTextureSetPtr set = entity->CreateCustomTextureSet(true);
  entity->SetCustomTextureSet(set);
  VTextureObject* alphaBlack = Vision::TextureManager.Load2DTexture("Textures\\AlphaBlack.dds", 0);
  for (int i = 0; i < set->GetSurfaceCount(); ++i) {
    VisSurface_cl* surface = set->GetSurface(i);
    if (surface->GetAuxiliaryTextureCount() > 0) continue;
    surface->AllocateAuxiliaryTextures(1);
    surface->SetAuxiliaryTexture(0, alphaBlack);
  }
  if (!GetParent()) SetParent(owner);
  return ReloadRenderingEntity();
}

int CItem::ReloadRenderingEntity() {
  VisBaseEntity_cl* entity = GetEntity();
  CMover* mover = entity ? vdynamic_cast<CMover>(entity->GetParent()) : nullptr;
  VisSkeleton_cl* skeleton = GetEntitySkeleton(entity);
  if (!mover || !skeleton) return 0;
  const int slot = BoneInfoSlot("Wrong bone info. Item ID : %d / Type :%d / Part :%d / Default : %d");
  if (slot >= 0) {
    mover->ClearBoneInfo((unsigned char)slot);
    for (int i = 0; i < skeleton->GetBoneCount(); ++i)
      mover->RegisterBoneInfo(skeleton->GetBone(i)->m_sBoneName, (unsigned char)slot, i, entity);
  }
  if (m_sAnimPath.IsEmpty() && VisAnimFileIO::Exists(Concat(m_sModelPath, ".anim").AsChar()))
    SetAnimPath(m_sModelPath.AsChar(), -1);
  if (!m_sAnimPath.IsEmpty()) {
    SetupAnim(m_sAnimPath.AsChar());
    // The item joins the character's animation in step.
    VTransitionStateMachine* own = GetStateMachine();
    VTransitionStateMachine* body = mover->GetStateMachine();
    if (own && body && !mover->GetFirstDynamicLoading() && body->GetActiveState()) {
      ChangeAnimation(body->GetActiveState()->GetName(), 1);
      VisSkeletalAnimControl_cl* mine = own->GetActiveControl();
      VisSkeletalAnimControl_cl* theirs = body->GetActiveControl();
      if (mine && theirs) {
        VAnimationEntity_cl::ResetTransitionBlending();
        VisAnimSequence_cl* seq = mine->GetAnimSequence();
        if (seq && theirs->GetCurrentSequenceTime() < seq->GetLength()) mine->SetCurrentSequenceTime(theirs->GetCurrentSequenceTime());
      }
    }
  } else {
    VAnimationEntity_cl::SetupAnim(entity);
  }
  if (GetSkeletalConfig() && GetSkeletalConfig()->GetSkinningMode() != 0)
    if (VQuenvarelSceneManager* sm = SceneManager()) sm->AddFakeHDREntity(entity);
  return 1;
}

void CItem::ReleaseResource() {
  // The notice calls out; the item (and its equipment) live until the release is done.
  const Hold hold(this);
  VisBaseEntity_cl* entity = GetEntity();
  const bool last = IsLastHolder();
  if (entity && last) {
    if (CMover* mover = vdynamic_cast<CMover>(entity->GetParent())) {
      const int slot = BoneInfoSlot("Wrong bone info2. Item ID : %d / Type :%d / Part :%d / Default : %d");
      if (slot >= 0) mover->ClearBoneInfo((unsigned char)slot);
    }
    if (VQuenvarelSceneManager* sm = SceneManager()) sm->RemoveSpecialEffects(entity);
    NotifyEntityDestroyed(entity);
    if (auto* attached = vdynamic_cast<CAttachItem>(entity)) attached->Detach();
  }
  // A copy that shares the state machine lets go of it without tearing it down.
  if (!last) m_spStateMachine = nullptr;
  ReleasePartsAnimationData();
  VAnimationEntity_cl::ReleaseResource();
  DropEntity(true);
  DeleteSubItems();
}

void CItem::ReleasePartsAnimationData() {
  if (IsLastHolder())
    for (CItem* i : {this, m_pSubItem, m_pPromoSubItem})
      if (VDynamicMesh* mesh = i && i->GetEntity() ? i->GetEntity()->GetMesh() : nullptr) mesh->ReleaseSequenceSets();
  m_AnimInfoMap.clear();
  m_AnimInfoKeyMap.clear();
  m_AnimInfoStringMap.clear();
  m_iRegistrationCounter = 1;
  if (IsLastHolder()) ReleaseStateMachine();
  else m_spStateMachine = nullptr;
  m_spTransitionTable = nullptr;
  m_spAnimConfig = nullptr;
  for (auto& c : m_spUpperControl) c = nullptr;
  m_spDamageControl = nullptr;
  for (auto& c : m_spPitchControl) c = nullptr;
  m_pFinalResult = nullptr;
  m_pLayerMixer = nullptr;
  m_pPitchMixer = m_pUpperMixer = nullptr;
  for (auto& k : m_spMixerKeep) k = nullptr;
  m_spSequenceSet = nullptr;
}

void CItem::ReloadAnimation() {
  VisBaseEntity_cl* entity = GetEntity();
  if (!entity || !vdynamic_cast<CMover>(entity->GetParent())) return;
  m_AnimInfoMap.clear();
  m_AnimInfoKeyMap.clear();
  m_AnimInfoStringMap.clear();
  m_iRegistrationCounter = 1;
  if (!m_sAnimPath.IsEmpty()) SetupAnim(m_sAnimPath.AsChar());
  else VAnimationEntity_cl::SetupAnim(entity);
}

bool CItem::TakeNewEntity(VisBaseEntity_cl* entity, VisBaseEntity_cl* parent) {
  if (VisBaseEntity_cl* old = GetEntity()) {
    if (VQuenvarelSceneManager* sm = SceneManager()) sm->DeleteFakeHDREntity(old);
    NotifyEntityDestroyed(old);
  }
  DropEntity(true);
  if (IsCutOff() || IsGoing(parent)) {
    // Let go of during the notice, or the character set out on its way meanwhile: the new
    // entity is not taken.
    if (auto* attached = vdynamic_cast<CAttachItem>(entity)) attached->Detach();
    if (!entity->IsDisposing()) entity->Remove();
    return false;
  }
  m_Entity = entity;
  entity->SetLightInfluenceBitMask(1);
  entity->SetCastShadows(parent->GetCastShadows());
  entity->SetVisibleBitmask(m_iVisible ? 0xFFFFFFFFu : 0u);
  return true;
}

namespace {
// A new entity is the item's once it takes it (TakeNewEntity); one that a callee's exception
// (or a return) leaves untaken goes, as the item would have removed it.
auto DropEntityNotTaken(const CItem* item, const VSmartPtr<CAttachItem>& entity) {
  return VOnExit([item, &entity] {
    CAttachItem* e = entity.GetPtr();
    if (!e || item->GetEntity() == e || !Vision::Game.IsEntityInGame(e) || e->IsDisposing()) return;
    e->Detach();
    e->Remove();
  });
}
}  // namespace

int CItem::AttachItem(VisBaseEntity_cl* parent, const char* bone, const char* animation,
                      VCharacterParticleComponent* particles, int effect) {
  CMover* mover = vdynamic_cast<CMover>(parent);
  if (m_sModelPath.IsEmpty() || !mover || IsCutOff() || IsGoing(mover)) return 0;
  // The attachment asks the character's bone override and the notice calls out: the
  // character, the item and the new entity are held.
  const CMover::CallOut callOut(mover);
  const Hold hold(this);
  const VSmartPtr<CAttachItem> entity = static_cast<CAttachItem*>(
      Vision::Game.CreateEntity("CAttachItem", hkvVec3(), Concat(m_sModelPath, ".model").AsChar()));
  if (!entity) return 0;
  entity->SetMaker(m_MakerLife);  // the item removes it (see GenerateRenderingEntity)
  const auto dropUntaken = DropEntityNotTaken(this, entity);
  hkvQuat rotation;
  hkvVec3 translation;
  RootBoneTransform(entity, rotation, translation);
  entity->Attach(parent, bone, rotation, translation, particles, effect);
  entity->ResetLocalTransformation();
  if (!TakeNewEntity(entity, parent)) return 0;
  if (animation && strcmp(animation, "0") != 0) {
    SetAnimPath(animation, -1);
    SetupAnim(animation);
  } else {
    VAnimationEntity_cl::SetupAnim(entity);
    if (!m_sAnimPath.IsEmpty() && GetSequenceSet() != mover->GetSequenceSet()) SetupAnimInput(m_byOwnerType, entity, m_byType);
  }
  if (VQuenvarelSceneManager* sm = SceneManager()) sm->AddFakeHDREntity(entity);
  return 1;
}

int CItem::WeaponAttach(VisBaseEntity_cl* parent, const char* bone, const char* animation, bool twin, bool sameModel,
                        tagPromotionSubWeapon* promotion) {
  if (m_sModelPath.IsEmpty() || !parent || IsCutOff() || IsGoing(parent)) return 0;
  // As AttachItem; the sub item made for a twin weapon is held as the item is.
  const CMover::CallOut callOut(vdynamic_cast<CMover>(parent));
  const Hold hold(this);
  const VString model = promotion ? promotion->m_sModel : m_sModelPath;
  const VString anim = promotion ? promotion->m_sAnimation : VString(animation ? animation : "");
  const VSmartPtr<CAttachItem> entity =
      static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), Concat(model, ".model").AsChar()));
  if (!entity) return 0;
  entity->SetMaker(m_MakerLife);  // the item removes it (see GenerateRenderingEntity)
  const auto dropUntaken = DropEntityNotTaken(this, entity);
  if (!anim.IsEmpty()) m_sAnimPath = m_sOriginAnimPath = anim;
  entity->Attach(parent, bone ? bone : "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1);
  if (!TakeNewEntity(entity, parent)) return 0;
  if (twin) {
    VString leftModel = m_sModelPath;
    VString leftAnim = animation ? animation : "";
    if (!sameModel) {
      leftModel += "_L";
      leftAnim += "_L";
    }
    DiscardSubItem(m_pSubItem);
    if (IsCutOff()) return 0;
    // A sub item made here announces nothing: it has no entity to replace yet.
    CItem* sub = NewSubItem(m_pSubItem);
    const Hold subHold(sub);
    sub->SetModelPath(leftModel.AsChar());
    sub->WeaponAttach(parent, "LeftWeapon_Bone01", leftAnim.AsChar(), false, false, nullptr);
    // The item let go of, or released meanwhile (its entity gone), does nothing more; a
    // character that set out on its way meanwhile keeps no weapon of this attachment.
    if (IsCutOff() || GetEntity() != entity.GetPtr()) return 0;
    if (IsGoing(parent)) {
      DiscardSubItem(m_pSubItem);
      DropEntity(true);
      return 0;
    }
    if (!sub->IsCutOff()) sub->ShowEntity(m_iVisible, 1);
  }
  if (!anim.IsEmpty()) SetupAnim(anim.AsChar());
  if (GetSkeletalConfig() && GetSkeletalConfig()->GetSkinningMode() != 0)
    if (VQuenvarelSceneManager* sm = SceneManager()) sm->AddFakeHDREntity(entity);
  return 1;
}

int CItem::SubWeaponAttach(VisBaseEntity_cl* parent, tagPromotionSubWeapon* promotion) {
  if (!parent || IsCutOff() || IsGoing(parent)) return 0;
  const CMover::CallOut callOut(vdynamic_cast<CMover>(parent));
  const Hold hold(this);
  DiscardSubItem(m_pPromoSubItem);
  if (IsCutOff()) return 0;
  if (!promotion) return 1;
  // The promotion weapon is held as the item is; either let go of during its attachment,
  // nothing more is done with them.
  CItem* promo = NewSubItem(m_pPromoSubItem);
  const Hold promoHold(promo);
  promo->SetModelPath(promotion->m_sModel.AsChar());
  promo->WeaponAttach(parent, promotion->m_sBone.AsChar(), promotion->m_sAnimation.AsChar(), false, false, nullptr);
  if (IsCutOff() || promo->IsCutOff()) return 0;
  if (IsGoing(parent)) {
    // The character set out on its way meanwhile: no promotion weapon stays for it.
    if (m_pPromoSubItem == promo) DiscardSubItem(m_pPromoSubItem);
    return 0;
  }
  promo->ShowEntity(m_iVisible, 1);
  promo->ChangeAnimation("B_Stand", 0);
  promo->SetCurrentSequenceFlags(1, 0);
  promo->SetID(PROMOTION_ID);
  return 1;
}

int CItem::GenerateSubItem(const char* model, const char* animation, CMover& owner, int animsetType) {
  if (IsCutOff() || IsGoing(&owner)) return 0;
  const Hold hold(this);
  DiscardSubItem(m_pSubItem);
  if (IsCutOff()) return 0;
  CItem* sub = NewSubItem(m_pSubItem);
  const Hold subHold(sub);
  sub->SetType(m_byType);
  sub->SetModelParts(m_byParts == 3 ? 6 : 7);
  sub->SetModelPath(model);
  sub->SetAnimPath(animation, animsetType);
  // The new sub item has no entity to replace: it announces nothing.
  const int result = sub->GenerateRenderingEntity(&owner);
  if (IsCutOff() || sub->IsCutOff()) return 0;
  sub->ShowEntity(m_iVisible, 1);
  return result;
}

void CItem::Reattach() {
  VisBaseEntity_cl* entity = GetEntity();
  CMover* mover = entity ? vdynamic_cast<CMover>(entity->GetParent()) : nullptr;
  auto* attached = vdynamic_cast<CAttachItem>(entity);
  if (!mover || !attached || !attached->GetMesh()) return;
  if (GetEntitySkeleton(attached)) {
    hkvQuat rotation;
    hkvVec3 translation;
    RootBoneTransform(attached, rotation, translation);
    attached->AttachTrans(rotation, translation);
  }
  if (!m_sName.IsEmpty()) {
    const VString name = m_sName;
    ChangeAnimation(name.AsChar(), 1);
  } else {
    VAnimationEntity_cl::SetupAnim(entity);
    if (!m_sAnimPath.IsEmpty() && GetSequenceSet() != mover->GetSequenceSet()) SetupAnimInput(m_byOwnerType, entity, m_byType);
  }
  // Reattaching asks the character's bone override (a call out): the item and each sub
  // item are held for their turn, and a walk over an item let go of stops.
  ForOwnAndSubItems([](CItem* i) {
    if (auto* a = vdynamic_cast<CAttachItem>(i->GetEntity())) a->Reattach();
  });
}

WeaponTrajectoryComponent* CItem::GetWeaponTrajectoryComponent(bool second) const {
  const CItem* item = second ? m_pSubItem : this;
  VisBaseEntity_cl* entity = item ? item->GetEntity() : nullptr;
  return entity ? entity->GetComponentOfType<WeaponTrajectoryComponent>() : nullptr;
}

void CItem::GetDeffuseTextureFilePath(const char* surface, VString& out) const {
  out.Reset();
  VisBaseEntity_cl* entity = GetEntity();
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  if (!mesh || !surface) return;
  for (int i = 0; i < mesh->GetSurfaceCount(); ++i)
    if (strcmp(mesh->GetSurfaceName(i), surface) == 0) {
      out = mesh->GetSurfaceBaseTextureFile(i);
      return;
    }
}
