// The parts exchange: token scans, name normalisation and colour conversion, the
// default parts of a class row, items and weapons from the host's tables, its
// warnings, and the host indexes it refuses.
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/VModelMerging_cl.h"
#include "MoverTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurface_cl.h"

namespace {
std::map<std::pair<int, int>, std::string> g_Table;
// Run once by the table when it is asked for a cell (a host acting inside its callback).
std::pair<int, int> g_ActAt{-1, -1};
std::function<void()> g_Act;
void ActAt(int row, int column) {
  if (g_ActAt != std::make_pair(row, column) || !g_Act) return;
  const std::function<void()> act = std::move(g_Act);
  g_Act = nullptr;
  act();
}
const char* TableText(int row, int column) {
  ActAt(row, column);
  auto it = g_Table.find({row, column});
  return it == g_Table.end() ? nullptr : it->second.c_str();
}
hkvVec4 TableColor(int row, int column) {
  ActAt(row, column);
  return hkvVec4((float)row, (float)column, 255.0f, 51.0f);
}

struct PartsExchange : MoverFixture {
  void SetUp() override {
    MoverFixture::SetUp();
    g_ActAt = {-1, -1};
    g_Act = nullptr;
    g_Table = {
        {{1, 0}, "ITEM_TYPE_BODY(0);BASE_ITEM_TYPE_HAIR(12);;junk;ITEM_TYPE_WEAPON(30)"},
        {{12, 1}, "Hair"},
        {{30, 14}, "Sword"},
        {{30, 17}, "TrueFalse"},
        {{30, 18}, "Sword"},
        {{31, 14}, "0"},
        {{40, 20}, "Weapon_Model_File_01(Sword);Weapon_Link_Bone_Name(LeftWeapon_Bone01)"},
    };
  }
  void TearDown() override {
    g_Act = nullptr;
    MoverFixture::TearDown();
  }
  // The host may let go of the character's equipment at a call out (FreeEquipItem) or remove
  // the character: the equipment the test holds (and its items) is then gone.
  static bool EquipTaken(const CMover* m, const CEquipItem* held) {
    return !held || m->IsDisposing() || m->GetEquipPtr() != held;
  }
  static int Warnings(const std::string& text) {
    int n = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) n += w.find(text) != std::string::npos;
    return n;
  }
};
}  // namespace

TEST(PartsExchangeText, NormalisationScansAndColours) {
  const std::pair<const char*, const char*> names[] = {
      {nullptr, ""}, {"0", ""}, {"Eye01", "Eye01.dds"}, {"Eye01.dds", "Eye01.dds"}, {"Eye01.ddsx", "Eye01.ddsx.dds"},
      {"a.dds b", "a.dds b"}, {"", ".dds"}};
  for (const auto& n : names) EXPECT_EQ(VModelMerging_cl::NormaliseTextureName(n.first), n.second) << (n.first ? n.first : "null");
  VString v;
  EXPECT_TRUE(VModelMerging_cl::ScanTokenValue("Weapon_Model_File_01(Sword_01)", "Weapon_Model_File_01", v));
  EXPECT_EQ(v, "Sword_01");
  EXPECT_TRUE(VModelMerging_cl::ScanTokenValue("Weapon_Link_Bone_Name(Bone 01)", "Weapon_Link_Bone_Name", v));
  EXPECT_EQ(v, "Bone");  // one word
  EXPECT_FALSE(VModelMerging_cl::ScanTokenValue("Weapon_Model_File_01()", "Weapon_Model_File_01", v));
  EXPECT_FALSE(VModelMerging_cl::ScanTokenValue("Weapon_Model_File_02(x)", "Weapon_Model_File_01", v));
  // A value longer than the scan buffer is cut, never overrun.
  const std::string longValue = "Weapon_Model_File_01(" + std::string(1000, 'w') + ")";
  EXPECT_TRUE(VModelMerging_cl::ScanTokenValue(longValue.c_str(), "Weapon_Model_File_01", v));
  EXPECT_EQ(v.GetLength(), 259);
  const hkvVec4 c = VModelMerging_cl::ConvertColor(hkvVec4(255, 0, 51, 127.5f));
  EXPECT_NEAR(c.x, 1.0f, 1e-6f);
  EXPECT_NEAR(c.z, 0.2f, 1e-6f);
  EXPECT_NEAR(c.w, 0.5f, 1e-6f);
}

