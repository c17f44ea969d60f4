// One visible equipment part of a character: a weapon, a costume piece, an
// accessory, the hair or the face. Every part plays its own copy of the
// character's animations and owns one rendering entity that shows its model: a
// plain entity parented to the character (skinned parts) or an attached item that
// follows a bone (weapons, accessories). An item may own a sub item (a left-hand
// weapon or a second model) and a promotion sub item; most operations walk this
// small tree.
//
// Copies share the rendering entity and the state machine; only the last holder
// of a shared entity tears it down.
#pragma once

#include <cstdint>
#include <memory>

#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Characters/CEquipItem.h"
#include "Characters/VAnimationEntity_cl.h"
#include "Vision/VEntityMaker.h"
#include "Vision/VWeakRef.h"

class CMover;
class VCharacterParticleComponent;
class VisBaseEntity_cl;
class WeaponTrajectoryComponent;

// A promotion weapon, filled by the host: this library reads its first three members.
struct tagPromotionSubWeapon {
  VString m_sModel;      // without extension
  VString m_sAnimation;
  VString m_sBone;
};

class V_EXPORT CItem : public VAnimationEntity_cl {
 public:
  static constexpr int OPTION_COUNT = 6;
  static constexpr uint32_t INVALID_ID = 0xFFFFFFFFu;
  // The identifier a promotion weapon carries (a valid one).
  static constexpr uint32_t PROMOTION_ID = (uint32_t)-7;

  CItem();
  CItem(unsigned char type, unsigned long id);
  CItem(const CItem& other);
  CItem& operator=(const CItem& other);
  ~CItem() override;

  void InitValues();
  void Clear();

  // Identity and table data.
  unsigned char GetType() const { return m_byType; }
  void SetType(unsigned char type) { m_byType = type; }
  uint32_t GetID() const { return m_iID; }
  void SetID(uint32_t id) { m_iID = id; }
  bool IsValid() const { return m_iID != INVALID_ID; }
  int64_t GetServerID() const { return m_iServerID; }
  void SetServerID(int64_t id) { m_iServerID = id; }
  bool IsDefault() const { return m_bDefault; }
  void SetDefault(bool b) { m_bDefault = b; }
  unsigned char GetOwnerType() const { return m_byOwnerType; }
  void SetOwnerType(unsigned char type) { m_byOwnerType = type; }
  int GetAssignToInterActionMng() const { return m_iAssignToInterActionMng; }
  void SetAssignToInterActionMng(int flag) { m_iAssignToInterActionMng = flag; }
  const VString& GetModelPath() const { return m_sModelPath; }
  void SetModelPath(const char* path) { m_sModelPath = path ? path : ""; }
  const VString& GetAnimPath() const { return m_sAnimPath; }
  const VString& GetOriginAnimPath() const { return m_sOriginAnimPath; }
  unsigned char GetBaseParts() const { return m_byParts; }
  void SetModelParts(unsigned char parts) { m_byParts = parts; }
  int GetVisible() const { return m_iVisible; }
  int GetDyeID() const { return m_iDyeID; }
  void SetDyeID(int id) { m_iDyeID = id; }
  int GetPreviewDyeID() const { return m_iPreviewDyeID; }
  void SetPreviewDyeID(int id) { m_iPreviewDyeID = id; }
  void* GetTblItem() const { return m_pTblItem; }
  void SetTblItem(void* p) { m_pTblItem = p; }
  void* GetTblScript() const { return m_pTblScript; }
  void SetTblScript(void* p) { m_pTblScript = p; }
  unsigned char GetUpgrade() const { return m_byUpgrade; }
  void SetUpgrade(unsigned char u) { m_byUpgrade = u; }
  short GetCount() const { return m_sCount; }
  void SetCount(short c) { m_sCount = c; }
  unsigned char GetBindType() const { return m_byBindType; }
  void SetBindType(unsigned char b) { m_byBindType = b; }
  unsigned char GetFlag() const { return m_byFlag; }
  void SetFlag(unsigned char f) { m_byFlag = f; }
  // Options: indexes outside 0..5 read 0 and change nothing.
  short GetOptionType(int i) const;
  void SetOptionType(int i, short v);
  int GetOptionValue(int i) const;
  void SetOptionValue(int i, int v);
  int GetOptionCount() const { return m_iOptionCount; }
  void SetOptionCount(int c) { m_iOptionCount = c; }
  bool IsSetItem() const { return m_bSetItem; }
  void InitSetItem(bool b) { m_bSetItem = b; }
  bool GetHasFakeID() const { return m_bHasFakeID; }
  void SetHasFakeID(bool b) { m_bHasFakeID = b; }
  bool GetPreviewItem() const { return m_bPreviewItem; }
  void SetPreviewItem(bool b) { m_bPreviewItem = b; }
  uint32_t GetItemEffect() const { return m_iItemEffect; }
  void SetItemEffect(uint32_t h) { m_iItemEffect = h; }
  uint32_t GetUpgradeEffectHandle(int left) const { return m_iUpgradeEffect[left ? 1 : 0]; }

