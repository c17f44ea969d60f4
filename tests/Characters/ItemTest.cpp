// Items: their data and copies, the rendering entities they create, attach and
// release, their bone-info slots, sub and promotion weapons, visibility chains,
// accessory animations, upgrade effects and the animation walks over their tree.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "MoverTestSupport.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Support/DebugLogLevel.h"

namespace {
struct DestroyedLog : IVisCallbackHandler_cl {
  std::vector<VisBaseEntity_cl*> m_Entities;
  // Run once, at the next notice.
  std::function<void()> m_Act;
  DestroyedLog() { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.RegisterCallback(this); }
  ~DestroyedLog() override { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    m_Entities.push_back(static_cast<VItemEntityDestroyedEventDataObject_cl*>(d)->m_pEntity);
    if (const std::function<void()> act = std::move(m_Act)) act();
  }
};

struct Items : MoverFixture {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    MoverFixture::SetUp();
    m_LogLevel.Set(1);
  }
  static std::string ActiveName(const CItem& item) {
    VTransitionStateMachine* sm = item.GetStateMachine();
    VisSkeletalAnimControl_cl* c = sm ? sm->GetActiveControl() : nullptr;
    return c && c->GetAnimSequence() ? c->GetAnimSequence()->GetName() : "";
  }
  static bool Paused(const CItem& item) { return item.GetStateMachine()->GetActiveControl()->IsPaused(); }
  static bool InScene(VisBaseEntity_cl* e) {
    return e && !e->IsDisposing();
  }
  DestroyedLog m_Destroyed;
};
}  // namespace

TEST_F(Items, ConstructionClearAndOptions) {
  CItem a;
  EXPECT_EQ(a.GetID(), CItem::INVALID_ID);
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(a.GetOwnerType(), 1);
  EXPECT_EQ(a.GetVisible(), 1);
  EXPECT_EQ(a.GetItemEffect(), CItem::INVALID_ID);
  CItem b(9, 1234);
  EXPECT_EQ(b.GetType(), 9);
  EXPECT_EQ(b.GetID(), 1234u);
  b.SetOptionType(5, 7);
  b.SetOptionValue(0, -3);
  // Indexes the host passes outside 0..5 read 0 and change nothing.
  b.SetOptionType(6, 9);
  b.SetOptionValue(-1, 9);
  EXPECT_EQ(b.GetOptionType(5), 7);
  EXPECT_EQ(b.GetOptionValue(0), -3);
  EXPECT_EQ(b.GetOptionType(6), 0);
  EXPECT_EQ(b.GetOptionValue(-1), 0);
  b.SetModelPath("Sword");
  b.SetAnimPath("Sword", -1);
  b.SetUpgrade(4);
  b.SetOwnerType(3);
  b.Clear();
  EXPECT_EQ(b.GetID(), CItem::INVALID_ID);
  EXPECT_EQ(b.GetUpgrade(), 0);
  EXPECT_EQ(b.GetOptionType(5), 0);
  EXPECT_EQ(b.GetType(), 9);  // type, owner type and paths stay
  EXPECT_EQ(b.GetOwnerType(), 3);
  EXPECT_EQ(b.GetModelPath(), "Sword");
  EXPECT_EQ(b.GetAnimPath(), "Sword");
  b.SetAnimPath("", -1);  // nothing
  EXPECT_EQ(b.GetAnimPath(), "Sword");
}