TEST_F(PartsExchange, DefaultItemsLoadTheTokensWithRowsAboveZero) {
  TestMover* m = Knight();
  // The host may remove the character or let go of its equipment at a call out: the test
  // ends its checks then.
  const CEquipItem* const held = m->GetEquipPtr();
  auto taken = [&] { return !held || m->IsDisposing() || m->GetEquipPtr() != held; };
  QV_SKIP_IF_GONE(taken());
  VModelMerging_cl merge(m, &TableText, &TableColor);
  merge.LoadDefaultItems(1, 3);
  QV_SKIP_IF_GONE(taken());
  EXPECT_EQ(merge.GetAnimationSetType(), 3);
  CEquipItem& equip = m->GetEquip();
  EXPECT_EQ(equip.GetBaseID(1), 12u);  // the hair
  EXPECT_TRUE(equip.GetBaseEquipItem(1)->IsDefault());
  EXPECT_NE(equip.GetBaseEquipItem(1)->GetEntity(), nullptr);
  EXPECT_FALSE(equip.IsBaseEquip(3));  // body row 0 does not count
  EXPECT_TRUE(equip.IsEquip(0));       // the weapon row
  EXPECT_NE(equip.GetEquipItem(0)->GetSecondEntity(), nullptr);
  EXPECT_EQ(equip.GetEquipItem(0)->GetSubItem()->GetModelPath(), "Sword_L");
  // The hair is loaded only while its base part is empty.
  g_Table[{12, 1}] = "Acc";
  merge.LoadDefaultItems(1, 3);
  QV_SKIP_IF_GONE(taken());
  EXPECT_EQ(equip.GetBaseEquipItem(1)->GetModelPath(), "Hair");
  // Everything again: all slots cleared, animation-set type 0.
  merge.InitDefaultParts(1, -1);
  QV_SKIP_IF_GONE(taken());
  EXPECT_EQ(merge.GetAnimationSetType(), 0);
  EXPECT_TRUE(equip.IsEquip(0));
}

TEST_F(PartsExchange, ItemsFromTheTablesWithTheirWarnings) {
  TestMover* m = Knight();
  const CEquipItem* const held = m->GetEquipPtr();
  QV_SKIP_IF_GONE(EquipTaken(m, held));
  VModelMerging_cl merge(m, &TableText, &TableColor);
  ClearLog();
  CItem zero(3, 31);
  merge.LoadItem(&zero, nullptr);
  EXPECT_EQ(Warnings("테이블에 0으로 표시되어 있습니다.."), 1);
  EXPECT_TRUE(zero.GetModelPath().IsEmpty());
  CItem missing(3, 99);
  merge.LoadItem(&missing, nullptr);
  EXPECT_EQ(Warnings("테이블을 식별 하지 못했습니다. 파츠교환을 할 수 없습니다."), 1);
  // Without callbacks an item of socks or underwear cannot be changed.
  VModelMerging_cl blind(m, nullptr, nullptr);
  CItem socks(10, 5);
  EXPECT_FALSE(blind.EquipChange(&socks, 255));
  EXPECT_EQ(Warnings("테이블을 식별 하지 못했습니다. 파츠교환을 할 수 없습니다."), 2);
  // No item: the slot named by the type is cleared; types beyond the slots are refused.
  EXPECT_TRUE(merge.EquipChange(nullptr, 10));
  QV_SKIP_IF_GONE(EquipTaken(m, held));
  EXPECT_FALSE(m->GetEquip().IsEquip(10));
  EXPECT_FALSE(merge.EquipChange(nullptr, 18));
  EXPECT_FALSE(merge.EquipChange(nullptr, 255));
  CItem odd(20, 5);
  EXPECT_FALSE(merge.EquipChange(&odd, 255));
  EXPECT_FALSE(merge.QuickCharItemReplacement(1, 18, "Hair", nullptr));
  EXPECT_TRUE(merge.QuickCharItemReplacement(1, 12, "Hair", nullptr));
  QV_SKIP_IF_GONE(EquipTaken(m, held));
  EXPECT_NE(m->GetEquip().GetEntity(12), nullptr);
  EXPECT_FALSE(merge.QuickCharItemReplacement(2, 13, "Flat", nullptr));  // no skeleton
  EXPECT_TRUE(merge.QuickCharItemReplacement(3, 4, "Acc", nullptr));
  QV_SKIP_IF_GONE(EquipTaken(m, held));
  EXPECT_NE(vdynamic_cast<CAttachItem>(m->GetEquip().GetEntity(4)), nullptr);
}

