/*
 * Keeps a character's equipped items and default body parts in two arrays and sends calls to
 * whichever of the two stands for a body part at the moment. IsEquip makes that choice, and Walk
 * applies it to most animation calls: first the body parts, then a list of further item types, one
 * list for whole-body calls and another for upper-body calls. ClearEquipItem, UpdateAttachItem and
 * NotifyBoneChanged can lose their equipment halfway, so they take a Hold, test IsDiscarded
 * between items and leave the deletion to the last Hold.
 */
#include "Characters/CEquipItem.h"

#include <algorithm>

#include "Base/VNoThrow.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VTextureObject.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/VisBaseEntity_cl.h"

// The whole-body list is set here and not changed afterwards, while the upper-body list starts
// empty and grows through AddSyncBodyAnimationItems. The whole-body list shares no type with the
// base parts (12, 13, 8, 6, 11, 15), so Walk does not reach an item twice.
CEquipItem::CEquipItem(unsigned char ownerType)
    : m_byOwnerType(ownerType),
      m_pEquip(new CItem[SLOT_COUNT]),
      m_pBaseEquip(new CItem[BASE_PART_COUNT]),
      m_SyncItemTypes{0, 1, 14, 2, 9, 16, 3} {
  for (int i = 0; i < SLOT_COUNT; ++i) {
    m_pEquip[i].SetOwnerType(ownerType);
    // The back pointer lets an item find the equipment it has to hold during a call out.
    m_pEquip[i].m_pEquipOwner = this;
  }
  for (int i = 0; i < BASE_PART_COUNT; ++i) {
    m_pBaseEquip[i].SetOwnerType(ownerType);
    m_pBaseEquip[i].m_pEquipOwner = this;
  }
  m_sSocksTextureName = "Textures\\AlphaBlack.dds";
  m_spSocksTexture = LoadTexture(m_sSocksTextureName);
}

CEquipItem::~CEquipItem() {
  // The items' releases call out; a hold taken meanwhile must not delete the equipment again.
  m_bDestroying = true;
  // Keeps the count above zero for the rest of the destruction. When the last Hold deletes a
  // discarded equipment the count is 0 and m_bDiscarded is set; the Hold in DeleteAllEquipItem
  // then goes from 1 to 2 and back to 1. Without this line it would go from 0 to 1 and back to 0,
  // and delete the equipment a second time.
  ++m_iHolds;
  // A host's exception there (hub member 27) cannot go on from a destructor: it is
  // reported, and the items not yet released go with their destructors (Base/VNoThrow.h).
  VNoThrow::Run("the destruction of an equipment (its items' release)", [this] { DeleteAllEquipItem(); });
  // DeleteAllEquipItem clears only the slots, so the base parts go here, with their destructors.
  // The hold count is still raised at this point.
  delete[] m_pBaseEquip;
  delete[] m_pEquip;
}

// After this call the caller must not use the pointer: without a hold the object is already gone,
// and with one it goes as soon as the last Hold leaves its scope.
void CEquipItem::Discard() {
  if (m_iHolds > 0) m_bDiscarded = true;
  else delete this;
}

// ---------------------------------------------------------------- mappings

unsigned char CEquipItem::ItemTableIDToItemType(int code) {
  // Codes 1 and 2 give types 0 and 1, codes 11 to 20 give the code minus 9, and codes 21 to 23 the
  // code minus 7; code 17, for example, gives 8, the body. Types 12, 13 and 17 have no code, so a
  // caller cannot reach them through this mapping.
  switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 11: return 2;
    case 12: return 3;
    case 13: return 4;
    case 14: return 5;
    case 15: return 6;
    case 16: return 7;
    case 17: return 8;
    case 18: return 9;
    case 19: return 10;
    case 20: return 11;
    case 21: return 14;
    case 22: return 15;
    case 23: return 16;
    default: return NO_TYPE;
  }
}

unsigned char CEquipItem::BaseEquipToItemType(unsigned char n) {
  static const unsigned char types[] = {NO_TYPE, 12, 13, 8, 6, 11, 15};
  // The entries are single bytes, so sizeof is also their number, 7. The table must keep one entry
  // for each base part, as Walk indexes m_pBaseEquip with the same n.
  return n < sizeof types ? types[n] : NO_TYPE;
}

