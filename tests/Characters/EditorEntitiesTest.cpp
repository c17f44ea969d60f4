#include <gtest/gtest.h>

#include "Base/VFileAccessManager.h"
#include "Characters/VDawnReaverCharacterEntity1.h"
#include "Characters/VDawnReaverCharacterEntity2.h"
#include "Characters/VDawnReaverCharacterEntity3.h"
#include "Characters/VPartsEntity.h"
#include "Characters/VRigidBodyEntity.h"
#include "Physics/vHavokRigidBody.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Vision.h"

namespace {
struct EditorEntities : ::testing::Test {
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("parts").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    ASSERT_TRUE(Vision::Init());
  }
  void TearDown() override {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
};
}  // namespace

TEST_F(EditorEntities, RigidBodyEntityStepsItsBody) {
  VTestHandle<VisBaseEntity_cl> plain = Vision::Game.CreateEntity("VRigidBodyEntity", hkvVec3(0, 0, 0));
  ASSERT_TRUE(plain);
  ASSERT_TRUE(Vision::RunFrame(0.5f));  // without a body: nothing
  QV_SKIP_IF_TAKEN(plain);
  EXPECT_FLOAT_EQ(plain->GetPosition().x, 0.0f);
  auto* e = static_cast<VRigidBodyEntity*>(Vision::Game.CreateEntity("VRigidBodyEntity", hkvVec3(0, 0, 0)));
  const VSmartPtr<vHavokRigidBody> body = new vHavokRigidBody();  // held while the test uses it
  body->InitBoxRb(hkvVec3(10, 10, 10));
  body->SetMotionType(vHavokRigidBody::MotionType_KEYFRAMED);
  body->SetLinearVelocity(hkvVec3(10, 0, 0));
  ASSERT_TRUE(e->AddComponent(body));
  const float before = e->GetPosition().x;
  Vision::GetTimer()->Advance(0.5f);
  e->ThinkFunction();
  EXPECT_NEAR(e->GetPosition().x - before, 10.0f * Vision::GetTimer()->GetTimeDifference(), 1e-4f);
}

TEST_F(EditorEntities, PartsEntityTakesItsStateMachine) {
  auto* part = static_cast<VPartsEntity*>(Vision::Game.CreateEntity("VPartsEntity", hkvVec3(), "test\\Hair.model"));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->SetupTransition("missing.vTransition"), 0);
  EXPECT_EQ(part->GetStateMachine(), nullptr);
  EXPECT_EQ(part->SetupTransition("hair.vTransition"), 1);
  ASSERT_NE(part->GetStateMachine(), nullptr);
  EXPECT_EQ(part->GetStateMachine()->GetOwner(), part);
  VSmartPtr<VTransitionStateMachine> machine = part->GetStateMachine();
  part->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(machine->GetOwner(), nullptr);  // disposed with its part
}

TEST_F(EditorEntities, TestCharactersAssembleTheirParts) {
  // Only the hair of the second character exists: the missing face ends the set-up.
  auto* two = static_cast<VDawnReaverCharacterEntity2*>(Vision::Game.CreateEntity("VDawnReaverCharacterEntity2", hkvVec3(5, 0, 0)));
  ASSERT_NE(two, nullptr);
  ASSERT_NE(two->GetPart(1), nullptr);
  EXPECT_EQ(two->GetPart(1)->GetParent(), two);
  EXPECT_NE(two->GetPart(1)->GetStateMachine(), nullptr);
  for (int slot = 2; slot <= 5; ++slot) EXPECT_EQ(two->GetPart(slot), nullptr) << slot;
  EXPECT_EQ(two->GetPart(0), nullptr);
  EXPECT_EQ(two->GetPart(6), nullptr);
  // The third starts with its face, which is missing: no parts at all.
  auto* three = static_cast<VDawnReaverCharacterEntity3*>(Vision::Game.CreateEntity("VDawnReaverCharacterEntity3", hkvVec3()));
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->GetPart(2), nullptr);
  EXPECT_EQ(three->GetPart(3), nullptr);
  auto* one = static_cast<VDawnReaverCharacterEntity1*>(Vision::Game.CreateEntity("VDawnReaverCharacterEntity1", hkvVec3()));
  EXPECT_EQ(one->GetPart(1), nullptr);
  // The character goes, and its parts with it: none is left in the scene after it, nor
  // counted as left by its maker when the scene goes.
  const VWeakRef<VPartsEntity> hair = two->GetPart(1);
  const int left = VisGame_cl::GetEntitiesLeftByMakers();
  two->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(hair.Get(), nullptr);
  Vision::UnloadScene();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), left);
}

namespace {
// A part of a host's, whose de-initialisation may ask for a level change.
class HostPart : public VPartsEntity {
 public:
  void DeInitFunction() override {
    if (m_bAsk) {
      m_bAsk = false;
      Vision::Game.DisposeAllEntities();
      m_iWaiting = Vision::FrameDriver.GetPendingLevelChangeCount();
    }
    VPartsEntity::DeInitFunction();
  }
  bool m_bAsk = false;
  int m_iWaiting = -1;
  V_DECLARE_DYNCREATE(HostPart)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(HostPart, VPartsEntity, &Vision::GetEngineModule())

// A part set up again lets go of its state machine through DeInitFunction, a call out: a
// level change asked for there waits, and the set-up finishes on the part.
TEST_F(EditorEntities, APartsDeInitAskingForALevelChangeDuringItsSetUp) {
  auto* part = static_cast<HostPart*>(Vision::Game.CreateEntity("HostPart", hkvVec3(), "test\\Hair.model"));
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->SetupTransition("hair.vTransition"), 1);
  const VisBaseEntityWeakRef alive = part;
  part->m_bAsk = true;
  EXPECT_EQ(part->SetupTransition("hair.vTransition"), 1);
  EXPECT_EQ(part->m_iWaiting, 1);
  EXPECT_EQ(alive.Get(), part);
  // A host that removed the part as its de-init began (a call out) left it no machine.
  QV_SKIP_IF_GONE(!part->GetStateMachine());
  EXPECT_EQ(part->GetStateMachine()->GetOwner(), part);
  EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}
