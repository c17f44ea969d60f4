// The item's data, copies, entity operations and the animation forwarding over
// its tree of sub items. Creating and releasing the rendering entity: CItem_Entity.cpp.
#include "Characters/CItem.h"

#include <cstdio>

#include "Base/VNoThrow.h"
#include "Characters/CAttachItem.h"
#include "Characters/CMover.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/VisBaseEntity_cl.h"

CItem::CItem() {
  m_byOwnerType = 1;
  // InitValues has to come first: it gives the pointers, bones and effect handles their start
  // values before Clear runs ReleaseResource on the item.
  InitValues();
  Clear();
}

CItem::CItem(unsigned char type, unsigned long id) {
  InitValues();
  Clear();
  // Set after Clear, which would otherwise reset the identifier to INVALID_ID.
  m_iID = (uint32_t)id;
  m_byType = type;
}

CItem::CItem(const CItem& other) {
  InitValues();
  Clear();
  CopyFrom(other);
}

CItem& CItem::operator=(const CItem& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CItem::~CItem() {
  // Takes nothing new from the calls out of its release. A host's exception there (hub
  // member 27) cannot go on from a destructor: it is reported, and the entity and the sub
  // items go as usual (Base/VNoThrow.h).
  m_bDestroying = true;
  VNoThrow::Run("the destruction of an item (its release)", [this] { Clear(); });
  VNoThrow::RunToEnd("the destruction of an item (its entity and sub items)", [this] {
    DropEntity(true);
    DeleteSubItems();
  });
}

// Copies the item data and shares the rendering entity instead of making a second one. Sub items,
// animation paths, owner type and m_iVisible are not copied; the target keeps its own.
void CItem::CopyFrom(const CItem& o) {
  m_byType = o.m_byType;
  m_iID = o.m_iID;
  m_iServerID = o.m_iServerID;
  m_sCount = o.m_sCount;
  m_byBindType = o.m_byBindType;
  m_bDefault = o.m_bDefault;
  m_pTblItem = o.m_pTblItem;
  m_pTblScript = o.m_pTblScript;
  m_byUpgrade = o.m_byUpgrade;
  m_byFlag = o.m_byFlag;
  m_bHasFakeID = o.m_bHasFakeID;
  m_iOptionCount = o.m_iOptionCount;
  m_byParts = o.m_byParts;
  m_iItemEffect = o.m_iItemEffect;
  m_iUpgradeEffect[0] = o.m_iUpgradeEffect[0];
  m_iUpgradeEffect[1] = o.m_iUpgradeEffect[1];
  m_bSetItem = o.m_bSetItem;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    m_sOptionType[i] = o.m_sOptionType[i];
    m_iOptionValue[i] = o.m_iOptionValue[i];
  }
  m_bPreviewItem = o.m_bPreviewItem;
  m_iDyeID = o.m_iDyeID;
  m_iPreviewDyeID = o.m_iPreviewDyeID;
  // Shared: the rendering entity and the state machine, with the holder count.
  if (m_Entity.Get() != o.m_Entity.Get() || m_spStateMachine != o.m_spStateMachine) {
    // The target lets go of its own entity before it takes over the other's. When both already
    // share the same entity and state machine, the whole block is skipped and nothing is dropped.
    DropEntity(true);
    m_Entity = o.m_Entity;
    m_spStateMachine = o.m_spStateMachine;
    // The share is made when an item is first copied from, so the source has to be written to
    // although it is const. Afterwards source and copy hold the same VEntityMakerLife, and further
    // copies of either join it.
    auto& share = const_cast<CItem&>(o).m_pShare;
    if (!share) share = std::make_shared<VEntityMakerLife>();
    m_pShare = share;
    // The entity is the holders' from now on: the one that made it may go first.
    if (VisBaseEntity_cl* entity = m_Entity.Get()) entity->SetMaker(*share);
  }
}

