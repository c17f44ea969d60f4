// Weapon trajectories on items: an item finds the trajectory of its weapon or of its
// sub weapon, and a blade attached to a character's hand leaves a ribbon sampled at
// the character's animation time.
#include <functional>
#include <utility>
#include <vector>

#include "Characters/CAttachItem.h"
#include "Characters/CItem.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "MoverTestSupport.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Support/DebugLogLevel.h"

namespace {
struct ItemTrajectories : MoverFixture {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    MoverFixture::SetUp();
    m_LogLevel.Set(1);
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
  const VSmartPtr<WeaponTrajectoryComponent> right = new WeaponTrajectoryComponent();  // held while the test uses it
  const VSmartPtr<WeaponTrajectoryComponent> left = new WeaponTrajectoryComponent();  // held while the test uses it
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
  VTestHandle<TestMover> m = Knight();
  VTestHandle<CAttachItem> blade = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), "Item\\Weapon\\SwingBlade.model", nullptr));
  ASSERT_NE(blade, nullptr);
  ASSERT_EQ(blade->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1);
  VTestHandle<WeaponTrajectoryComponent> ribbon = new WeaponTrajectoryComponent();
  ASSERT_TRUE(blade->AddComponent(ribbon));
  ASSERT_TRUE(ribbon->IsUsable());
  ribbon->SetActivate(1);
  int lastSplit = 0;
  for (int frame = 1; frame <= 6; ++frame) {
    m->SetOrientation(30.0f * (float)frame, 0, 0);  // the swing
    Frames(1, 1.0f / 30.0f);
    QV_SKIP_IF_TAKEN(m, blade, ribbon);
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

namespace {
// A host character whose animation time runs code of the host once it is armed: the
// trajectory manager asks it for every blade the character carries.
class TimedMover : public TestMover {
 public:
  float GetCurrentAnimationTime() override {
    if (auto once = std::move(m_OnTime)) {
      m_OnTime = nullptr;
      once();
    }
    return CMover::GetCurrentAnimationTime();
  }
  std::function<void()> m_OnTime;
  V_DECLARE_DYNCREATE(TimedMover)
};

// Arms the character's hook just before the trajectory manager's turn of the late update.
struct ArmBeforeTheManager : IVisCallbackHandler_cl {
  ArmBeforeTheManager() { Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this); }
  ~ArmBeforeTheManager() override { Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this); }
  int64_t GetCallbackSortingKey(VCallback*) override { return -1; }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    if (m_Arm) std::exchange(m_Arm, nullptr)();
  }
  std::function<void()> m_Arm;
};
}  // namespace
V_IMPLEMENT_DYNCREATE(TimedMover, TestMover, &Vision::GetEngineModule())

// The host's code runs inside the manager's walk (while the first blade asks for the
// time) and takes blades' trajectories off, removes a blade, adds a trajectory or takes
// the manager off: the walk updates the trajectories still listed at their turn, one
// added meanwhile starts with the next frame, and nothing freed is touched.
TEST_F(ItemTrajectories, TheManagersWalkSurvivesTheHostsCode) {
  struct Case {
    const char* name;
    // What the host does, given the blades (the fourth carries no trajectory yet).
    std::function<void(std::vector<VTestHandle<CAttachItem>>&, std::vector<VSmartPtr<WeaponTrajectoryComponent>>&)> action;
    std::vector<bool> updated;  // the three trajectories in this frame
    int listed;                 // after the frame
  };
  typedef std::vector<VTestHandle<CAttachItem>> Blades;
  typedef std::vector<VSmartPtr<WeaponTrajectoryComponent>> Ribbons;
  const std::vector<Case> cases = {
      {"nothing", [](Blades&, Ribbons&) {}, {true, true, true}, 3},
      {"takes its own off: it does nothing more", [](Blades& b, Ribbons& r) { b[0]->RemoveComponent(r[0]); }, {false, true, true}, 2},
      {"takes a later one off", [](Blades& b, Ribbons& r) { b[2]->RemoveComponent(r[2]); }, {true, true, false}, 2},
      {"takes a later one off and frees it",
       [](Blades& b, Ribbons& r) {
         WeaponTrajectoryComponent* c = r[1];
         r[1] = nullptr;
         b[1]->RemoveComponent(c);
       },
       {true, false, true}, 2},
      {"removes a later blade: it goes at the end of the frame",
       [](Blades& b, Ribbons&) {
         b[2]->Remove();
         b[2] = nullptr;
       },
       {true, true, true}, 2},
      {"adds one: it starts with the next frame", [](Blades& b, Ribbons&) { b[3]->AddComponent(IVObjectComponentPtr(new WeaponTrajectoryComponent())); },
       {true, true, true}, 4},
      {"takes the manager off", [](Blades&, Ribbons&) { WeaponTrajectory_ComponentManager::GlobalManager().DeregisterCallbacks(); },
       {true, false, false}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WeaponTrajectory_ComponentManager::GlobalManager().RegisterCallbacks();
    VTestHandle<TimedMover> m = static_cast<TimedMover*>(Vision::Game.CreateEntity("TimedMover", hkvVec3(), nullptr, "ObjectType=1"));
    ASSERT_NE(m, nullptr);
    m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
    m->SetMeshData("Knight", nullptr, 0);
    m->ChangeSequence("B_Stand", 1);
    Blades blades;
    Ribbons ribbons;
    for (int i = 0; i < 4; ++i) {
      auto* blade = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), "Item\\Weapon\\SwingBlade.model", nullptr));
      ASSERT_NE(blade, nullptr);
      ASSERT_EQ(blade->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1);
      blades.push_back(blade);
      if (i == 3) continue;
      ribbons.push_back(new WeaponTrajectoryComponent());
      ASSERT_TRUE(blade->AddComponent(ribbons.back()));
      ribbons.back()->SetActivate(1);
    }
    Frames(1, 1.0f / 30.0f);
    QV_SKIP_IF_TAKEN(m);
    for (const VTestHandle<CAttachItem>& b : blades) QV_SKIP_IF_TAKEN(b);
    std::vector<float> before;
    for (auto& r : ribbons) before.push_back(r->GetLastSampleTime());
    ArmBeforeTheManager arm;
    arm.m_Arm = [&] {
      // The host may have taken the character with a level change as the frame began.
      if (TimedMover* timed = m.Get()) timed->m_OnTime = [&] { k.action(blades, ribbons); };
    };
    Frames(1, 1.0f / 30.0f);
    QV_SKIP_IF_TAKEN(m);
    for (const VTestHandle<CAttachItem>& b : blades) QV_SKIP_IF_TAKEN(b);
    const float now = m->GetCurrentAnimationTime();
    ASSERT_NE(now, before[0]);
    for (size_t i = 0; i < ribbons.size(); ++i)
      if (ribbons[i]) { EXPECT_FLOAT_EQ(ribbons[i]->GetLastSampleTime(), k.updated[i] ? now : before[i]) << i; }
    EXPECT_EQ(WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(), k.listed);
    m->Remove();
    for (const VTestHandle<CAttachItem>& b : blades)
      if (b) b->Remove();
    ribbons.clear();
    Frames(1, 1.0f / 30.0f);
    EXPECT_EQ(WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(), 0);
  }
}
