// The equipment: slot mappings, slots and base parts, clearing across slots, the
// forwarding walk, visibility, bounds, the synchronised lists, colours, and the
// character's entity list over it.
#include <algorithm>
#include <functional>

#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "MoverTestSupport.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

namespace {
// A handler of hub member 27 that acts on the first notice it hears.
struct OnItemDestroyed : IVisCallbackHandler_cl {
  std::function<void()> m_Act;
  int m_iHeard = 0;
  OnItemDestroyed() { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.RegisterCallback(this); }
  ~OnItemDestroyed() override { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    if (m_iHeard++ == 0 && m_Act) m_Act();
  }
};

struct Equipment : MoverFixture {
  // What a host may take at a call out: the character's equipment (FreeEquipItem), or the
  // character itself (removed: on its way out, its items make no entity for it).
  static bool Gone(const TestMover* m, const CEquipItem& equip) { return m->GetEquipPtr() != &equip || m->IsOnItsWayOut(); }
  // A part of the character made from Hair.model in slot (or base part) item.
  static void Dress(CItem& item, TestMover* m, unsigned char type, uint32_t id) {
    item.SetType(type);
    item.SetID(id);
    item.SetModelPath("Hair");
    ASSERT_EQ(item.GenerateRenderingEntity(m), 1);
  }
};
}  // namespace

TEST(EquipmentMappings, Tables) {
  const int codes[] = {1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 3, 24, 0, -1};
  const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 255, 255, 255, 255};
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(CEquipItem::ItemTableIDToItemType(codes[i]), types[i]) << codes[i];
  const int base[] = {255, 12, 13, 8, 6, 11, 15, 255, 255};
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(CEquipItem::BaseEquipToItemType((unsigned char)n), base[n]) << n;
    if (base[n] != 255) {
      EXPECT_EQ(CEquipItem::ItemTypeToBaseEquip((unsigned char)base[n]), n);
    }
  }
  EXPECT_EQ(CEquipItem::ItemTypeToBaseEquip(0), 255);
  EXPECT_EQ(CEquipItem::ItemTypeToBaseEquip(255), 255);
  EXPECT_EQ(CEquipItem::IsPickingTestType(12), 1);
  EXPECT_EQ(CEquipItem::IsPickingTestType(13), 1);
  EXPECT_EQ(CEquipItem::IsPickingTestType(8), 0);
}

TEST_F(Equipment, SlotsBasePartsAndHostIndexes) {
  CEquipItem equip(4);
  EXPECT_EQ(equip.GetEquipItem(3)->GetOwnerType(), 4);
  EXPECT_EQ(equip.GetBaseEquipItem(6)->GetOwnerType(), 4);
  CItem sword(0, 77);
  sword.SetServerID(123456789012LL);
  equip.SetEquipItem(0, sword);
  EXPECT_TRUE(equip.IsEquip(0));
  EXPECT_EQ(equip.GetID(0), 77u);
  EXPECT_EQ(equip.GetServerID(0), 123456789012LL);
  CItem fake(6, 5);
  fake.SetHasFakeID(true);
  equip.SetEquipItem(6, fake);
  EXPECT_FALSE(equip.IsEquip(6));  // a placeholder row counts as not equipped
  EXPECT_TRUE(equip.GetHasFakeID(6));
  equip.GetBaseEquipItem(2)->SetID(40);
  equip.GetBaseEquipItem(2)->SetType(13);
  EXPECT_EQ(equip.GetID(18 + 2), 40u);  // base parts are reached as slot 18 + n
  EXPECT_EQ(equip.GetType(18 + 2), 13);
  EXPECT_TRUE(equip.IsBaseEquip(2));
  // Indexes beyond the equipment answer the neutral values and change nothing.
  for (unsigned char slot : {25, 30, 255}) {
    EXPECT_EQ(equip.GetID(slot), CItem::INVALID_ID);
    EXPECT_EQ(equip.GetType(slot), 255);
    EXPECT_EQ(equip.GetServerID(slot), 0);
    EXPECT_EQ(equip.GetEntity(slot), nullptr);
    EXPECT_EQ(equip.GetAnimationMachine(slot), nullptr);
    EXPECT_FALSE(equip.IsEquip(slot));
    EXPECT_FALSE(equip.GetHasFakeID(slot));
    equip.SetEquipItem(slot, sword);
    equip.ClearEquipItem(slot);
  }
  EXPECT_EQ(equip.GetEquipItem(18), nullptr);
  EXPECT_EQ(equip.GetBaseEquipItem(7), nullptr);
  EXPECT_FALSE(equip.IsBaseEquip(7));
  equip.ClearBaseEquipItem(200);
  equip.ClearBaseEquipItem(2);
  EXPECT_FALSE(equip.IsBaseEquip(2));
}