TEST_F(PartsExchange, WeaponDescriptionsAttachTheWeaponAtTheirBone) {
  TestMover* m = Knight();
  // The host may remove the character or let go of its equipment at a call out: the test
  // ends its checks then.
  const CEquipItem* const held = m->GetEquipPtr();
  auto taken = [&] { return !held || m->IsDisposing() || m->GetEquipPtr() != held; };
  QV_SKIP_IF_GONE(taken());
  VModelMerging_cl merge(m, &TableText, &TableColor);
  merge.WeaponAttach(40);
  QV_SKIP_IF_GONE(taken());
  CItem* weapon = m->GetEquip().GetEquipItem(0);
  EXPECT_EQ(weapon->GetModelPath(), "Sword");
  auto* a = vdynamic_cast<CAttachItem>(weapon->GetEntity());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetBoneName(), "LeftWeapon_Bone01");
  merge.WeaponAttach(41);  // no description: nothing
}

TEST_F(PartsExchange, ColoursFromTheTableAndReplacedByHand) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(EquipTaken(m, m->GetEquipPtr()));
  CEquipItem& equip = m->GetEquip();
  VModelMerging_cl merge(m, &TableText, &TableColor);
  merge.ChangeHairColor(51);
  QV_SKIP_IF_GONE(EquipTaken(m, &equip));
  EXPECT_NEAR(equip.GetHairColor().x, 0.2f, 1e-6f);
  EXPECT_NEAR(equip.GetHairColor().y, 6 / 255.0f, 1e-6f);
  EXPECT_NEAR(equip.GetHairShadowColor().y, 7 / 255.0f, 1e-6f);
  EXPECT_NEAR(equip.GetHairShadowColor().w, 0.2f, 1e-6f);
  EXPECT_NEAR(equip.GetHairMaskColor().y, 8 / 255.0f, 1e-6f);
  merge.ChangeBodyColor(0);
  QV_SKIP_IF_GONE(EquipTaken(m, &equip));
  EXPECT_NEAR(equip.GetBodyColor().y, 9 / 255.0f, 1e-6f);
  EXPECT_NEAR(equip.GetBoneColor().y, 10 / 255.0f, 1e-6f);
  merge.QuickCharColorReplacement(1, 0, VColorRef(255, 0, 51, 255));  // bytes r, g, b, a: x from b, z from r
  QV_SKIP_IF_GONE(EquipTaken(m, &equip));
  EXPECT_NEAR(equip.GetHairColor().x, 0.2f, 1e-6f);
  EXPECT_NEAR(equip.GetHairColor().z, 1.0f, 1e-6f);
  merge.QuickCharColorReplacement(3, 1, VColorRef(0, 0, 255, 51));
  QV_SKIP_IF_GONE(EquipTaken(m, &equip));
  EXPECT_NEAR(equip.GetBodyShadowColor().x, 1.0f, 1e-6f);
  EXPECT_NEAR(equip.GetBodyShadowColor().w, 0.2f, 1e-6f);
  VModelMerging_cl blind(m, nullptr, nullptr);
  blind.ChangeHairColor(1);  // no callback: nothing
  QV_SKIP_IF_GONE(EquipTaken(m, &equip));
  EXPECT_NEAR(equip.GetHairColor().x, 0.2f, 1e-6f);
}