// Sets the sub item pointers to null without deleting what they point to, so it belongs in
// constructors; on an item that already has sub items they would be lost.
void CItem::InitValues() {
  DropEntity(true);
  m_fAnimSpeed = 1.0f;
  m_iHeadBone = -1;
  m_iArmBone = -1;
  m_pSubItem = nullptr;
  m_pPromoSubItem = nullptr;
  m_iUpgradeEffect[0] = m_iUpgradeEffect[1] = INVALID_ID;
  m_iItemEffect = INVALID_ID;
  m_iAssignToInterActionMng = 0;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    m_sOptionType[i] = 0;
    m_iOptionValue[i] = 0;
  }
  m_iOptionCount = 0;
  // A new item counts as shown, so ShowEntity(1, 0) on it finds nothing to change.
  m_iVisible = 1;
}

void CItem::Clear() {
  const Hold hold(this);
  // Runs before the fields are reset, so the release still finds the old identifier, tables and
  // effect handles. The resets below leave m_byType and m_iVisible alone.
  ReleaseResource();
  m_bDefault = false;
  m_iServerID = 0;
  m_iID = INVALID_ID;
  m_byUpgrade = 0;
  m_byParts = 0;
  m_sCount = 0;
  m_byBindType = 0;
  m_byFlag = 0;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    m_sOptionType[i] = 0;
    m_iOptionValue[i] = 0;
  }
  m_iOptionCount = 0;
  m_bSetItem = false;
  m_bHasFakeID = false;
  m_bPreviewItem = false;
  m_pTblItem = nullptr;
  m_pTblScript = nullptr;
  m_iAssignToInterActionMng = 0;
  m_iDyeID = 0;
  m_iPreviewDyeID = 0;
  m_iUpgradeEffect[0] = m_iUpgradeEffect[1] = INVALID_ID;
  m_iItemEffect = INVALID_ID;
}

// An index outside 0 to OPTION_COUNT - 1 reads as 0, and the setters ignore it; the option values
// below follow the same rule.
short CItem::GetOptionType(int i) const { return i >= 0 && i < OPTION_COUNT ? m_sOptionType[i] : 0; }
void CItem::SetOptionType(int i, short v) {
  if (i >= 0 && i < OPTION_COUNT) m_sOptionType[i] = v;
}
int CItem::GetOptionValue(int i) const { return i >= 0 && i < OPTION_COUNT ? m_iOptionValue[i] : 0; }
void CItem::SetOptionValue(int i, int v) {
  if (i >= 0 && i < OPTION_COUNT) m_iOptionValue[i] = v;
}

// ---------------------------------------------------------------- paths

void CItem::ClearAnimPath() {
  m_sAnimPath.Reset();
  m_sOriginAnimPath.Reset();
}

void CItem::SetAnimPath(const char* name, int animsetType) {
  // A null or empty name keeps the current path; ClearAnimPath is the way to empty it.
  if (!name || !*name) return;
  m_sOriginAnimPath = name;
  // With -1 the name is used as it stands, otherwise it is converted for the given animset type.
  // m_sOriginAnimPath keeps the unconverted name either way.
  m_sAnimPath = animsetType == -1 ? VString(name)
                                  : CMover::ConvertAnimsetName(name, (eANIMSET_TYPE)animsetType, ANIMSET_NONE);
}

int CItem::SetupAnim(const char* name) {
  VisBaseEntity_cl* entity = GetEntity();
  if (!entity) return 0;
  // The path comes from SetAnimPath and has no extension: a path "a/b" and a name "c" give
  // "a/b.anim" and "c.vTransition". Set the path before calling this.
  VString anim = m_sAnimPath;
  anim += ".anim";
  VString transition = name ? name : "";
  transition += ".vTransition";
  const int result = VAnimationEntity_cl::SetupAnim(anim.AsChar(), transition.AsChar(), entity);
  SetupAnimInput(m_byOwnerType, entity, m_byType);
  return result;
}

int CItem::IsAccAnimExist(const char* name) {
  VisBaseEntity_cl* entity = GetEntity();
  return entity && name && VisAnimConfig_cl::IsExistSkeletalAnimation(entity, name) ? 1 : 0;
}

// ---------------------------------------------------------------- entity operations

void CItem::SetParent(VisBaseEntity_cl* parent) {
  // Reaches the item and its two direct sub items, but not the sub items of those, unlike
  // UseFakeHDR, which calls itself down the tree. Entries without an entity are passed over.
  for (CItem* i : {this, m_pSubItem, m_pPromoSubItem})
    if (i && i->GetEntity()) i->GetEntity()->AttachToParent(parent);
}