TEST_F(Items, CopiesShareTheEntityAndOnlyTheLastHolderTearsItDown) {
  VTestHandle<TestMover> m = Knight();
  auto item = std::make_unique<CItem>(0, 55);  // a host's exception at a call out lets it go too
  item->SetModelPath("Sword");
  item->SetUpgrade(6);
  item->SetOptionValue(2, 11);
  item->SetDyeID(4);
  item->SetOwnerType(2);
  item->SetAssignToInterActionMng(1);
  ASSERT_EQ(item->WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
  VTestHandle<VisBaseEntity_cl> entity = item->GetEntity();
  CItem copy(*item);
  EXPECT_EQ(copy.GetID(), 55u);
  EXPECT_EQ(copy.GetUpgrade(), 6);
  EXPECT_EQ(copy.GetOptionValue(2), 11);
  EXPECT_EQ(copy.GetDyeID(), 4);
  EXPECT_EQ(copy.GetOwnerType(), 1);  // not copied: owner type, flag, paths
  EXPECT_EQ(copy.GetAssignToInterActionMng(), 0);
  EXPECT_TRUE(copy.GetModelPath().IsEmpty());
  EXPECT_EQ(copy.GetEntity(), entity.Get());
  EXPECT_EQ(copy.GetStateMachine(), item->GetStateMachine());
  // The original goes; the copy still shows the weapon.
  item.reset();
  Frames(1, 0.05f);
  QV_SKIP_IF_TAKEN(entity);
  ASSERT_EQ(copy.GetEntity(), entity.Get());
  EXPECT_TRUE(InScene(entity));
  EXPECT_TRUE(m_Destroyed.m_Entities.empty());
  // The last holder takes it out of the scene.
  copy.Clear();
  EXPECT_EQ(copy.GetEntity(), nullptr);
  Frames(1, 0.05f);
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) EXPECT_FALSE(e && vdynamic_cast<CAttachItem>(e));
}

// The entity a copy shares is its holders' to remove: once the original went, the copy still
// holds it, so a scene that goes meanwhile counts it as left by no maker; the copy, its last
// holder, takes it out of the scene as before.
TEST_F(Items, AnEntityACopySharesIsNotLeftByItsMakerOnceTheOriginalWent) {
  const int left = VisGame_cl::GetEntitiesLeftByMakers();
  for (bool sceneGoes : {false, true}) {
    SCOPED_TRACE(sceneGoes ? "the scene goes" : "the copy clears it");
    VTestHandle<TestMover> m = Knight();
    auto item = std::make_unique<CItem>(0, 55);
    item->SetModelPath("Sword");
    ASSERT_EQ(item->WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
    const VTestHandle<VisBaseEntity_cl> entity = item->GetEntity();
    CItem copy(*item);
    item.reset();
    ASSERT_EQ(copy.GetEntity(), entity.Get());
    EXPECT_FALSE(entity->IsMakerGone());
    if (sceneGoes) {
      Vision::UnloadScene();  // every entity at once
      EXPECT_EQ(entity.Get(), nullptr);
    } else {
      copy.Clear();
      EXPECT_TRUE(entity->IsDisposing());
      m->Remove();
      Vision::Game.DisposeAllEntities();
    }
    EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), left);
  }
}

TEST_F(Items, GeneratedPartsRegisterTheirBonesAndJoinTheCharactersAnimation) {
  VTestHandle<TestMover> m = Knight();
  ASSERT_TRUE(m);
  Frames(3, 0.1f);  // the character's stand sequence runs
  QV_SKIP_IF_TAKEN(m);
  CItem hair(12, 7);
  hair.SetModelPath("Hair");
  hair.SetModelParts(1);
  hair.SetDefault(true);
  ASSERT_EQ(hair.GenerateRenderingEntity(m), 1);
  VisBaseEntity_cl* e = hair.GetEntity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetParent(), m);
  EXPECT_EQ(e->GetLightInfluenceBitMask(), 1u);
  EXPECT_EQ(hair.GetAnimPath(), "Hair");  // found beside the model
  EXPECT_EQ(ActiveName(hair), m->GetStateMachine()->GetActiveControl()->GetAnimSequence()->GetName());
  EXPECT_FLOAT_EQ(hair.GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(),
                  m->GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime());
  // Default part 1 registers in slot 1.
  auto it = m->GetBoneInfoKeyMap().find("hair01");
  ASSERT_NE(it, m->GetBoneInfoKeyMap().end());
  EXPECT_EQ(it->second->m_Entity[1].Get(), e);
  EXPECT_EQ(it->second->m_iBoneIndex[1], 1);
  // A new entity replaces the old one, which leaves the scene and is announced.
  hair.SetAssignToInterActionMng(1);
  ASSERT_EQ(hair.GenerateRenderingEntity(m), 1);
  EXPECT_NE(hair.GetEntity(), e);
  ASSERT_EQ(m_Destroyed.m_Entities.size(), 1u);
  EXPECT_EQ(m_Destroyed.m_Entities[0], e);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  // Release: the slot is cleared and announced.
  hair.ReleaseResource();
  EXPECT_EQ(hair.GetEntity(), nullptr);
  EXPECT_EQ(m_Destroyed.m_Entities.size(), 2u);
  it = m->GetBoneInfoKeyMap().find("hair01");
  EXPECT_TRUE(it == m->GetBoneInfoKeyMap().end() || !it->second->m_Entity[1].Get());
  EXPECT_EQ(hair.GenerateRenderingEntity(nullptr), 0);
  CItem empty;
  EXPECT_EQ(empty.GenerateRenderingEntity(m), 0);
}