TEST_F(PartsExchange, AlphaModelTakesEachSurfacesStoredTransparency) {
  TestMover* m = Knight();
  VModelMerging_cl merge(m, &TableText, &TableColor);
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Test\\Alpha.model");
  mesh->AddSurface("Body");
  mesh->AddSurface("Hair");
  mesh->GetSurface(0)->SetStoredTransparency(3);
  mesh->GetSurface(1)->SetStoredTransparency(255);
  mesh->GetSurface(1)->SetTransparency(7);
  merge._InitAlphaModel(*mesh);
  EXPECT_EQ(mesh->GetSurface(0)->GetTransparency(), 3);
  EXPECT_EQ(mesh->GetSurface(1)->GetTransparency(), 255);
  VSmartPtr<VisSurface_cl> copy = mesh->GetSurface(1)->Clone();
  EXPECT_EQ(copy->GetTransparency(), 255);
  EXPECT_EQ(copy->GetStoredTransparency(), 255);
}

TEST_F(PartsExchange, TextureSwapsTakeNormalisedNamesFromTheCallerAndTheTables) {
  TestMover* m = Knight();
  QV_SKIP_IF_GONE(EquipTaken(m, m->GetEquipPtr()));
  VModelMerging_cl merge(m, &TableText, &TableColor);
  CEquipItem& equip = m->GetEquip();
  const auto gone = [&] { return EquipTaken(m, &equip); };
  const std::pair<const char*, const char*> eyes[] = {{"0", ""}, {nullptr, ""}, {"Textures\\Eye02", "Textures\\Eye02.dds"},
                                                      {"Textures\\Eye02.dds", "Textures\\Eye02.dds"}};
  for (const auto& e : eyes) {
    merge.ChangeEyeTexture(e.first);
    QV_SKIP_IF_GONE(gone());
    EXPECT_EQ(equip.GetEyeTextureName(), e.second) << (e.first ? e.first : "null");
  }
  merge.ChangeFaceDeco("Textures\\Deco01");
  QV_SKIP_IF_GONE(gone());
  EXPECT_EQ(equip.GetFaceDecoTextureName(), "Textures\\Deco01.dds");
  EXPECT_NE(equip.GetFaceDecoTexture(), nullptr);

  // Socks and underwear items name their textures in the model column.
  g_Table[{60, 14}] = "Textures\\Sock01";
  g_Table[{61, 14}] = "Textures\\Under02";
  CItem socks(10, 60), underwear(7, 61);
  equip.ChangeSocks("x", hkvVec4(1, 2, 3, 4), hkvVec4(1, 1, 1, 1));
  QV_SKIP_IF_GONE(gone());
  EXPECT_TRUE(merge.EquipChange(&socks, 255));
  QV_SKIP_IF_GONE(gone());
  EXPECT_TRUE(equip.IsEquip(10));
  EXPECT_EQ(equip.GetSocksTextureName(), "Textures\\Sock01.dds");
  EXPECT_TRUE(equip.GetSocksShadowColor() == hkvVec4(0, 0, 0, 1));
  EXPECT_TRUE(merge.EquipChange(&underwear, 255));
  QV_SKIP_IF_GONE(gone());
  EXPECT_EQ(equip.GetLowerUnderwearTextureName(), "Textures\\Under02.dds");
  EXPECT_NE(equip.GetLowerUnderwearTexture(), nullptr);

  // A colour for the socks keeps its 0 to 255 range and the socks texture.
  merge.QuickCharColorReplacement(5, 0, VColorRef(10, 20, 30, 40));
  QV_SKIP_IF_GONE(gone());
  EXPECT_TRUE(equip.GetSocksShadowColor() == hkvVec4(30, 20, 10, 40));
  EXPECT_EQ(equip.GetSocksTextureName(), "Textures\\Sock01.dds");

  // Taken off: the empty socks with the plain shadow, the underwear back to the
  // costume's own (none here), the slots cleared.
  EXPECT_TRUE(merge.EquipChange(nullptr, 10));
  QV_SKIP_IF_GONE(gone());
  EXPECT_EQ(equip.GetSocksTextureName(), "");
  EXPECT_EQ(equip.GetSocksTexture(), nullptr);
  EXPECT_TRUE(equip.GetSocksShadowColor() == hkvVec4(0, 0, 0, 1));
  EXPECT_FALSE(equip.IsEquip(10));
  EXPECT_TRUE(merge.EquipChange(nullptr, 7));
  QV_SKIP_IF_GONE(gone());
  EXPECT_EQ(equip.GetLowerUnderwearTextureName(), "");
  EXPECT_FALSE(equip.IsEquip(7));
}