VisBaseEntity_cl* CItem::GetParent() const {
  VisBaseEntity_cl* e = GetEntity();
  return e ? vdynamic_cast<VisBaseEntity_cl>(e->GetParent()) : nullptr;
}

void CItem::SetAlwaysUpdateAnimations(bool always) {
  for (CItem* i : {this, m_pSubItem, m_pPromoSubItem})
    if (i && i->GetEntity()) i->GetEntity()->SetAlwaysUpdateAnimations(always);
}

void CItem::UseFakeHDR() {
  if (VisBaseEntity_cl* e = GetEntity(); e && VQuenvarelSceneManager::Exists()) {
    // Removed before it is added, so that calling this again does not register the entity twice.
    VQuenvarelSceneManager::GetInstance()->DeleteFakeHDREntity(e);
    VQuenvarelSceneManager::GetInstance()->AddFakeHDREntity(e);
  }
  if (m_pSubItem) m_pSubItem->UseFakeHDR();
  if (m_pPromoSubItem) m_pPromoSubItem->UseFakeHDR();
}

void CItem::RemoveAllSpecialEffect() {
  if (!VQuenvarelSceneManager::Exists()) return;
  for (CItem* i : {this, m_pSubItem, m_pPromoSubItem})
    if (i && i->GetEntity()) VQuenvarelSceneManager::GetInstance()->RemoveSpecialEffects(i->GetEntity());
}

void CItem::UpdateAttachItem() {
  // An update asks the character's bone override (a call out), which may release the item
  // or let go of its sub items: each is held for its own update, and once the item is
  // let go of the walk stops.
  ForOwnAndSubItems([](CItem* i) {
    if (auto* a = vdynamic_cast<CAttachItem>(i->GetEntity())) a->Update();
  });
}


// Shows or hides the item together with its sub item; chain extends the call to the promotion sub
// items. Because an item that already has the value is not handled again, its sub item is not
// visited either in that case.
void CItem::ShowEntity(int visible, int chain) {
  CItem* item = this;
  // An item that already shows the value passes the call on to its promotion
  // weapon only when chained, and only when that one differs.
  auto skipSame = [&]() -> bool {
    // True means that item now points at something to change. Since item is captured by reference,
    // a chained call can move it on: with the item shown and its promotion weapon hidden,
    // ShowEntity(1, 1) steps to the weapon and shows it, while ShowEntity(1, 0) stops here.
    if (item->m_iVisible != visible) return true;
    if (!chain) return false;
    item = item->m_pPromoSubItem;
    chain = 1;
    return item && item->m_iVisible != visible;
  };
  if (!skipSame()) return;
  for (;;) {
    // Recorded even when there is no entity, so m_iVisible holds the last value asked for and not
    // what is on screen.
    item->m_iVisible = visible;
    if (VisBaseEntity_cl* e = item->GetEntity()) e->SetVisibleBitmask(visible ? 0xFFFFFFFFu : 0u);
    if (item->m_pSubItem) item->m_pSubItem->ShowEntity(visible, 1);
    if (!chain) return;
    item = item->m_pPromoSubItem;
    if (!item || !skipSame()) return;
  }
}

// ---------------------------------------------------------------- attached-item forwarders

void CItem::SetHealth(int health) {
  // This forwarder and those below act only if the entity is a CAttachItem. For another entity, or
  // none, the cast gives null and the call does nothing, or returns 0 or INVALID_ID.
  if (auto* a = vdynamic_cast<CAttachItem>(GetEntity())) a->SetHealth(health);
}
void CItem::UpdateHealth(int health) {
  if (auto* a = vdynamic_cast<CAttachItem>(GetEntity())) a->UpdateHealth(health);
}
void CItem::AddChangeMeshInfo(int rate, const char* model) {
  if (auto* a = vdynamic_cast<CAttachItem>(GetEntity())) a->AddChangeMeshInfo(rate, model);
}
unsigned int CItem::GetAttachItemEffectCount() const {
  auto* a = vdynamic_cast<CAttachItem>(GetEntity());
  return a ? a->GetAttachItemEffectCount() : 0;
}
unsigned int CItem::GetAttachItemEffctHandle(unsigned int index) const {
  auto* a = vdynamic_cast<CAttachItem>(GetEntity());
  return a ? a->GetAttachItemEffctHandle(index) : INVALID_ID;
}
void CItem::ClearAttachItemHandle() {
  if (auto* a = vdynamic_cast<CAttachItem>(GetEntity())) a->ClearAttachItemHandle();
}
int CItem::AttachItemEffect(VCharacterParticleComponent* particles, int handle, const char* bone) {
  auto* a = vdynamic_cast<CAttachItem>(GetEntity());
  if (!a) return 0;
  a->AttachParticle(particles, handle, bone);
  // The handle is remembered only once it has been passed to an attached item; on the early return
  // m_iItemEffect keeps its old value.
  m_iItemEffect = (uint32_t)handle;
  return 1;
}