TEST_F(Equipment, ClearingAnItemEmptiesEverySlotItFills) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  QV_SKIP_IF_GONE(Gone(m, equip));
  CItem costume(8, 900);
  equip.SetEquipItem(8, costume);
  QV_SKIP_IF_GONE(Gone(m, equip));
  costume.SetType(15);
  equip.SetEquipItem(15, costume);
  QV_SKIP_IF_GONE(Gone(m, equip));
  CItem shoes(11, 901);
  equip.SetEquipItem(11, shoes);
  QV_SKIP_IF_GONE(Gone(m, equip));
  Dress(*equip.GetEquipItem(8), m, 8, 900);
  QV_SKIP_IF_GONE(Gone(m, equip));
  equip.ClearEquipItem(8);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FALSE(equip.IsEquip(8));
  EXPECT_FALSE(equip.IsEquip(15));
  EXPECT_TRUE(equip.IsEquip(11));
  EXPECT_EQ(equip.GetEntity(8), nullptr);
  equip.DeleteAllEquipItem();
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FALSE(equip.IsEquip(11));
}

TEST_F(Equipment, ClearingAnEmptySlotClearsOnlyThatSlot) {
  // A monster's weapon comes from its description: a model and an entity in slot 0,
  // no item identifier. Emptying another, empty slot leaves it alone.
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  Dress(*equip.GetEquipItem(0), m, 0, CItem::INVALID_ID);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  ASSERT_NE(equip.GetEntity(0), nullptr);
  equip.GetEquipItem(11)->SetType(11);
  equip.GetEquipItem(11)->SetModelPath("Shoes");  // described too, not yet loaded
  equip.ClearEquipItem(3);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  EXPECT_NE(equip.GetEntity(0), nullptr);
  EXPECT_STREQ(equip.GetEquipItem(0)->GetModelPath(), "Hair");
  EXPECT_STREQ(equip.GetEquipItem(11)->GetModelPath(), "Shoes");
  // Clearing the weapon's own slot takes it away.
  equip.ClearEquipItem(0);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  EXPECT_EQ(equip.GetEntity(0), nullptr);
  EXPECT_STREQ(equip.GetEquipItem(11)->GetModelPath(), "Shoes");
}

TEST_F(Equipment, TheWalkTakesTheEquippedItemBeforeTheBasePart) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  QV_SKIP_IF_GONE(Gone(m, equip));
  Dress(*equip.GetBaseEquipItem(1), m, 12, 1);
  QV_SKIP_IF_GONE(Gone(m, equip));
  equip.SetAnimSpeed(1.5f, 0);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FLOAT_EQ(equip.GetBaseEquipItem(1)->GetAnimSpeed(), 1.5f);
  Dress(*equip.GetEquipItem(12), m, 12, 2);
  QV_SKIP_IF_GONE(Gone(m, equip));
  equip.SetAnimSpeed(0.5f, 0);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FLOAT_EQ(equip.GetEquipItem(12)->GetAnimSpeed(), 0.5f);
  EXPECT_FLOAT_EQ(equip.GetBaseEquipItem(1)->GetAnimSpeed(), 1.5f);  // replaced by the hair item
  // A placeholder row is skipped.
  equip.GetEquipItem(12)->SetHasFakeID(true);
  equip.SetAnimSpeed(2.0f, 0);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FLOAT_EQ(equip.GetEquipItem(12)->GetAnimSpeed(), 0.5f);
  EXPECT_FLOAT_EQ(equip.GetBaseEquipItem(1)->GetAnimSpeed(), 2.0f);
  equip.GetEquipItem(12)->SetHasFakeID(false);
  // The hair answers the current sequence time.
  equip.GetEquipItem(12)->GetStateMachine()->GetActiveControl()->SetCurrentSequenceTime(0.25f);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FLOAT_EQ(equip.GetEquipItem(12)->GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.25f);
}

TEST_F(Equipment, UpperBodyListGrowsAndShrinksByOne) {
  CEquipItem equip(1);
  EXPECT_EQ(equip.GetSyncItemTypes(), (std::vector<uint8_t>{0, 1, 14, 2, 9, 16, 3}));
  EXPECT_EQ(equip.AddSyncBodyAnimationItems(0), 0);
  EXPECT_EQ(equip.AddSyncBodyAnimationItems(9), 1);
  EXPECT_EQ(equip.AddSyncBodyAnimationItems(9), 1);
  EXPECT_EQ(equip.AddSyncBodyAnimationItems(3), 1);
  EXPECT_EQ(equip.GetUpperItemTypes(), (std::vector<uint8_t>{9, 9, 3}));
  equip.ReleaseSyncBodyAnimationItems(9);
  equip.ReleaseSyncBodyAnimationItems(16);  // absent: nothing
  EXPECT_EQ(equip.GetUpperItemTypes(), (std::vector<uint8_t>{9, 3}));
}