TEST_F(PartsExchange, APartsModelNameMustBeLongerThanOneCharacterNotOneByte) {
  TestMover* m = Knight();
  const CEquipItem* const held = m->GetEquipPtr();
  QV_SKIP_IF_GONE(EquipTaken(m, held));
  VModelMerging_cl merge(m, &TableText, &TableColor);
  CItem* hair = m->GetEquip().GetBaseEquipItem(1);
  struct Case {
    const char* model;
    bool taken;
  } cases[] = {{"머", false}, {"H", false}, {"", false}, {"\xC3", false}, {"머리", true}, {"Hair", true}};
  uint32_t row = 50;
  for (const Case& c : cases) {
    g_Table[{(int)row, 1}] = c.model;
    hair->SetID(7);
    merge.ChangePartsItem(row, 1, 12);
    QV_SKIP_IF_GONE(EquipTaken(m, held));
    EXPECT_EQ(hair->GetID(), c.taken ? row : 7u) << c.model;
    if (c.taken) { EXPECT_STREQ(hair->GetModelPath(), c.model); }
    ++row;
  }
  // The sub model is counted the same way.
  g_Table[{60, 1}] = "Hair";
  g_Table[{60, 2}] = "귀";
  merge.ChangePartsItem(60, 1, 12);
  QV_SKIP_IF_GONE(EquipTaken(m, held));
  EXPECT_EQ(hair->GetID(), 60u);
  EXPECT_TRUE(hair->GetSubItem() == nullptr || hair->GetSubItem()->GetModelPath().IsEmpty());
}