// ---------------------------------------------------------------- upgrade effects and debugging

void CItem::ShowUpgradeEffect(CMover* owner, int classIndex) {
  if (!owner || m_byType != 0 || classIndex < 1 || classIndex > 9 || IsCutOff() || IsGoing(owner)) return;
  // The link effects are the character's overrides (calls out): the character and the item
  // are held, and an item let go of meanwhile records nothing more. An effect made as the
  // character set out on its way goes at once (the item would never hide it).
  const CMover::CallOut callOut(owner);
  const Hold hold(this);
  // The old effects go first, since their handles are about to be overwritten and could no longer
  // be removed. Hiding calls out as well, which is why IsCutOff is asked again right after it.
  HideUpgradeEffect(owner);
  if (IsCutOff()) return;
  // Every three upgrade levels give one step, up to 3: levels 0 to 2 show nothing, 7 gives 7 / 3 =
  // 2, and 12 gives 4, which is lowered to 3.
  int step = m_byUpgrade / 3;
  if (step > 3) step = 3;
  if (step == 0) return;
  char path[128];
  char pc[8];
  // The class index becomes a letter, 1 to 'A' and 9 to 'I'. The range check at the top keeps it
  // to one letter, so class 2 at step 1 ends in "PC_B_Step_1".
  snprintf(pc, sizeof pc, "PC_%c", 'A' + classIndex - 1);
  snprintf(path, sizeof path, "FXs/Common/EF_Reinforce_DawnWP_%s_Step_%d", pc, step);
  char right[] = "RightWeapon_Bone01";
  char left[] = "LeftWeapon_Bone01";
  // Asked after each effect is made, before its handle is stored. If the item was cut off, the
  // handle is not recorded; if only the character is going, the new effect is removed at once. In
  // both cases the caller stops.
  const auto goneMeanwhile = [&](uint32_t effect) {
    if (IsCutOff()) return true;
    if (!IsGoing(owner)) return false;
    owner->RemoveLinkEffect(effect);
    return true;
  };
  const uint32_t rightEffect = owner->CreateLinkEffect(path, right, 1, 7, 0.0f, 0.0f, hkvVec3());
  if (goneMeanwhile(rightEffect)) return;
  m_iUpgradeEffect[0] = rightEffect;
  // Only classes 2 and 4 get a second effect, on the left weapon bone. Slot 0 of m_iUpgradeEffect
  // holds the right one and slot 1 the left one, which stays INVALID_ID for the other classes.
  if (classIndex != 2 && classIndex != 4) return;
  const uint32_t leftEffect = owner->CreateLinkEffect(path, left, 1, 7, 0.0f, 0.0f, hkvVec3());
  if (goneMeanwhile(leftEffect)) return;
  m_iUpgradeEffect[1] = leftEffect;
}

void CItem::HideUpgradeEffect(CMover* owner) {
  if (!owner || m_byType != 0 || IsCutOff()) return;
  const CMover::CallOut callOut(owner);
  const Hold hold(this);
  for (uint32_t& h : m_iUpgradeEffect) {
    if (h == INVALID_ID) continue;
    // Forgotten before the override hears of it (the call out is the last thing done).
    const uint32_t effect = h;
    h = INVALID_ID;
    owner->RemoveLinkEffect(effect);
    // The removal may have let go of the item, so the second handle is not touched after that.
    if (IsCutOff()) return;
  }
}