unsigned char CEquipItem::ItemTypeToBaseEquip(unsigned char type) {
  // Searches the table above, so the two directions cannot disagree: type 11 is found at n = 5.
  // The search starts at 1 because entry 0 holds NO_TYPE, and asking for type 255 would otherwise
  // answer base part 0.
  for (unsigned char n = 1; n < BASE_PART_COUNT; ++n)
    if (BaseEquipToItemType(n) == type) return n;
  return NO_TYPE;
}

// ---------------------------------------------------------------- slots

const CItem* CEquipItem::ReadItem(unsigned char slot) const {
  if (slot < SLOT_COUNT) return &m_pEquip[slot];
  // Slots 18 to 24 are the base parts: slot 21 reads base part 3. From 25 on the answer is null,
  // which the getters below turn into their neutral values.
  if (IsSlot(slot)) return &m_pBaseEquip[slot - SLOT_COUNT];
  return nullptr;
}

unsigned char CEquipItem::GetType(unsigned char slot) const {
  const CItem* i = ReadItem(slot);
  return i ? i->GetType() : NO_TYPE;
}
uint32_t CEquipItem::GetID(unsigned char slot) const {
  const CItem* i = ReadItem(slot);
  return i ? i->GetID() : CItem::INVALID_ID;
}
int64_t CEquipItem::GetServerID(unsigned char slot) const {
  const CItem* i = ReadItem(slot);
  return i ? i->GetServerID() : 0;
}
bool CEquipItem::GetHasFakeID(unsigned char slot) const {
  const CItem* i = ReadItem(slot);
  return i && i->GetHasFakeID();
}
VisBaseEntity_cl* CEquipItem::GetEntity(unsigned char slot) const {
  const CItem* i = ReadItem(slot);
  return i ? i->GetEntity() : nullptr;
}
VTransitionStateMachine* CEquipItem::GetAnimationMachine(unsigned char slot) const {
  const CItem* i = ReadItem(slot);
  return i ? i->GetTransitionMachine() : nullptr;
}
CItem* CEquipItem::GetEquipItem(unsigned char slot) { return slot < SLOT_COUNT ? &m_pEquip[slot] : nullptr; }
// Writes reach only the slots 0 to 17; a base part's slot number, valid for the readers, is
// ignored here.
void CEquipItem::SetEquipItem(unsigned char slot, const CItem& item) {
  if (slot < SLOT_COUNT) m_pEquip[slot] = item;
}
bool CEquipItem::IsEquip(unsigned char slot) const {
  // The range test comes first, so NO_TYPE can be passed without a check of its own. An item with
  // a fake identifier does not count as equipped, and Walk then uses the base part in its place.
  return slot < SLOT_COUNT && m_pEquip[slot].IsValid() && !m_pEquip[slot].GetHasFakeID();
}

void CEquipItem::ClearEquipItem(unsigned char slot) {
  if (slot >= SLOT_COUNT) return;
  // One item may fill several slots: every slot with its identifier goes. A slot
  // without an identifier shares nothing: other slots without one hold parts of
  // their own (a monster's weapon from its description), so it clears only itself.
  // A release calls out (hub member 27); an equipment let go of meanwhile is cleared no further.
  const Hold hold(this);
  // Read before the loop, because the loop clears this slot too and later slots still have to be
  // compared. With identifier 500 in slots 8 and 15, clearing either one empties both.
  const uint32_t id = m_pEquip[slot].GetID();
  for (int i = 0; i < SLOT_COUNT && !IsDiscarded(); ++i)
    if (i == slot || (id != CItem::INVALID_ID && m_pEquip[i].GetID() == id)) {
      m_pEquip[i].ReleaseResource();
      // Asked again because the release just above may have let go of the equipment.
      if (!IsDiscarded()) m_pEquip[i].Clear();
    }
}

// Drops the textures but keeps their names, and leaves the base parts as they are.
void CEquipItem::DeleteAllEquipItem() {
  m_spFaceDecoTexture = nullptr;
  m_spBodyDecoTexture = nullptr;
  m_spSocksTexture = nullptr;
  m_spSocksEtcTexture = nullptr;
  m_spUpperUnderwearTexture = nullptr;
  m_spLowerUnderwearTexture = nullptr;
  const Hold hold(this);
  // IsDiscarded is not tested here: the destructor calls this with m_bDestroying set, and a test
  // would end the loop before the first slot.
  for (int i = 0; i < SLOT_COUNT; ++i) m_pEquip[i].Clear();
}