// The merging object holds its character by weak reference: once the character is gone
// it answers no character and every operation does nothing.
TEST_F(PartsExchange, ACharacterGoneWhileTheMergingObjectLives) {
  TestMover* m = Knight();
  VModelMerging_cl merge(m, &TableText, &TableColor);
  EXPECT_EQ(merge.GetCharacter(), m);
  merge.LoadDefaultItems(1, 3);
  m->Remove();
  Frames(1, 0.05f);
  EXPECT_EQ(merge.GetCharacter(), nullptr);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  CItem weapon(0, 30);
  merge.LoadDefaultItems(1, 3);
  merge.InitDefaultParts(1, -1);
  EXPECT_FALSE(merge.EquipChange(&weapon, 255));
  merge.LoadItem(&weapon, nullptr);
  merge.WeaponAttach(40);
  merge.WeaponDisplay();
  EXPECT_FALSE(merge.QuickCharItemReplacement(1, 12, "Hair", nullptr));
  merge.QuickCharPartsReplacement(1, "Hair", "Hair");
  merge.ChangeDefaultHair(12, nullptr);
  merge.LoadDefaultMonster(12, 12, 12);
  merge.ChangeHairColor(1);
  merge.QuickCharColorReplacement(5, 0, VColorRef(1, 2, 3, 4));
  merge.ChangeEyeTexture("Eye01");
  EXPECT_TRUE(weapon.GetModelPath().IsEmpty());
  EXPECT_EQ(weapon.GetEntity(), nullptr);
  Frames(1, 0.05f);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

// A table callback or a hub member 27 handler may free the character's equipment, give it
// a new one or remove the character: the operation stops there, gives the new equipment
// nothing and the character removed nothing new, and leaves nothing behind.
TEST_F(PartsExchange, ACallOutMayTakeTheEquipmentOrTheCharacterAway) {
  enum Act { FREE, RENEW, REMOVE };
  enum Where { WEAPON_TEXT, DEFAULT_LIST, HAIR_COLOUR, NOTICE_ON_REPLACE, NOTICE_ON_PART };
  struct OnItemDestroyed : IVisCallbackHandler_cl {
    std::function<void()> m_Act;
    OnItemDestroyed() { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.RegisterCallback(this); }
    ~OnItemDestroyed() override { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.DeregisterCallback(this); }
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      if (const std::function<void()> act = std::move(m_Act)) act();
    }
  };
  for (const Where where : {WEAPON_TEXT, DEFAULT_LIST, HAIR_COLOUR, NOTICE_ON_REPLACE, NOTICE_ON_PART})
    for (const Act act : {FREE, RENEW, REMOVE}) {
      const std::string name = std::to_string((int)where) + "/" + std::to_string((int)act);
      VTestHandle<TestMover> m = Knight();
      QV_SKIP_IF_TAKEN(m);
      VModelMerging_cl merge(m, &TableText, &TableColor);
      CEquipItem* old = m->GetEquipPtr();
      QV_SKIP_IF_GONE(EquipTaken(m, old));
      // An equipped weapon and hair whose replacement is announced.
      CItem sword(0, 30);
      ASSERT_TRUE(merge.EquipChange(&sword, 255));
      ASSERT_TRUE(merge.QuickCharItemReplacement(1, 12, "Hair", nullptr));
      QV_SKIP_IF_GONE(EquipTaken(m, old));
      ASSERT_NE(old->GetEntity(0), nullptr);
      old->GetEquipItem(0)->SetAssignToInterActionMng(1);
      old->GetEquipItem(12)->SetAssignToInterActionMng(1);
      const hkvVec3 hairColour = old->GetHairColor();
      auto doIt = [&, m] {
        if (act == FREE) m->FreeEquipItem();
        else if (act == RENEW) m->InitFunction();
        else m->Remove();
      };
      OnItemDestroyed notice;
      if (where == WEAPON_TEXT) g_ActAt = {30, 14};
      else if (where == DEFAULT_LIST) g_ActAt = {1, 0};
      else if (where == HAIR_COLOUR) g_ActAt = {51, 7};
      if (where == NOTICE_ON_REPLACE || where == NOTICE_ON_PART) notice.m_Act = doIt;
      else g_Act = doIt;
      CItem other(0, 30);
      switch (where) {
        case WEAPON_TEXT: merge.LoadItem(old->GetEquipItem(0), nullptr); break;
        case DEFAULT_LIST: merge.InitDefaultParts(1, 12); break;
        case HAIR_COLOUR: merge.ChangeHairColor(51); break;
        case NOTICE_ON_REPLACE: EXPECT_FALSE(merge.EquipChange(&other, 255)) << name; break;
        case NOTICE_ON_PART: EXPECT_FALSE(merge.QuickCharItemReplacement(2, 12, "Hair", "Hair")) << name; break;
      }
      EXPECT_FALSE(g_Act || notice.m_Act) << name;  // the call out came
      g_Act = nullptr;
      notice.m_Act = nullptr;
      if (act == FREE) { EXPECT_FALSE(m->HasEquip()) << name; }
      if (act == RENEW) {
        ASSERT_TRUE(m->HasEquip()) << name;
        CEquipItem& now = m->GetEquip();
        for (unsigned char slot = 0; slot < CEquipItem::SLOT_COUNT; ++slot) EXPECT_EQ(now.GetEntity(slot), nullptr) << name;
        for (unsigned char n = 1; n < CEquipItem::BASE_PART_COUNT; ++n) EXPECT_EQ(now.GetBaseEquipItem(n)->GetEntity(), nullptr) << name;
        EXPECT_EQ(now.GetHairColor(), hairColour) << name;
      }
      if (act == REMOVE) {
        EXPECT_TRUE(m->IsDisposing()) << name;
        // The character removed took nothing new; its equipment is as the call out left it.
        QV_SKIP_IF_GONE(!m->HasEquip());
        if (where == HAIR_COLOUR) { EXPECT_EQ(m->GetEquip().GetHairColor(), hairColour) << name; }
        if (where == NOTICE_ON_PART) { EXPECT_EQ(m->GetEquip().GetEntity(12), nullptr) << name; }
      }
      Frames(1, 0.05f);
      if (act != REMOVE) QV_SKIP_IF_TAKEN(m);
      if (act == REMOVE) {
        EXPECT_EQ(merge.GetCharacter(), nullptr) << name;
        EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << name;
      } else {
        EXPECT_EQ(merge.GetCharacter(), m) << name;
        EXPECT_EQ(Vision::Game.GetEntityCount(), 1) << name;  // the character alone
        m->Remove();
        Frames(1, 0.05f);
      }
    }
}