void CItem::DebugMessage() {
  if (!GetEntity()) return;
  auto line = [this](const char* format, VisSkeletalAnimControl_cl* control) {
    VisAnimSequence_cl* seq = control->GetAnimSequence();
    // A control without a sequence counts as length 0, which prints an empty name and position 0
    // and avoids the division. Otherwise the position is a fraction of the length: 1.5 of 6.0
    // prints 0.250.
    const float length = seq ? seq->GetLength() : 0.0f;
    CDebugLog::GetInstance()->ShowLog(1, format, (int)m_iID, seq ? seq->GetName() : "",
                                      length > 0.0f ? control->GetCurrentSequenceTime() / length : 0.0f);
  };
  if (VTransitionStateMachine* sm = GetStateMachine())
    if (VisSkeletalAnimControl_cl* c = sm->GetActiveControl()) line("Item>> %d Anim>> %s %.3f", c);
  if (m_iActiveUpperInput >= 0)
    if (VisSkeletalAnimControl_cl* c = GetUpperControl(m_iActiveUpperInput)) line("Item Upper>> %d Anim>> %s %.3f", c);
}

// ---------------------------------------------------------------- animation forwarding

// A: the item, its sub item, its promotion sub item (each recursively).
template <class F> void CItem::WalkA(F f) {
  f(this);
  if (m_pSubItem) m_pSubItem->WalkA(f);
  if (m_pPromoSubItem) m_pPromoSubItem->WalkA(f);
}
// B: the item and its chain of sub items; promotion sub items are left alone.
template <class F> void CItem::WalkB(F f) {
  for (CItem* i = this; i; i = i->m_pSubItem) f(i);
}
// C: the sub item first, then the item.
template <class F> void CItem::WalkC(F f) {
  if (m_pSubItem) m_pSubItem->WalkC(f);
  f(this);
}
// D: the sub item, the promotion sub item, then the item.
template <class F> void CItem::WalkD(F f) {
  if (m_pSubItem) m_pSubItem->WalkD(f);
  if (m_pPromoSubItem) m_pPromoSubItem->WalkD(f);
  f(this);
}

// The VAnimationEntity_cl:: qualifier is essential in these forwarders. It runs the base class's
// work on each item; without it the call would come back to CItem's own method, start the walk
// again on the same item and never end.
void CItem::AnimPause() { WalkA([](CItem* i) { i->VAnimationEntity_cl::AnimPause(); }); }
void CItem::AnimPlay(bool resetTime) { WalkA([=](CItem* i) { i->VAnimationEntity_cl::AnimPlay(resetTime); }); }
void CItem::RefreshAnimationMultiThread() { WalkA([](CItem* i) { i->VAnimationEntity_cl::RefreshAnimationMultiThread(); }); }
void CItem::SetBaseBoneMove(const hkvVec3& offset) { WalkA([&](CItem* i) { i->VAnimationEntity_cl::SetBaseBoneMove(offset); }); }
void CItem::SetAnimSpeed(float speed, int upper) { WalkA([=](CItem* i) { i->VAnimationEntity_cl::SetAnimSpeed(speed, upper); }); }

void CItem::SetSequenceTime(float time) { WalkB([=](CItem* i) { i->VAnimationEntity_cl::SetSequenceTime(time); }); }
void CItem::SetFrameSkip(float skip) { WalkB([=](CItem* i) { i->VAnimationEntity_cl::SetFrameSkip(skip); }); }
void CItem::SetCurrentSequenceTime(float time, int upper) {
  WalkB([=](CItem* i) { i->VAnimationEntity_cl::SetCurrentSequenceTime(time, upper); });
}
void CItem::AddSequenceFlags(int flags) { WalkB([=](CItem* i) { i->VAnimationEntity_cl::AddSequenceFlags(flags); }); }
void CItem::RemoveSequenceFlags(int flags) { WalkB([=](CItem* i) { i->VAnimationEntity_cl::RemoveSequenceFlags(flags); }); }
void CItem::ResetTransitionBlending() { WalkB([](CItem* i) { i->VAnimationEntity_cl::ResetTransitionBlending(); }); }
void CItem::ClearPitchBlendAnimation() { WalkB([](CItem* i) { i->VAnimationEntity_cl::ClearPitchBlendAnimation(); }); }