// A generated part takes the far clip distances of the object visibility (or of the forced
// level), as does every entity the character carries; designer presets win.
TEST_F(Items, GeneratedPartsTakeTheObjectVisibilityDistances) {
  SystemOption* options = SystemOption::GetInstance();
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  const CEquipItem* const equip = m->GetEquipPtr();
  CItem* hair = m->GetEquip().GetBaseEquipItem(1);
  hair->SetModelPath("Hair");
  hair->SetModelParts(1);
  hair->SetDefault(true);
  struct Row {
    int objectVisibility, force;
    int level;
  } rows[] = {{0, -1, 0}, {2, -1, 2}, {2, 0, 0}, {0, 1, 1}};
  for (const Row& r : rows) {
    options->SetObjectVisibility(r.objectVisibility);
    options->SetForceOption(r.force);
    const int made = hair->GenerateRenderingEntity(m);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);
    ASSERT_EQ(made, 1);
    VisObject3DVisData_cl* v = hair->GetEntity()->GetVisData();
    EXPECT_FLOAT_EQ(v->GetFarClipDistance(), SystemOption::GetVisibilityDistance(r.level, v->m_iFarClipClass)) << r.level;
    EXPECT_TRUE(v->m_bClipFlag);
    EXPECT_FLOAT_EQ(m->GetVisData()->GetFarClipDistance(), SystemOption::GetVisibilityDistance(r.level, m->GetVisData()->m_iFarClipClass));
  }
  options->SetForceOption(-1);
  m->GetVisData()->m_fPresetFarClipDistance = 1234.0f;
  hair->GetEntity()->GetVisData()->m_fPresetFarClipDistance = 777.0f;
  options->_getObjectVisibility(m);
  EXPECT_FLOAT_EQ(m->GetVisData()->GetFarClipDistance(), 1234.0f);
  EXPECT_FLOAT_EQ(hair->GetEntity()->GetVisData()->GetFarClipDistance(), 777.0f);
  // Anything that is not a character is left alone.
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  plain->GetVisData()->SetFarClipDistance(5.0f);
  options->_getObjectVisibility(plain);
  options->_getObjectVisibility(nullptr);
  EXPECT_FLOAT_EQ(plain->GetVisData()->GetFarClipDistance(), 5.0f);
}

TEST_F(Items, BoneInfoSlots) {
  struct Row {
    int parts;
    bool def;
    int slot;
    bool logged;
  } rows[] = {{0, false, -1, false}, {3, true, -1, false}, {7, false, -1, false}, {1, true, 1, false},
              {1, false, 4, false},  {6, false, 9, false}, {8, false, 0, true},   {9, true, 9, false}};
  for (const Row& r : rows) {
    ClearLog();
    CItem item(4, 321);
    item.SetModelParts((unsigned char)r.parts);
    item.SetDefault(r.def);
    EXPECT_EQ(item.BoneInfoSlot("Wrong bone info. Item ID : %d / Type :%d / Part :%d / Default : %d"), r.slot) << r.parts;
    EXPECT_EQ(LogContains("Wrong bone info. Item ID : 321 / Type :4 / Part :8 / Default : 0"), r.logged) << r.parts;
  }
}

