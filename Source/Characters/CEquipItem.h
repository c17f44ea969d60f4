// The visible equipment of one character: one item per equip slot (the slot of an
// item is its item type, 0 to 17), a second set of items for the default body parts
// that show while a slot is empty (base parts 1 hair, 2 face, 3 body, 4 glove,
// 5 shoes, 6 pants), and the hair and body colours the character's shaders read.
// The character creates it at init with its own object type and forwards every
// animation call to it; the host and the parts exchange fill its slots.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VBase.h"
#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"

class CItem;
class VisBaseEntity_cl;
class VTextureObject;
class VTransitionStateMachine;

class V_EXPORT CEquipItem {
 public:
  static constexpr int SLOT_COUNT = 18;
  static constexpr int BASE_PART_COUNT = 7;
  static constexpr unsigned char NO_TYPE = 255;
  enum {
    ITEM_TYPE_WEAPON = 0,
    ITEM_TYPE_GLOVE = 6,
    ITEM_TYPE_UNDERWEAR = 7,
    ITEM_TYPE_BODY = 8,
    ITEM_TYPE_SOCKS = 10,
    ITEM_TYPE_SHOES = 11,
    BASE_ITEM_TYPE_HAIR = 12,
    BASE_ITEM_TYPE_FACE = 13,
    ITEM_TYPE_PANTS = 15,
  };

  explicit CEquipItem(unsigned char ownerType);
  virtual ~CEquipItem();
  CEquipItem(const CEquipItem&) = delete;
  CEquipItem& operator=(const CEquipItem&) = delete;

  unsigned char GetOwnerType() const { return m_byOwnerType; }

  // Kept alive across a call out: an item of the equipment that raises hub member 27, and
  // every caller of such an item, holds its equipment for the length of the call, so that
  // a handler which frees the equipment does not free it under them.
  class Hold {
   public:
    explicit Hold(CEquipItem* equip) : m_pEquip(equip) {
      if (m_pEquip) ++m_pEquip->m_iHolds;
    }
    ~Hold() {
      if (m_pEquip && --m_pEquip->m_iHolds == 0 && m_pEquip->m_bDiscarded) delete m_pEquip;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    CEquipItem* m_pEquip;
  };
  // The owner lets go of an equipment made with new: deleted at once, or, while held,
  // when the last hold ends.
  void Discard();
  // Let go of or being destroyed: its items take nothing new, and what walks it stops.
  bool IsDiscarded() const { return m_bDiscarded || m_bDestroying; }

  // The host's equip-slot code to an item type, base parts to item types and back
  // (255 for anything else).
  static unsigned char ItemTableIDToItemType(int code);
  static unsigned char BaseEquipToItemType(unsigned char n);
  static unsigned char ItemTypeToBaseEquip(unsigned char type);
  static int IsPickingTestType(unsigned char type) { return type == 12 || type == 13 ? 1 : 0; }

  // Slots 0 to 17; the readers also reach base part n as slot 18 + n. A slot
  // outside both answers the neutral value and changes nothing.
  unsigned char GetType(unsigned char slot) const;
  uint32_t GetID(unsigned char slot) const;
  int64_t GetServerID(unsigned char slot) const;
  bool GetHasFakeID(unsigned char slot) const;
  VisBaseEntity_cl* GetEntity(unsigned char slot) const;
  VTransitionStateMachine* GetAnimationMachine(unsigned char slot) const;
  CItem* GetEquipItem(unsigned char slot);
  void SetEquipItem(unsigned char slot, const CItem& item);
  bool IsEquip(unsigned char slot) const;
  void ClearEquipItem(unsigned char slot);
  void DeleteAllEquipItem();
  // Base parts 1 to 6 (0 exists and is not used).
  CItem* GetBaseEquipItem(unsigned char n);
  unsigned char GetBaseType(unsigned char n) const;
  uint32_t GetBaseID(unsigned char n) const;
  bool IsBaseEquip(unsigned char n) const;
  void ClearBaseEquipItem(unsigned char n);