TEST_F(Equipment, UpperBodyCallsReachListedAccessoriesAndTheWeaponChanges) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  CItem* acc = equip.GetEquipItem(9);
  acc->SetType(9);
  acc->SetID(9);
  acc->SetModelPath("Acc");
  const int attached = acc->AttachItem(m, "FaceUpperAcc_Bone01", "Acc", nullptr, -1);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  ASSERT_EQ(attached, 1);
  CItem* weapon = equip.GetEquipItem(0);
  weapon->SetType(0);
  weapon->SetID(10);
  weapon->SetModelPath("Sword");
  const int armed = weapon->WeaponAttach(m, nullptr, "Sword", false, false, nullptr);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  ASSERT_EQ(armed, 1);
  equip.UpperDamageAnimation(0.3f, "B_Stand");
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  EXPECT_EQ(acc->GetDamageControl(), nullptr);  // not listed for the upper body
  ASSERT_EQ(equip.AddSyncBodyAnimationItems(9), 1);
  equip.BlendInUpperBodyAnimation(0.1f, "A_Attack01", 0, 1.0f, 0.0f);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  // The host may release the weapon at a call out (its state machine goes), or have removed the
  // character (its weapon then made no entity).
  QV_SKIP_IF_GONE(!weapon->GetStateMachine() || !weapon->GetStateMachine()->GetActiveControl() ||
                  !weapon->GetStateMachine()->GetActiveControl()->GetAnimSequence());
  EXPECT_EQ(weapon->GetStateMachine()->GetActiveControl()->GetAnimSequence()->GetName(), std::string("A_Attack01"));
}

TEST_F(Equipment, SetVisibleShowsTheItemOrItsBasePart) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  QV_SKIP_IF_GONE(Gone(m, equip));
  Dress(*equip.GetBaseEquipItem(3), m, 8, 1);
  QV_SKIP_IF_GONE(Gone(m, equip));
  equip.SetVisible(1);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_TRUE(equip.GetBaseEquipItem(3)->GetEntity()->IsVisible());
  Dress(*equip.GetEquipItem(8), m, 8, 2);
  QV_SKIP_IF_GONE(Gone(m, equip));
  equip.GetEquipItem(8)->SetHasFakeID(true);  // shown all the same
  equip.SetVisible(1);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_TRUE(equip.GetEquipItem(8)->GetEntity()->IsVisible());
  EXPECT_FALSE(equip.GetBaseEquipItem(3)->GetEntity()->IsVisible());
  equip.SetVisible(0);
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FALSE(equip.GetEquipItem(8)->GetEntity()->IsVisible());
}

TEST_F(Equipment, BoundsAndColours) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  QV_SKIP_IF_GONE(Gone(m, equip));
  hkvAlignedBBox box = equip.GenerateBoundBox();
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_TRUE(box.m_vMin.isZero() && box.m_vMax.isZero());
  Dress(*equip.GetBaseEquipItem(1), m, 12, 1);  // Hair.model: -20 -20 130 .. 20 20 190
  QV_SKIP_IF_GONE(Gone(m, equip));
  CItem* weapon = equip.GetEquipItem(0);
  QV_SKIP_IF_GONE(Gone(m, equip));
  weapon->SetType(0);
  weapon->SetID(10);
  weapon->SetModelPath("Sword");  // -5 -5 0 .. 5 5 100
  ASSERT_EQ(weapon->WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
  QV_SKIP_IF_GONE(Gone(m, equip));
  box = equip.GenerateBoundBox();
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_TRUE(box.m_vMin.isEqual(hkvVec3(-20, -20, 0), 1e-5f));
  EXPECT_TRUE(box.m_vMax.isEqual(hkvVec3(20, 20, 190), 1e-5f));

  EXPECT_TRUE(equip.GetHairColor().isEqual(hkvVec3(0.49f, 0.27f, 0.38f), 1e-6f));
  EXPECT_TRUE(equip.GetBodyColor().isEqual(hkvVec3(1.0f, 0.87f, 0.77f), 1e-6f));
  EXPECT_FLOAT_EQ(equip.GetSocksShadowColor().w, 1.0f);
  equip.ChangeHairColor(hkvVec3(1, 0, 0), hkvVec3(0, 1, 0), hkvVec4(0, 0, 1, 0.5f), hkvVec3(1, 1, 0), hkvVec3(0, 1, 1),
                        hkvVec3(1, 0, 1));
  equip.ChangeBodyColor(hkvVec3(0.1f, 0.2f, 0.3f), hkvVec3(0.4f, 0.5f, 0.6f), hkvVec4(0.7f, 0.8f, 0.9f, 1.0f));
  QV_SKIP_IF_GONE(Gone(m, equip));
  EXPECT_FLOAT_EQ(equip.GetHairShadowColor().w, 0.5f);
  EXPECT_FLOAT_EQ(equip.GetHairShadowColor2().z, 1.0f);
  EXPECT_FLOAT_EQ(equip.GetBoneColor().y, 0.5f);
  EXPECT_FLOAT_EQ(equip.GetBodyShadowColor().x, 0.7f);
}