// True when the item is an accessory whose active control is running "ACC_Active", the fallback
// that ChangeAnimation picks. With unpausedOnly set, a paused control does not count.
bool CItem::PlaysAccActive(bool unpausedOnly) const {
  if (!IsAccessoryType(m_byType) || !GetStateMachine()) return false;
  VisSkeletalAnimControl_cl* c = GetStateMachine()->GetActiveControl();
  VisAnimSequence_cl* seq = c ? c->GetAnimSequence() : nullptr;
  if (!seq || VString(seq->GetName()) != "ACC_Active") return false;
  return !unpausedOnly || !c->IsPaused();
}

void CItem::SetCurrentSequencePosition(float position, int upper) {
  // An accessory playing its own idle keeps its position.
  WalkB([=](CItem* i) {
    if (!i->PlaysAccActive(true)) i->VAnimationEntity_cl::SetCurrentSequencePosition(position, upper);
  });
}

void CItem::SetCurrentSequenceFlags(int flags, int upper) {
  // Each item in the chain is judged by itself: one playing "ACC_Active", paused or not, also gets
  // the lowest bit, so flags 4 becomes 5 for it, while the others receive 4.
  WalkB([=](CItem* i) { i->VAnimationEntity_cl::SetCurrentSequenceFlags(i->PlaysAccActive(false) ? flags | 1 : flags, upper); });
}

void CItem::BlendInUpperBodyAnimation(float blendTime, const char* name, int mode, float weight, float start) {
  WalkC([=](CItem* i) { i->VAnimationEntity_cl::BlendInUpperBodyAnimation(blendTime, name, mode, weight, start); });
}
void CItem::BlendOutUpperBodyAnimation() { WalkC([](CItem* i) { i->VAnimationEntity_cl::BlendOutUpperBodyAnimation(); }); }
void CItem::UpperDamageAnimation(float time, const char* name) {
  WalkC([=](CItem* i) { i->VAnimationEntity_cl::UpperDamageAnimation(time, name); });
}
void CItem::UpperDamageAnimationClear() { WalkC([](CItem* i) { i->VAnimationEntity_cl::UpperDamageAnimationClear(); }); }
void CItem::SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position) {
  WalkC([=](CItem* i) { i->VAnimationEntity_cl::SetPitchBlendAnimation(control, name, loop, speed, position); });
}

// Unlike the upper body forwarders above, which use WalkC, this and the arm and head calls below
// also reach the promotion sub items.
void CItem::UpdatePitchBlendWeight(float pitch) { WalkD([=](CItem* i) { i->VAnimationEntity_cl::UpdatePitchBlendWeight(pitch); }); }
void CItem::LookatArm(const hkvQuat& rotation) { WalkD([&](CItem* i) { i->VAnimationEntity_cl::LookatArm(rotation); }); }
void CItem::ResetLookatArm() { WalkD([](CItem* i) { i->VAnimationEntity_cl::ResetLookatArm(); }); }
void CItem::TurnHead(const hkvQuat& rotation, uint32_t time) {
  WalkD([&](CItem* i) { i->VAnimationEntity_cl::TurnHead(rotation, time); });
}

void CItem::ChangeAnimation(const char* name, int play) {
  if (!name) return;
  VString chosen = name;
  int chosenPlay = play;
  if (IsAccessoryType(m_byType)) {
    // An accessory tries the name itself, then the name with "ACC_" in front, then "ACC_Active"
    // with play set to 0. For "Run" that is "Run", "ACC_Run", "ACC_Active". Without a sequence set
    // nothing can be looked up, and the name is used as given.
    if (m_spSequenceSet && !m_spSequenceSet->GetSequence(name, VIS_MODELANIM_SKELETAL)) {
      chosen = "ACC_";
      chosen += name;
      if (!m_spSequenceSet->GetSequence(chosen.AsChar(), VIS_MODELANIM_SKELETAL)) {
        chosen = "ACC_Active";
        chosenPlay = 0;
      }
    }
    m_sName = chosen;
  }
  VAnimationEntity_cl::ChangeAnimation(GetEntity(), chosen.AsChar(), chosenPlay);
  // The sub item gets the caller's name and play value, not the chosen ones, so that it makes its
  // own choice from its own sequences. The promotion sub item is not given the name at all; it
  // only gets AnimPlay without a time reset.
  if (m_pSubItem) m_pSubItem->ChangeAnimation(name, play);
  if (m_pPromoSubItem) m_pPromoSubItem->AnimPlay(false);
}