  // Whole-body animation, forwarded to the parts that play the character's sequences.
  void SetSequenceTime(float time);
  void SetFrameSkip(float skip);
  void SetAnimSpeed(float speed, int upper);
  void SetAlwaysUpdateAnimations(bool always);
  void AnimPause();
  void AnimPlay(bool resetTime);
  void SetCurrentSequenceTime(float time, int upper);
  void SetCurrentSequencePosition(float position, int upper);
  void SetCurrentSequenceFlags(int flags, int upper);
  void AddSequenceFlags(int flags);
  void RemoveSequenceFlags(int flags);
  void ResetTransitionBlending();
  void ChangeAnimation(const char* name, int play);
  // Upper-body, damage, pitch and bone overrides, forwarded to the parts that also
  // play the character's upper body.
  void BlendInUpperBodyAnimation(float blendTime, const char* name, int mode, float weight, float start);
  void BlendOutUpperBodyAnimation();
  void UpperDamageAnimation(float time, const char* name);
  void UpperDamageAnimationClear();
  void SetBaseBoneMove(const hkvVec3& offset);
  void TurnHead(const hkvQuat& rotation, uint32_t time);
  void LookatArm(const hkvQuat& rotation);
  void ResetLookatArm();
  void SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position);
  void UpdatePitchBlendWeight(float pitch);
  void ClearPitchBlendAnimation();
  // Every item, equipped or not.
  void RefreshAnimationMultiThread();
  void ReleasePartsAnimationData();
  void ReloadAnimation();
  float GetCurrentSequenceTime() const;
  int AddSyncBodyAnimationItems(unsigned char type);
  void ReleaseSyncBodyAnimationItems(unsigned char type);
  const std::vector<uint8_t>& GetSyncItemTypes() const { return m_SyncItemTypes; }
  const std::vector<uint8_t>& GetUpperItemTypes() const { return m_UpperItemTypes; }

  // Entities.
  void SetVisible(int visible);
  void UpdateAttachItem();
  void UseFakeHDRAll();
  void RemoveAllSpecialEffect();
  // The character's skeleton changed: the items attached to its bones find them again.
  void NotifyBoneChanged();
  // The union of the items' entities' collision boxes; the box from the origin to the
  // origin when there is none.
  hkvAlignedBBox GenerateBoundBox() const;

  // Colours, only stored here.
  void ChangeHairColor(const hkvVec3& hair, const hkvVec3& mask, const hkvVec4& shadow, const hkvVec3& hair2,
                       const hkvVec3& mask2, const hkvVec3& shadow2);
  void ChangeBodyColor(const hkvVec3& body, const hkvVec3& bone, const hkvVec4& bodyShadow);
  const hkvVec3& GetHairColor() const { return m_vHairColor; }
  const hkvVec3& GetHairMaskColor() const { return m_vHairMaskColor; }
  const hkvVec4& GetHairShadowColor() const { return m_vHairShadowColor; }
  const hkvVec3& GetHairColor2() const { return m_vHairColor2; }
  const hkvVec3& GetHairMaskColor2() const { return m_vHairMaskColor2; }
  const hkvVec3& GetHairShadowColor2() const { return m_vHairShadowColor2; }
  const hkvVec4& GetRimLightColor2() const { return m_vRimLightColor2; }
  const hkvVec3& GetBodyColor() const { return m_vBodyColor; }
  const hkvVec3& GetBoneColor() const { return m_vBoneColor; }
  const hkvVec4& GetBodyShadowColor() const { return m_vBodyShadowColor; }
  const hkvVec4& GetSocksShadowColor() const { return m_vSocksShadowColor; }