  // Paths and animation set-up.
  void ClearAnimPath();
  void SetAnimPath(const char* name, int animsetType);
  int SetupAnim(const char* name);
  int IsAccAnimExist(const char* name);

  // The rendering entity.
  VisBaseEntity_cl* GetEntity() const { return m_Entity.Get(); }
  void SetPartsEntity(VisBaseEntity_cl* entity);
  CItem* GetSubItem() const { return m_pSubItem; }
  CItem* GetPromoSubItem() const { return m_pPromoSubItem; }
  VisBaseEntity_cl* GetSecondEntity() const { return m_pSubItem ? m_pSubItem->GetEntity() : nullptr; }
  VisBaseEntity_cl* GetPromoSubEntity() const { return m_pPromoSubItem ? m_pPromoSubItem->GetEntity() : nullptr; }
  // The makers of the item's entities, sub items and upgrade effects make nothing (0) for a
  // character on its way out (removed, its de-init or destruction under way), nor for a
  // parent entity being disposed of; an entity being made when the character set out on its
  // way (at a call out of the making) goes at once, and so does an upgrade effect.
  int GenerateRenderingEntity(CMover* owner);
  int ReloadRenderingEntity();
  void ReleaseResource();
  int AttachItem(VisBaseEntity_cl* parent, const char* bone, const char* animation, VCharacterParticleComponent* particles,
                 int effect);
  int WeaponAttach(VisBaseEntity_cl* parent, const char* bone, const char* animation, bool twin, bool sameModel,
                   tagPromotionSubWeapon* promotion);
  int SubWeaponAttach(VisBaseEntity_cl* parent, tagPromotionSubWeapon* promotion);
  int GenerateSubItem(const char* model, const char* animation, CMover& owner, int animsetType);
  void Reattach();
  void ReloadAnimation();
  void ReleasePartsAnimationData();

  // Entity operations over the item, its sub item and its promotion sub item.
  void SetParent(VisBaseEntity_cl* parent);
  VisBaseEntity_cl* GetParent() const;
  void SetAlwaysUpdateAnimations(bool always);
  void UseFakeHDR();
  void RemoveAllSpecialEffect();
  void UpdateAttachItem();
  void ShowEntity(int visible, int chain);

  // Attached-item forwarders (nothing, 0 or -1 when the entity is no attached item).
  void SetHealth(int health);
  void UpdateHealth(int health);
  void AddChangeMeshInfo(int rate, const char* model);
  unsigned int GetAttachItemEffectCount() const;
  unsigned int GetAttachItemEffctHandle(unsigned int index) const;
  void ClearAttachItemHandle();
  int AttachItemEffect(VCharacterParticleComponent* particles, int handle, const char* bone);

  VTransitionStateMachine* GetTransitionMachine() const { return GetStateMachine(); }
  bool IsAnimationItem() const { return false; }
  void ChangeAccAnimation(const char*, bool) {}
  // The weapon trajectory on the item's entity, or on the sub item's when second is
  // true; null without item, entity or component.
  WeaponTrajectoryComponent* GetWeaponTrajectoryComponent(bool second) const;
  void GetDeffuseTextureFilePath(const char* surface, VString& out) const;
  void ShowUpgradeEffect(CMover* owner, int classIndex);
  void HideUpgradeEffect(CMover* owner);
  void DebugMessage();