CItem* CEquipItem::GetBaseEquipItem(unsigned char n) { return n < BASE_PART_COUNT ? &m_pBaseEquip[n] : nullptr; }
unsigned char CEquipItem::GetBaseType(unsigned char n) const { return n < BASE_PART_COUNT ? m_pBaseEquip[n].GetType() : NO_TYPE; }
uint32_t CEquipItem::GetBaseID(unsigned char n) const { return n < BASE_PART_COUNT ? m_pBaseEquip[n].GetID() : CItem::INVALID_ID; }
bool CEquipItem::IsBaseEquip(unsigned char n) const { return n < BASE_PART_COUNT && m_pBaseEquip[n].IsValid(); }
void CEquipItem::ClearBaseEquipItem(unsigned char n) {
  if (n < BASE_PART_COUNT) m_pBaseEquip[n].Clear();
}

// ---------------------------------------------------------------- animation forwarding

template <class F> void CEquipItem::Walk(const std::vector<uint8_t>& list, F f) {
  for (unsigned char n = 1; n < BASE_PART_COUNT; ++n) {
    const unsigned char t = BaseEquipToItemType(n);
    // An equipped item takes the place of its base part, so only one of the two gets the call.
    // With neither present, the part is passed over.
    if (IsEquip(t)) f(m_pEquip[t]);
    else if (m_pBaseEquip[n].IsValid()) f(m_pBaseEquip[n]);
  }
  // Walked by place, without a copy (this runs on every animation change of a
  // character): the list is fixed at construction, and a walk re-reads its length.
  for (size_t i = 0; i < list.size(); ++i) {
    const uint8_t t = list[i];
    if (IsEquip(t)) f(m_pEquip[t]);
  }
}

void CEquipItem::SetSequenceTime(float time) { Walk(m_SyncItemTypes, [=](CItem& i) { i.SetSequenceTime(time); }); }
void CEquipItem::SetFrameSkip(float skip) { Walk(m_SyncItemTypes, [=](CItem& i) { i.SetFrameSkip(skip); }); }
void CEquipItem::SetAnimSpeed(float speed, int upper) { Walk(m_SyncItemTypes, [=](CItem& i) { i.SetAnimSpeed(speed, upper); }); }
void CEquipItem::SetAlwaysUpdateAnimations(bool always) {
  Walk(m_SyncItemTypes, [=](CItem& i) { i.SetAlwaysUpdateAnimations(always); });
}
void CEquipItem::AnimPause() { Walk(m_SyncItemTypes, [](CItem& i) { i.AnimPause(); }); }
void CEquipItem::AnimPlay(bool resetTime) { Walk(m_SyncItemTypes, [=](CItem& i) { i.AnimPlay(resetTime); }); }
void CEquipItem::SetCurrentSequenceTime(float time, int upper) {
  Walk(m_SyncItemTypes, [=](CItem& i) { i.SetCurrentSequenceTime(time, upper); });
}
void CEquipItem::SetCurrentSequencePosition(float position, int upper) {
  Walk(m_SyncItemTypes, [=](CItem& i) { i.SetCurrentSequencePosition(position, upper); });
}
void CEquipItem::SetCurrentSequenceFlags(int flags, int upper) {
  Walk(m_SyncItemTypes, [=](CItem& i) { i.SetCurrentSequenceFlags(flags, upper); });
}
void CEquipItem::AddSequenceFlags(int flags) { Walk(m_SyncItemTypes, [=](CItem& i) { i.AddSequenceFlags(flags); }); }
void CEquipItem::RemoveSequenceFlags(int flags) { Walk(m_SyncItemTypes, [=](CItem& i) { i.RemoveSequenceFlags(flags); }); }
void CEquipItem::ResetTransitionBlending() { Walk(m_SyncItemTypes, [](CItem& i) { i.ResetTransitionBlending(); }); }
void CEquipItem::ChangeAnimation(const char* name, int play) {
  Walk(m_SyncItemTypes, [=](CItem& i) { i.ChangeAnimation(name, play); });
}

