// Weapon trajectories on items: an item finds the trajectory of its weapon or of its
// sub weapon, and a blade attached to a character's hand leaves a ribbon sampled at
// the character's animation time.
#include "Characters/CAttachItem.h"
#include "Characters/CItem.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "MoverTestSupport.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"

namespace {
struct ItemTrajectories : MoverFixture {
  void SetUp() override {
    MoverFixture::SetUp();
    CDebugLog::GetInstance()->SetNormalLogLv(1);
    WeaponTrajectory_ComponentManager::GlobalManager().RegisterCallbacks();
  }
  void TearDown() override {
    WeaponTrajectory_ComponentManager::GlobalManager().DeregisterCallbacks();
    MoverFixture::TearDown();
  }
};
}  // namespace

TEST_F(ItemTrajectories, TheItemFindsItsWeaponsTrajectory) {
  TestMover* m = Knight();
  CItem twin(0, 3);
  twin.SetModelPath("Sword");
  ASSERT_EQ(twin.WeaponAttach(m, nullptr, "Sword", true, false, nullptr), 1);
  EXPECT_EQ(twin.GetWeaponTrajectoryComponent(false), nullptr);
  EXPECT_EQ(twin.GetWeaponTrajectoryComponent(true), nullptr);
  auto* right = new WeaponTrajectoryComponent();
  auto* left = new WeaponTrajectoryComponent();
  ASSERT_TRUE(twin.GetEntity()->AddComponent(right));
  ASSERT_TRUE(twin.GetSecondEntity()->AddComponent(left));
  EXPECT_EQ(twin.GetWeaponTrajectoryComponent(false), right);
  EXPECT_EQ(twin.GetWeaponTrajectoryComponent(true), left);
  CItem single(0, 4);
  single.SetModelPath("Sword");
  ASSERT_EQ(single.WeaponAttach(m, nullptr, "Sword", false, false, nullptr), 1);
  EXPECT_EQ(single.GetWeaponTrajectoryComponent(true), nullptr);  // no sub item
  CItem none;
  EXPECT_EQ(none.GetWeaponTrajectoryComponent(false), nullptr);  // no entity
  EXPECT_EQ(none.GetWeaponTrajectoryComponent(true), nullptr);
}

TEST_F(ItemTrajectories, ABladeAtTheHandSamplesAtTheCharactersAnimationTime) {
  TestMover* m = Knight();
  auto* blade = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), "Item\\Weapon\\SwingBlade.model", nullptr));
  ASSERT_NE(blade, nullptr);
  ASSERT_EQ(blade->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1);
  auto* ribbon = new WeaponTrajectoryComponent();
  ASSERT_TRUE(blade->AddComponent(ribbon));
  ASSERT_TRUE(ribbon->IsUsable());
  ribbon->SetActivate(1);
  int lastSplit = 0;
  for (int frame = 1; frame <= 6; ++frame) {
    m->SetOrientation(30.0f * (float)frame, 0, 0);  // the swing
    Frames(1, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(ribbon->GetLastSampleTime(), blade->GetAnimSequenceTime());
    EXPECT_GE(ribbon->GetSplitCount(), lastSplit);
    lastSplit = ribbon->GetSplitCount();
  }
  EXPECT_GT(blade->GetAnimSequenceTime(), 0.0f);
  EXPECT_GT(ribbon->GetSplitCount(), 5);
  EXPECT_GT(ribbon->GetMeshBuffer()->GetPrimitiveCount(), 0);
  EXPECT_EQ(ribbon->GetMeshBuffer()->GetPrimitiveCount(), 2 * (ribbon->GetSplitCount() - 1));
  // The character goes: the blade's ribbon goes with the blade.
  blade->Remove();
  Frames(1, 1.0f / 30.0f);
  EXPECT_EQ(WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(), 0);
}