  // Animation forwarding over the tree.
  void AnimPause();
  void AnimPlay(bool resetTime);
  void RefreshAnimationMultiThread();
  void SetBaseBoneMove(const hkvVec3& offset);
  void SetAnimSpeed(float speed, int upper);
  void SetSequenceTime(float time);
  void SetFrameSkip(float skip);
  void SetCurrentSequenceTime(float time, int upper);
  void AddSequenceFlags(int flags);
  void RemoveSequenceFlags(int flags);
  void ResetTransitionBlending();
  void ClearPitchBlendAnimation();
  void SetCurrentSequencePosition(float position, int upper);
  void SetCurrentSequenceFlags(int flags, int upper);
  void BlendInUpperBodyAnimation(float blendTime, const char* name, int mode, float weight, float start);
  void BlendOutUpperBodyAnimation();
  void UpperDamageAnimation(float time, const char* name);
  void UpperDamageAnimationClear();
  // The base's key overload stays callable on an item.
  using VAnimationEntity_cl::SetPitchBlendAnimation;
  void SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position);
  void UpdatePitchBlendWeight(float pitch);
  void LookatArm(const hkvQuat& rotation);
  void ResetLookatArm();
  void TurnHead(const hkvQuat& rotation, uint32_t time);
  void ChangeAnimation(const char* name, int play);

  static bool IsAccessoryType(unsigned char type) { return type == 2 || type == 3 || type == 9 || type == 16; }
  // The bone-info slot of a part, -1 for the parts that register no bones.
  int BoneInfoSlot(const char* logFormat) const;

 private:
  friend class CEquipItem;
  // Kept alive across hub member 27: the item whose function calls out, with its
  // equipment. A sub item let go of meanwhile is deleted when its last hold ends.
  class Hold {
   public:
    explicit Hold(CItem* item) : m_pItem(item), m_Equip(item->m_pEquipOwner) { ++item->m_iHolds; }
    ~Hold() {
      if (--m_pItem->m_iHolds == 0 && m_pItem->m_bDiscarded && !m_pItem->m_bDestroying) delete m_pItem;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CItem* m_pItem;
    CEquipItem::Hold m_Equip;
  };
  // Let go of, being destroyed, or of an equipment let go of: the item takes nothing new
  // and its callers stop.
  bool IsCutOff() const { return m_bDiscarded || m_bDestroying || (m_pEquipOwner && m_pEquipOwner->IsDiscarded()); }
  // Whether the character (or entity) an entity or effect would be made for is on its way
  // out (removed, its de-init or destruction under way: CMover::IsOnItsWayOut): the item
  // makes nothing for it.
  static bool IsGoing(VisBaseEntity_cl* parent);
  // Lets go of a sub item of this one (deleted at once, or by its last hold), taking it
  // off first so that a call out of its release cannot reach it.
  static void DiscardSubItem(CItem*& slot);
  // A new sub item of this one, of its equipment.
  CItem* NewSubItem(CItem*& slot);
  // Calls f on the item, then on its sub item and its promotion sub item as they stand at
  // their turn, each held for its call; stops once the item is let go of.
  template <class F> void ForOwnAndSubItems(F f);
  template <class F> void WalkA(F f);
  template <class F> void WalkB(F f);
  template <class F> void WalkC(F f);
  template <class F> void WalkD(F f);
  void CopyFrom(const CItem& other);
  // Drops the rendering entity; the last holder also takes it out of the scene.
  void DropEntity(bool removeFromScene);
  bool IsLastHolder() const { return !m_pShare || m_pShare.use_count() == 1; }
  // Raises hub member 27 (a call out); the caller holds the item.
  void NotifyEntityDestroyed(VisBaseEntity_cl* entity) const;
  // Replaces the rendering entity by a newly created one (AttachItem, WeaponAttach); false,
  // with the new entity removed, when the item was cut off during the notice.
  bool TakeNewEntity(VisBaseEntity_cl* entity, VisBaseEntity_cl* parent);
  bool PlaysAccActive(bool unpausedOnly) const;
  void DeleteSubItems();

  unsigned char m_byType = 0;
  uint32_t m_iID = INVALID_ID;
  int64_t m_iServerID = 0;
  bool m_bDefault = false;
  unsigned char m_byOwnerType = 1;
  int32_t m_iAssignToInterActionMng = 0;
  VString m_sModelPath;
  VString m_sAnimPath;
  VString m_sOriginAnimPath;
  unsigned char m_byParts = 0;
  VWeakRef<VisBaseEntity_cl> m_Entity;
  // The maker the item's entities name (VisBaseEntity_cl::SetMaker): the item removes them
  // before it goes.
  VEntityMakerLife m_MakerLife;
  // Held by every copy that shares the rendering entity and the state machine: the shared
  // entity's maker, which lives while any of them holds it (the last removes it).
  std::shared_ptr<VEntityMakerLife> m_pShare;
  CItem* m_pSubItem = nullptr;
  CItem* m_pPromoSubItem = nullptr;
  int32_t m_iVisible = 1;
  int32_t m_iDyeID = 0;
  int32_t m_iPreviewDyeID = 0;
  void* m_pTblItem = nullptr;
  void* m_pTblScript = nullptr;
  unsigned char m_byUpgrade = 0;
  int16_t m_sCount = 0;
  unsigned char m_byBindType = 0;
  unsigned char m_byFlag = 0;
  int16_t m_sOptionType[OPTION_COUNT] = {};
  int32_t m_iOptionValue[OPTION_COUNT] = {};
  int32_t m_iOptionCount = 0;
  bool m_bSetItem = false;
  bool m_bHasFakeID = false;
  bool m_bPreviewItem = false;
  uint32_t m_iUpgradeEffect[2] = {INVALID_ID, INVALID_ID};
  uint32_t m_iItemEffect = INVALID_ID;
  // The equipment the item, or the item whose sub item it is, belongs to (not copied).
  CEquipItem* m_pEquipOwner = nullptr;
  int32_t m_iHolds = 0;
  bool m_bDiscarded = false;
  bool m_bDestroying = false;
};

template <class F>
void CItem::ForOwnAndSubItems(F f) {
  if (IsCutOff()) return;
  const Hold hold(this);
  f(this);
  for (CItem* CItem::*slot : {&CItem::m_pSubItem, &CItem::m_pPromoSubItem}) {
    CItem* sub = this->*slot;  // read at its turn: the one there now
    if (IsCutOff()) return;
    if (!sub || sub->IsCutOff()) continue;
    const Hold subHold(sub);
    f(sub);
  }
}