TEST_F(Items, SubItemsTakeTheirPartsAndTwinWeaponsTheirLeftModels) {
  TestMover* m = Knight();
  CItem body(8, 1);
  body.SetModelParts(3);
  body.SetModelPath("Hair");
  const int madeHair = body.GenerateSubItem("Hair", "", *m, -1);
  QV_SKIP_IF_GONE(m->IsDisposing());  // the host removed the character as the part was made
  ASSERT_EQ(madeHair, 1);
  ASSERT_NE(body.GetSubItem(), nullptr);
  EXPECT_EQ(body.GetSubItem()->GetBaseParts(), 6);
  EXPECT_EQ(body.GetSubItem()->GetType(), 8);
  EXPECT_EQ(body.GetSecondEntity(), body.GetSubItem()->GetEntity());
  CItem shoes(11, 2);
  shoes.SetModelParts(5);
  shoes.GenerateSubItem("Hair", "", *m, -1);
  QV_SKIP_IF_GONE(m->IsDisposing());
  ASSERT_NE(shoes.GetSubItem(), nullptr);
  EXPECT_EQ(shoes.GetSubItem()->GetBaseParts(), 7);

  CItem twin(0, 3);
  twin.SetModelPath("Sword");
  const int attachedTwin = twin.WeaponAttach(m, nullptr, "Sword", true, false, nullptr);
  QV_SKIP_IF_GONE(m->IsDisposing());
  ASSERT_EQ(attachedTwin, 1);
  ASSERT_NE(twin.GetSubItem(), nullptr);
  EXPECT_EQ(twin.GetSubItem()->GetModelPath(), "Sword_L");
  EXPECT_EQ(twin.GetSubItem()->GetAnimPath(), "Sword_L");
  auto* right = vdynamic_cast<CAttachItem>(twin.GetEntity());
  auto* left = vdynamic_cast<CAttachItem>(twin.GetSecondEntity());
  ASSERT_TRUE(right && left);
  EXPECT_EQ(right->GetBoneName(), "RightWeapon_Bone01");
  EXPECT_EQ(left->GetBoneName(), "LeftWeapon_Bone01");
  EXPECT_STREQ(left->GetMeshFileName(), "Sword_L.model");
  CItem same(0, 4);
  same.SetModelPath("Sword");
  const int attachedSame = same.WeaponAttach(m, nullptr, "Sword", true, true, nullptr);
  QV_SKIP_IF_GONE(m->IsDisposing());
  ASSERT_EQ(attachedSame, 1);
  ASSERT_NE(same.GetSubItem(), nullptr);
  EXPECT_EQ(same.GetSubItem()->GetModelPath(), "Sword");
  CItem none;
  EXPECT_EQ(none.WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 0);  // no model path
}

TEST_F(Items, PromotionWeapons) {
  TestMover* m = Knight();
  CItem weapon(0, 5);
  weapon.SetModelPath("Sword");
  ASSERT_EQ(weapon.WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
  tagPromotionSubWeapon promo{"Sword_L", "Sword_L", "LeftWeapon_Bone01"};
  ASSERT_EQ(weapon.SubWeaponAttach(m, &promo), 1);
  CItem* p = weapon.GetPromoSubItem();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetID(), CItem::PROMOTION_ID);
  EXPECT_TRUE(p->IsValid());
  EXPECT_EQ(ActiveName(*p), "B_Stand");
  EXPECT_EQ(vdynamic_cast<CAttachItem>(weapon.GetPromoSubEntity())->GetBoneName(), "LeftWeapon_Bone01");
  EXPECT_EQ(weapon.SubWeaponAttach(nullptr, nullptr), 0);
  EXPECT_EQ(weapon.GetPromoSubItem(), p);  // kept
  EXPECT_EQ(weapon.SubWeaponAttach(m, nullptr), 1);
  EXPECT_EQ(weapon.GetPromoSubItem(), nullptr);
}