TEST_F(Equipment, TheCharactersEntityListWalksBasePartsAndSlots) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
  CEquipItem& equip = m->GetEquip();
  Dress(*equip.GetBaseEquipItem(6), m, 15, 1);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  CItem* weapon = equip.GetEquipItem(0);
  weapon->SetType(0);
  weapon->SetID(10);
  weapon->SetModelPath("Sword");
  const int armed = weapon->WeaponAttach(m, nullptr, "Sword", true, true, nullptr);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  ASSERT_EQ(armed, 1);
  std::vector<VisBaseEntity_cl*> list;
  m->GetEntityVec(list, false);
  EXPECT_EQ(list, (std::vector<VisBaseEntity_cl*>{m, equip.GetBaseEquipItem(6)->GetEntity(), weapon->GetEntity(),
                                                  weapon->GetSecondEntity()}));
  // A pants item hides the base part from the list unless all is asked.
  Dress(*equip.GetEquipItem(15), m, 15, 2);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  ASSERT_NE(weapon->GetSubItem(), nullptr);
  weapon->GetSubItem()->ShowEntity(0, 1);
  QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
  list.clear();
  m->GetEntityVec(list, false);
  EXPECT_EQ(list, (std::vector<VisBaseEntity_cl*>{m, weapon->GetEntity(), equip.GetEquipItem(15)->GetEntity()}));
  list.clear();
  m->GetEntityVec(list, true);
  EXPECT_EQ(list.size(), 5u);
}

TEST_F(Equipment, ACharacterRemovedWithItsEquipmentLeavesNothingBehind) {
  for (int round = 0; round < 3; ++round) {
    VTestHandle<TestMover> m = Knight();
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
    const CEquipItem* const equip = m->GetEquipPtr();
    CItem* weapon = m->GetEquip().GetEquipItem(0);
    weapon->SetType(0);
    weapon->SetID(10);
    weapon->SetModelPath("Sword");
    const int armed = weapon->WeaponAttach(m, nullptr, "Sword", true, false, nullptr);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);
    ASSERT_EQ(armed, 1);
    Dress(*m->GetEquip().GetBaseEquipItem(1), m, 12, 1);
    Frames(2, 0.05f);
    QV_SKIP_IF_TAKEN(m);
    if (round == 1) Vision::UnloadScene();
    else m->Remove();
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << round;
  }
}