  // Texture swaps. The base texture of a surface changes through CMover::ChangeTexture2,
  // its auxiliary texture 0 through CMover::ChangeTexture, on the target item's entity
  // and on its sub item's entity. A name the engine cannot load gives no texture, which
  // is applied as such.
  void ChangeEyeTexture(const char* name);
  void ChangeFaceDeco(const char* name);
  void ChangeSocks(const char* name, const hkvVec4& socksShadow, const hkvVec4& rimLight);
  void ChangeSocksEtc(const char* name);
  void ChangeUnderwear(const char* name, bool lower);
  // Takes the underwear names the equipped costume's models carry.
  void RefreshOriginUnderwearTexture();
  const VString& GetEyeTextureName() const { return m_sEyeTextureName; }
  const VString& GetFaceDecoTextureName() const { return m_sFaceDecoTextureName; }
  VTextureObject* GetFaceDecoTexture() const;
  const VString& GetBodyDecoTextureName() const { return m_sBodyDecoTextureName; }
  VTextureObject* GetBodyDecoTexture() const;
  const VString& GetSocksTextureName() const { return m_sSocksTextureName; }
  VTextureObject* GetSocksTexture() const;
  const VString& GetSocksEtcTextureName() const { return m_sSocksEtcTextureName; }
  VTextureObject* GetSocksEtcTexture() const;
  const VString& GetUpperUnderwearTextureName() const { return m_sUpperUnderwearTextureName; }
  const VString& GetLowerUnderwearTextureName() const { return m_sLowerUnderwearTextureName; }
  const VString& GetOriginUpperUnderwearTextureName() const { return m_sOriginUpperUnderwearTextureName; }
  const VString& GetOriginLowerUnderwearTextureName() const { return m_sOriginLowerUnderwearTextureName; }
  void SetOriginUpperUnderwearTextureName(VString& name) { m_sOriginUpperUnderwearTextureName = name; }
  void SetOriginLowerUnderwearTextureName(VString& name) { m_sOriginLowerUnderwearTextureName = name; }
  VTextureObject* GetUpperUnderwearTexture() const;
  // The second legwear texture while one is set, else the lower underwear texture.
  VTextureObject* GetLowerUnderwearTexture() const;

 private:
  // The walk of the forwarders: base parts 1 to 6 (the equipped item of the part's
  // type in their place), then the equipped slots of the list.
  template <class F> void Walk(const std::vector<uint8_t>& list, F f);
  bool IsSlot(unsigned char slot) const { return slot < SLOT_COUNT + BASE_PART_COUNT; }
  const CItem* ReadItem(unsigned char slot) const;
  // The texture targets: a base part whose identifier is set, an equipped slot.
  CItem* PresentBasePart(unsigned char n);
  CItem* EquippedSlot(unsigned char slot);
  // Base texture (ChangeTexture2) or auxiliary texture 0 (ChangeTexture) of a surface of
  // the item's entity and of its sub item's entity; nothing for a missing item.
  static void SetBaseTexture(CItem* item, const char* surface, VTextureObject* texture);
  static void SetAuxTexture(CItem* item, const char* surface, VTextureObject* texture);
  static VTextureObject* LoadTexture(const VString& name);

  unsigned char m_byOwnerType;
  int m_iHolds = 0;
  bool m_bDiscarded = false;
  bool m_bDestroying = false;
  CItem* m_pEquip;      // SLOT_COUNT items
  CItem* m_pBaseEquip;  // BASE_PART_COUNT items
  hkvVec3 m_vHairColor{0.49f, 0.27f, 0.38f};
  hkvVec3 m_vHairMaskColor;
  hkvVec4 m_vHairShadowColor;
  hkvVec3 m_vHairColor2;
  hkvVec3 m_vHairMaskColor2;
  hkvVec3 m_vHairShadowColor2;
  hkvVec4 m_vRimLightColor2{1, 1, 1, 1};
  hkvVec3 m_vBodyColor{1.0f, 0.87f, 0.77f};
  hkvVec3 m_vBoneColor;
  hkvVec4 m_vBodyShadowColor;
  hkvVec4 m_vSocksShadowColor{0, 0, 0, 1};
  VString m_sEyeTextureName;
  VString m_sFaceDecoTextureName;
  VSmartPtr<VTextureObject> m_spFaceDecoTexture;
  VString m_sBodyDecoTextureName;
  VSmartPtr<VTextureObject> m_spBodyDecoTexture;
  VString m_sSocksTextureName;
  VSmartPtr<VTextureObject> m_spSocksTexture;
  VString m_sSocksEtcTextureName;
  VSmartPtr<VTextureObject> m_spSocksEtcTexture;
  VString m_sUpperUnderwearTextureName, m_sLowerUnderwearTextureName;
  VString m_sOriginUpperUnderwearTextureName, m_sOriginLowerUnderwearTextureName;
  VSmartPtr<VTextureObject> m_spUpperUnderwearTexture, m_spLowerUnderwearTexture;
  std::vector<uint8_t> m_SyncItemTypes;
  std::vector<uint8_t> m_UpperItemTypes;
};