TEST_F(Items, ShowEntityChainsThroughSubAndPromotionItems) {
  TestMover* m = Knight();
  CItem weapon(0, 5);
  weapon.SetModelPath("Sword");
  ASSERT_EQ(weapon.WeaponAttach(m, nullptr, "Sword", true, true, nullptr), 1);
  tagPromotionSubWeapon promo{"Sword_L", "Sword_L", "LeftWeapon_Bone01"};
  ASSERT_EQ(weapon.SubWeaponAttach(m, &promo), 1);
  weapon.ShowEntity(0, 0);  // not chained: the promotion weapon stays
  EXPECT_EQ(weapon.GetEntity()->GetVisibleBitmask(), 0u);
  EXPECT_EQ(weapon.GetSecondEntity()->GetVisibleBitmask(), 0u);
  EXPECT_NE(weapon.GetPromoSubEntity()->GetVisibleBitmask(), 0u);
  // Already hidden: nothing, not even to the sub item.
  weapon.GetSubItem()->GetEntity()->SetVisibleBitmask(0xFFu);
  weapon.ShowEntity(0, 0);
  EXPECT_EQ(weapon.GetSecondEntity()->GetVisibleBitmask(), 0xFFu);
  // Chained: an item that already has the value passes on to its promotion weapon.
  weapon.ShowEntity(0, 1);
  EXPECT_EQ(weapon.GetPromoSubEntity()->GetVisibleBitmask(), 0u);
  EXPECT_EQ(weapon.GetPromoSubItem()->GetVisible(), 0);
  weapon.ShowEntity(1, 1);
  EXPECT_EQ(weapon.GetEntity()->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_EQ(weapon.GetSecondEntity()->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_EQ(weapon.GetPromoSubEntity()->GetVisibleBitmask(), 0xFFFFFFFFu);
}

TEST_F(Items, AccessoriesPlayTheirOwnAnimations) {
  TestMover* m = Knight();
  CItem acc(9, 8);
  acc.SetModelPath("Acc");
  ASSERT_EQ(acc.AttachItem(m, "FaceUpperAcc_Bone01", "Acc", nullptr, -1), 1);
  struct Row {
    const char* asked;
    const char* played;
  } rows[] = {{"B_Run", "ACC_B_Run"}, {"B_Walk", "ACC_Active"}, {"B_Stand", "B_Stand"}};
  for (const Row& r : rows) {
    acc.GetStateMachine()->GetActiveControl()->SetCurrentSequenceTime(0.3f);
    acc.ChangeAnimation(r.asked, 1);
    EXPECT_EQ(ActiveName(acc), r.played) << r.asked;
  }
  // "ACC_Active" is played with play 0: an accessory already in it keeps its time.
  acc.ChangeAnimation("B_Walk", 1);
  acc.GetStateMachine()->GetActiveControl()->SetCurrentSequenceTime(0.7f);
  acc.ChangeAnimation("B_Jump", 1);
  EXPECT_FLOAT_EQ(acc.GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.7f);
  EXPECT_EQ(acc.IsAccAnimExist("ACC_Active"), 1);
  EXPECT_EQ(acc.IsAccAnimExist("B_Walk"), 0);
  // Playing its own idle, an accessory keeps its position and gets flag bit 0.
  acc.ChangeAnimation("B_Walk", 1);
  acc.GetStateMachine()->GetActiveControl()->SetPause(false);
  acc.GetStateMachine()->GetActiveControl()->SetCurrentSequenceTime(0.5f);
  acc.SetCurrentSequencePosition(0.9f, 0);
  EXPECT_FLOAT_EQ(acc.GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.5f);
  // Other item types play the name unchanged.
  CItem weapon(0, 9);
  weapon.SetModelPath("Sword");
  ASSERT_EQ(weapon.WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
  weapon.ChangeAnimation("B_Walk", 1);
  EXPECT_NE(ActiveName(weapon), "ACC_Active");
  weapon.ChangeAnimation("B_Run", 1);
  EXPECT_EQ(ActiveName(weapon), "B_Run");
}

TEST_F(Items, UpgradeEffects) {
  TestMover* m = Knight();
  struct Row {
    unsigned char type, upgrade;
    int classIndex;
    std::vector<std::string> links;
  } rows[] = {
      {0, 2, 1, {}},
      {0, 3, 1, {"FXs/Common/EF_Reinforce_DawnWP_PC_A_Step_1@RightWeapon_Bone01:1,7,0.000000,0.000000"}},
      {0, 5, 2,
       {"FXs/Common/EF_Reinforce_DawnWP_PC_B_Step_1@RightWeapon_Bone01:1,7,0.000000,0.000000",
        "FXs/Common/EF_Reinforce_DawnWP_PC_B_Step_1@LeftWeapon_Bone01:1,7,0.000000,0.000000"}},
      {0, 9, 3, {"FXs/Common/EF_Reinforce_DawnWP_PC_C_Step_3@RightWeapon_Bone01:1,7,0.000000,0.000000"}},
      {0, 20, 9, {"FXs/Common/EF_Reinforce_DawnWP_PC_I_Step_3@RightWeapon_Bone01:1,7,0.000000,0.000000"}},
      {0, 9, 0, {}},
      {0, 9, 10, {}},
      {6, 9, 1, {}},
  };
  for (const Row& r : rows) {
    m->m_CreatedLinks.clear();
    CItem item(r.type, 1);
    item.SetUpgrade(r.upgrade);
    item.ShowUpgradeEffect(m, r.classIndex);
    EXPECT_EQ(m->m_CreatedLinks, r.links) << (int)r.upgrade << " " << r.classIndex;
  }
  CItem item(0, 1);
  item.SetUpgrade(6);
  item.ShowUpgradeEffect(m, 4);
  const uint32_t right = item.GetUpgradeEffectHandle(0), left = item.GetUpgradeEffectHandle(1);
  m->m_RemovedLinks.clear();
  item.ShowUpgradeEffect(m, 1);  // the earlier two go first
  EXPECT_EQ(m->m_RemovedLinks, (std::vector<unsigned int>{right, left}));
  item.HideUpgradeEffect(m);
  EXPECT_EQ(item.GetUpgradeEffectHandle(0), CItem::INVALID_ID);
  EXPECT_EQ(m->m_RemovedLinks.size(), 3u);
}

TEST_F(Items, AnimationWalksReachTheirItems) {
  TestMover* m = Knight();
  CItem weapon(0, 5);
  weapon.SetModelPath("Sword");
  ASSERT_EQ(weapon.WeaponAttach(m, nullptr, "Sword", true, true, nullptr), 1);
  tagPromotionSubWeapon promo{"Sword_L", "Sword_L", "LeftWeapon_Bone01"};
  ASSERT_EQ(weapon.SubWeaponAttach(m, &promo), 1);
  CItem* sub = weapon.GetSubItem();
  CItem* p = weapon.GetPromoSubItem();
  weapon.ChangeAnimation("B_Run", 1);
  EXPECT_EQ(ActiveName(*sub), "B_Run");
  EXPECT_EQ(ActiveName(*p), "B_Stand");  // the promotion weapon keeps its own
  // Walk A reaches the promotion weapon, walk B does not.
  weapon.SetAnimSpeed(2.0f, 0);
  EXPECT_FLOAT_EQ(sub->GetAnimSpeed(), 2.0f);
  EXPECT_FLOAT_EQ(p->GetAnimSpeed(), 2.0f);
  p->GetStateMachine()->GetActiveControl()->SetCurrentSequenceTime(0.1f);
  weapon.SetCurrentSequenceTime(0.4f, 0);
  EXPECT_FLOAT_EQ(sub->GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.4f);
  EXPECT_FLOAT_EQ(p->GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.1f);
  weapon.AnimPause();
  EXPECT_TRUE(Paused(weapon) && Paused(*sub) && Paused(*p));
  weapon.AnimPlay(false);
  EXPECT_FALSE(Paused(weapon) || Paused(*sub) || Paused(*p));
}

TEST_F(Items, SceneUnloadAndShutDownWithItemsAlive) {
  for (int round = 0; round < 3; ++round) {
    TestMover* m = Knight();
    CItem weapon(0, 5);
    weapon.SetModelPath("Sword");
    ASSERT_EQ(weapon.WeaponAttach(m, nullptr, "Sword", true, false, nullptr), 1);
    CItem hair(12, 6);
    hair.SetModelPath("Hair");
    ASSERT_EQ(hair.GenerateRenderingEntity(m), 1);
    Frames(2, 0.05f);
    Vision::UnloadScene();
    EXPECT_EQ(weapon.GetEntity(), nullptr);  // the scene took them
    EXPECT_EQ(hair.GetEntity(), nullptr);
    weapon.ShowEntity(0, 1);
    weapon.ReleaseResource();
  }
  TestMover* m = Knight();
  auto weapon = std::make_unique<CItem>(0, 5);
  weapon->SetModelPath("Sword");
  ASSERT_EQ(weapon->WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
  Vision::DeInit();
  weapon.reset();  // after the engine went
  ASSERT_TRUE(Vision::Init());
}

// A sub item that announces its entity may be let go of by its item from inside the notice
// (the item releases itself or makes a new sub item): the sub item lives until its own
// call is over, makes nothing new, and the item ends with the sub item the handler left.
TEST_F(Items, ASubItemLetGoOfDuringItsNoticeIsNotFreedUnderIt) {
  enum Path { SUB_REGENERATE, ITEM_RELEASE };
  enum Act { NEW_SUB_ITEM, RELEASE_ITEM };
  for (const bool equipped : {false, true})
    for (const Path path : {SUB_REGENERATE, ITEM_RELEASE})
      for (const Act act : {NEW_SUB_ITEM, RELEASE_ITEM}) {
        const std::string name = std::to_string(equipped) + "/" + std::to_string((int)path) + "/" + std::to_string((int)act);
        VTestHandle<TestMover> m = Knight();
        QV_SKIP_IF_TAKEN(m);
        // An equipped item is the equipment's: the host may let go of the equipment at a call
        // out (FreeEquipItem), and the item with it.
        CEquipItem* const equip = m->GetEquipPtr();
        QV_SKIP_IF_GONE(equipped && !equip);
        const auto itemGone = [&] { return m.IsTaken() || (equipped && m->GetEquipPtr() != equip); };
        CItem own(12, 7);
        CItem& item = equipped ? *equip->GetBaseEquipItem(1) : own;
        item.SetType(12);
        item.SetModelPath("Hair");
        ASSERT_EQ(item.GenerateRenderingEntity(m), 1);
        QV_SKIP_IF_GONE(itemGone());
        ASSERT_EQ(item.GenerateSubItem("Hair", "", *m, 2), 1);
        QV_SKIP_IF_GONE(itemGone());
        CItem* sub = item.GetSubItem();
        sub->SetAssignToInterActionMng(1);
        struct ActEnds {  // the notice's act refers to this case's locals: it goes with them however the case ends
          std::function<void()>& m_Act;
          ~ActEnds() { m_Act = nullptr; }
        } const actEnds{m_Destroyed.m_Act};
        m_Destroyed.m_Act = [&, m] {
          if (itemGone()) return;
          if (act == NEW_SUB_ITEM) item.GenerateSubItem("Hair", "", *m, 2);
          else item.ReleaseResource();
        };
        if (path == SUB_REGENERATE) {
          const int result = sub->GenerateRenderingEntity(m);
          QV_SKIP_IF_GONE(itemGone());
          EXPECT_EQ(result, 0) << name;
        } else {
          item.ReleaseResource();
          QV_SKIP_IF_GONE(itemGone());
        }
        EXPECT_FALSE(m_Destroyed.m_Act) << name;  // the notice came
        m_Destroyed.m_Act = nullptr;
        // A new sub item made from inside stands unless the item was being released.
        const bool kept = act == NEW_SUB_ITEM && path == SUB_REGENERATE;
        EXPECT_EQ(item.GetSubItem() != nullptr, kept) << name;
        if (kept) {
          EXPECT_NE(item.GetSecondEntity(), nullptr) << name;
        }
        item.ReleaseResource();
        QV_SKIP_IF_GONE(itemGone());
        Frames(1, 0.05f);
        QV_SKIP_IF_TAKEN(m);
        EXPECT_EQ(Vision::Game.GetEntityCount(), 1) << name;
        m->Remove();
        Frames(1, 0.05f);
      }
}