void CEquipItem::BlendInUpperBodyAnimation(float blendTime, const char* name, int mode, float weight, float start) {
  // The same order as Walk, written out because the weapon needs a different call between the base
  // parts and the list.
  for (unsigned char n = 1; n < BASE_PART_COUNT; ++n) {
    const unsigned char t = BaseEquipToItemType(n);
    if (IsEquip(t)) m_pEquip[t].BlendInUpperBodyAnimation(blendTime, name, mode, weight, start);
    else if (m_pBaseEquip[n].IsValid()) m_pBaseEquip[n].BlendInUpperBodyAnimation(blendTime, name, mode, weight, start);
  }
  // The weapon takes the upper-body animation as its whole animation.
  if (IsEquip(ITEM_TYPE_WEAPON)) m_pEquip[ITEM_TYPE_WEAPON].ChangeAnimation(name, 1);
  // A copy, so a type added or released while an item blends in cannot invalidate the loop's
  // iterators.
  const std::vector<uint8_t> types = m_UpperItemTypes;
  for (uint8_t t : types)
    if (IsEquip(t)) m_pEquip[t].BlendInUpperBodyAnimation(blendTime, name, mode, weight, start);
}
void CEquipItem::BlendOutUpperBodyAnimation() { Walk(m_UpperItemTypes, [](CItem& i) { i.BlendOutUpperBodyAnimation(); }); }
void CEquipItem::UpperDamageAnimation(float time, const char* name) {
  Walk(m_UpperItemTypes, [=](CItem& i) { i.UpperDamageAnimation(time, name); });
}
void CEquipItem::UpperDamageAnimationClear() { Walk(m_UpperItemTypes, [](CItem& i) { i.UpperDamageAnimationClear(); }); }
void CEquipItem::SetBaseBoneMove(const hkvVec3& offset) { Walk(m_UpperItemTypes, [&](CItem& i) { i.SetBaseBoneMove(offset); }); }
void CEquipItem::TurnHead(const hkvQuat& rotation, uint32_t time) {
  Walk(m_UpperItemTypes, [&](CItem& i) { i.TurnHead(rotation, time); });
}
void CEquipItem::LookatArm(const hkvQuat& rotation) { Walk(m_UpperItemTypes, [&](CItem& i) { i.LookatArm(rotation); }); }
void CEquipItem::ResetLookatArm() { Walk(m_UpperItemTypes, [](CItem& i) { i.ResetLookatArm(); }); }
void CEquipItem::SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position) {
  Walk(m_UpperItemTypes, [=](CItem& i) { i.SetPitchBlendAnimation(control, name, loop, speed, position); });
}
void CEquipItem::UpdatePitchBlendWeight(float pitch) { Walk(m_UpperItemTypes, [=](CItem& i) { i.UpdatePitchBlendWeight(pitch); }); }
void CEquipItem::ClearPitchBlendAnimation() { Walk(m_UpperItemTypes, [](CItem& i) { i.ClearPitchBlendAnimation(); }); }

// Unlike Walk, this does not choose between an item and its base part: both are refreshed.
void CEquipItem::RefreshAnimationMultiThread() {
  for (int n = 1; n < BASE_PART_COUNT; ++n) m_pBaseEquip[n].RefreshAnimationMultiThread();
  for (int i = 0; i < SLOT_COUNT; ++i) m_pEquip[i].RefreshAnimationMultiThread();
}

void CEquipItem::ReleasePartsAnimationData() {
  for (int i = 0; i < SLOT_COUNT; ++i) m_pEquip[i].ReleasePartsAnimationData();
  for (int n = 0; n < BASE_PART_COUNT; ++n) m_pBaseEquip[n].ReleasePartsAnimationData();
}

void CEquipItem::ReloadAnimation() {
  for (int i = 0; i < SLOT_COUNT; ++i) m_pEquip[i].ReloadAnimation();
  for (int n = 1; n < BASE_PART_COUNT; ++n)
    if (m_pBaseEquip[n].GetEntity()) m_pBaseEquip[n].ReloadAnimation();
}

float CEquipItem::GetCurrentSequenceTime() const {
  const CItem& hair = IsEquip(BASE_ITEM_TYPE_HAIR) ? m_pEquip[BASE_ITEM_TYPE_HAIR] : m_pBaseEquip[1];
  // The hair's time stands for the whole equipment. The qualified name calls the base class's
  // function directly, passing by any override in CItem.
  return hair.VAnimationEntity_cl::GetCurrentSequenceTime();
}

int CEquipItem::AddSyncBodyAnimationItems(unsigned char type) {
  // Only these four types of the whole-body list may join the upper-body list; others are refused
  // with 0. A type added twice is listed twice, and each release removes one entry, so adds and
  // releases have to be paired.
  if (type != 2 && type != 9 && type != 16 && type != 3) return 0;
  m_UpperItemTypes.push_back(type);
  return 1;
}

void CEquipItem::ReleaseSyncBodyAnimationItems(unsigned char type) {
  auto it = std::find(m_UpperItemTypes.begin(), m_UpperItemTypes.end(), type);
  if (it != m_UpperItemTypes.end()) m_UpperItemTypes.erase(it);
}

// ---------------------------------------------------------------- entities