// A handler of hub member 27 may take the equipment off the character (or give it a new
// one) while an item of that equipment announces its entity: the character sees the
// change at once, the equipment lives until the item and its callers are done, they stop
// there, and nothing stays behind.
TEST_F(Equipment, AnItemsNoticeMayTakeTheEquipmentAway) {
  enum Path { REGENERATE, RELEASE, REATTACH, CLEAR_SLOT, SUB_ITEM_REGENERATE };
  enum Act { FREE, RENEW };
  const struct Case {
    Path path;
    Act act;
    const char* name;
  } cases[] = {
      {REGENERATE, FREE, "regenerate/free"},       {REGENERATE, RENEW, "regenerate/renew"},
      {RELEASE, FREE, "release/free"},             {RELEASE, RENEW, "release/renew"},
      {REATTACH, FREE, "reattach/free"},           {REATTACH, RENEW, "reattach/renew"},
      {CLEAR_SLOT, FREE, "clear slot/free"},       {CLEAR_SLOT, RENEW, "clear slot/renew"},
      {SUB_ITEM_REGENERATE, FREE, "sub item/free"}, {SUB_ITEM_REGENERATE, RENEW, "sub item/renew"},
  };
  for (const Case& c : cases) {
    VTestHandle<TestMover> m = Knight();
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
    CEquipItem& equip = m->GetEquip();
    CItem* weapon = equip.GetEquipItem(0);
    weapon->SetType(0);
    weapon->SetID(10);
    weapon->SetModelPath("Sword");
    const int armed = weapon->WeaponAttach(m, nullptr, "Sword", false, false, nullptr);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
    ASSERT_EQ(armed, 1);
    CItem* hair = equip.GetBaseEquipItem(1);
    Dress(*hair, m, 12, 1);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
    const int sub = hair->GenerateSubItem("Hair", "", *m, 2);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != &equip);
    ASSERT_EQ(sub, 1);
    for (CItem* i : {weapon, hair, hair->GetSubItem()}) i->SetAssignToInterActionMng(1);
    OnItemDestroyed handler;
    CEquipItem* during = &equip;
    handler.m_Act = [&] {
      if (c.act == FREE) m->FreeEquipItem();
      else m->InitFunction();
      during = m->GetEquipPtr();
    };
    int result = -1;
    switch (c.path) {
      case REGENERATE: result = hair->GenerateRenderingEntity(m); break;
      case RELEASE: hair->ReleaseResource(); break;
      case REATTACH: result = weapon->WeaponAttach(m, nullptr, "Sword", true, false, nullptr); break;
      case CLEAR_SLOT: equip.ClearEquipItem(0); break;
      case SUB_ITEM_REGENERATE: result = hair->GetSubItem()->GenerateRenderingEntity(m); break;
    }
    EXPECT_EQ(handler.m_iHeard > 0, true) << c.name;
    // The character saw the change at once, inside the notice.
    if (c.act == FREE) {
      EXPECT_EQ(during, nullptr) << c.name;
      EXPECT_FALSE(m->HasEquip()) << c.name;
    } else {
      ASSERT_NE(during, nullptr) << c.name;
      EXPECT_EQ(m->GetEquipPtr(), during) << c.name;
      // The new equipment was given nothing by the interrupted call.
      for (unsigned char slot = 0; slot < CEquipItem::SLOT_COUNT; ++slot) EXPECT_EQ(during->GetEntity(slot), nullptr) << c.name;
      for (unsigned char n = 1; n < CEquipItem::BASE_PART_COUNT; ++n)
        EXPECT_EQ(during->GetBaseEquipItem(n)->GetEntity(), nullptr) << c.name;
    }
    // An item cut off during its notice makes no new entity.
    if (c.path == REGENERATE || c.path == REATTACH || c.path == SUB_ITEM_REGENERATE) { EXPECT_EQ(result, 0) << c.name; }
    handler.m_Act = nullptr;
    Frames(1, 0.05f);
    QV_SKIP_IF_TAKEN(m);
    // The old equipment went with every entity it made: only the character is left.
    EXPECT_EQ(Vision::Game.GetEntityCount(), 1) << c.name;
    m->Remove();
    Frames(1, 0.05f);
  }
}

// The character's own paths release an equipment that calls out: a handler that frees the
// equipment again or makes a new one does not free it twice, and the character keeps one.
TEST_F(Equipment, TheCharactersInitAndDisposalReleaseTheEquipmentOnce) {
  for (const bool disposal : {false, true}) {
    VTestHandle<TestMover> m = Knight();
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
    CEquipItem* const equip = m->GetEquipPtr();
    Dress(*equip->GetBaseEquipItem(1), m, 12, 1);
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);  // the host may let go of the equipment at a call out (FreeEquipItem)
    equip->GetBaseEquipItem(1)->SetAssignToInterActionMng(1);
    OnItemDestroyed handler;
    CEquipItem* made = nullptr;
    TestMover* const raw = m;  // the handler hears the disposal too
    handler.m_Act = [&made, raw] {
      raw->FreeEquipItem();
      EXPECT_FALSE(raw->HasEquip());
      raw->InitFunction();
      made = raw->GetEquipPtr();
    };
    if (disposal) {
      m->Remove();
      Frames(1, 0.05f);
      EXPECT_EQ(handler.m_iHeard, 1);
      EXPECT_NE(made, nullptr);
    } else {
      m->InitFunction();
      QV_SKIP_IF_TAKEN(m);
      EXPECT_EQ(handler.m_iHeard, 1);
      // The equipment made from inside the notice is the one that stands.
      ASSERT_NE(made, nullptr);
      QV_SKIP_IF_GONE(m->GetEquipPtr() != made && m->GetEquipPtr() == nullptr);  // the host let go of it (FreeEquipItem)
      EXPECT_EQ(m->GetEquipPtr(), made);
      m->Remove();
      Frames(1, 0.05f);
    }
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << disposal;
  }
}