void CEquipItem::SetVisible(int visible) {
  for (unsigned char i = 0; i < SLOT_COUNT; ++i) {
    const unsigned char n = ItemTypeToBaseEquip(i);
    // The base part is hidden first and shown again only if its slot is empty, so the two do not
    // show together. The test is IsValid, not IsEquip: an item with a fake identifier also keeps
    // its base part hidden.
    if (n != NO_TYPE) m_pBaseEquip[n].ShowEntity(0, 1);
    if (m_pEquip[i].IsValid()) m_pEquip[i].ShowEntity(visible, 1);
    else if (n != NO_TYPE && m_pBaseEquip[n].IsValid()) m_pBaseEquip[n].ShowEntity(visible, 1);
  }
}

void CEquipItem::UpdateAttachItem() {
  // Each update asks the character's bone override (a call out), which may clear slots
  // (each is asked at its turn) or free the equipment (the walk stops).
  const Hold hold(this);
  // Only types 0 to 5 are updated; items in higher slots are not touched here.
  for (unsigned char i = 0; i <= 5 && !IsDiscarded(); ++i)
    if (IsEquip(i)) m_pEquip[i].UpdateAttachItem();
}

void CEquipItem::UseFakeHDRAll() {
  for (unsigned char i = 0; i < SLOT_COUNT; ++i)
    if (IsEquip(i)) m_pEquip[i].UseFakeHDR();
}

void CEquipItem::RemoveAllSpecialEffect() {
  if (VQuenvarelSceneManager::Exists()) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    for (int i = 0; i < SLOT_COUNT; ++i)
      for (VisBaseEntity_cl* e : {m_pEquip[i].GetEntity(), m_pEquip[i].GetSecondEntity(), m_pEquip[i].GetPromoSubEntity()})
        if (e) sm->RemoveSpecialEffects(e);
  }
  // Outside the manager test, so the base parts are asked to remove their effects even when no
  // scene manager exists.
  for (int n = 1; n < BASE_PART_COUNT; ++n) m_pBaseEquip[n].RemoveAllSpecialEffect();
}

void CEquipItem::NotifyBoneChanged() {
  // As UpdateAttachItem: every reattachment calls out. The list of types is fixed at
  // construction.
  const Hold hold(this);
  for (uint8_t t : m_SyncItemTypes)
    if (!IsDiscarded() && IsEquip(t)) m_pEquip[t].Reattach();
  // Types 4 and 5 are missing from the whole-body list and are reached only by this second pass.
  for (unsigned char t : {4, 2, 3, 5})
    if (!IsDiscarded() && IsEquip(t)) m_pEquip[t].Reattach();
}

hkvAlignedBBox CEquipItem::GenerateBoundBox() const {
  hkvAlignedBBox box;
  // Starts invalid so that the first corner added defines the box; starting from a zero box would
  // always draw the origin into the union.
  box.setInvalid();
  auto add = [&](const CItem& item) {
    hkvAlignedBBox b;
    // An item without an entity, or whose entity gives no box, adds nothing. Whether the item is
    // equipped or visible is not asked.
    if (VisBaseEntity_cl* e = item.GetEntity(); e && e->GetCollisionBoundingBox(b, true)) {
      box.expandToInclude(b.m_vMin);
      box.expandToInclude(b.m_vMax);
    }
  };
  for (int i = 0; i < SLOT_COUNT; ++i) add(m_pEquip[i]);
  for (int n = 1; n < BASE_PART_COUNT; ++n) add(m_pBaseEquip[n]);
  return box.isValid() ? box : hkvAlignedBBox(hkvVec3(), hkvVec3());
}

// ---------------------------------------------------------------- colours

void CEquipItem::ChangeHairColor(const hkvVec3& hair, const hkvVec3& mask, const hkvVec4& shadow, const hkvVec3& hair2,
                                 const hkvVec3& mask2, const hkvVec3& shadow2) {
  // All six values are replaced together, so a caller changing one has to pass the current values
  // of the others.
  m_vHairColor = hair;
  m_vHairMaskColor = mask;
  m_vHairShadowColor = shadow;
  m_vHairColor2 = hair2;
  m_vHairMaskColor2 = mask2;
  m_vHairShadowColor2 = shadow2;
}

void CEquipItem::ChangeBodyColor(const hkvVec3& body, const hkvVec3& bone, const hkvVec4& bodyShadow) {
  m_vBodyColor = body;
  m_vBoneColor = bone;
  m_vBodyShadowColor = bodyShadow;
}
