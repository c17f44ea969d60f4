// The bone-attached node entity: it follows a bone of any skeletal entity with a
// fixed offset every frame, warns about a bone index its target lost and lets go of
// a target that is disposed.
#include "Base/VisVariableList_cl.h"
#include "Base/VModule.h"
#include "Characters/AttachNodeEntity_cl.h"
#include "Vision/IVObjectComponent.h"
#include "MoverTestSupport.h"
#include "Support/MoveHook.h"

// Drives a node through attaching, following, losing its bone, detaching and being let go of in
// the middle of its own placement. In the tests that follow a target, the node is attached to a
// bone by name, the target is moved or given another mesh, and frames are run before the node's
// transform is read again, because the following happens per frame. The result is compared with
// what Expected works out from the bone, or with the transform held before.
extern VModule g_DawnReaverGameModule;

namespace {
struct NodeEntity : MoverFixture {
  // A null result is recorded as a failure but still returned, since EXPECT does not end the test.
  AttachNodeEntity_cl* Node() {
    auto* n = static_cast<AttachNodeEntity_cl*>(Vision::Game.CreateEntity("AttachNodeEntity_cl", hkvVec3(), nullptr, nullptr));
    EXPECT_NE(n, nullptr);
    return n;
  }
  // Works out the node's transform independently from the bone's current one: the offset is turned
  // by the bone's rotation, then added to its position. For an unturned bone at (100, 50, 0) and
  // an offset of (10, 0, 5) that gives (110, 50, 5). A failed ASSERT leaves only this helper, with
  // pos and rot not filled in.
  static void Expected(VisBaseEntity_cl* target, int bone, const hkvQuat& r, const hkvVec3& t, hkvVec3& pos, hkvMat3& rot) {
    hkvVec3 p;
    hkvQuat q;
    ASSERT_TRUE(target->GetBoneCurrentWorldSpaceTransformation(bone, p, q));
    pos = p + q.transform(t);
    // Quaternion products do not commute, so this order is part of what is checked.
    rot = (r * q).getAsMat3();
  }
};
}  // namespace

TEST_F(NodeEntity, FollowsTheBoneWithItsOffsetEveryFrame) {
  VTestHandle<TestMover> target = Hero();
  ASSERT_TRUE(target);
  target->SetPosition(hkvVec3(100, 50, 0));
  target->SetOrientation(90, 0, 0);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(target);
  VTestHandle<AttachNodeEntity_cl> node = Node();
  ASSERT_TRUE(node);
  hkvQuat r;
  r.setFromAxisAndAngle(hkvVec3(1, 0, 0), 30.0f);
  const hkvVec3 t(10, 0, 5);
  ASSERT_EQ(node->Attach(target, "Bip01 Head", r, t), 1);
  EXPECT_EQ(node->GetBoneIndex(), 3);
  EXPECT_TRUE(node->GetCastShadows());
  hkvVec3 pos;
  hkvMat3 rot;
  Expected(target, 3, r, t, pos, rot);
  EXPECT_TRUE(node->GetPosition().isEqual(pos, 1e-3f));  // placed by Attach already
  EXPECT_TRUE(node->GetRotationMatrix().isEqual(rot, 1e-4f));
  // Only the target is moved, so the node's new position can come from nothing but the frame.
  target->SetPosition(hkvVec3(-300, 20, 10));
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(target, node);
  Expected(target, 3, r, t, pos, rot);
  EXPECT_TRUE(node->GetPosition().isEqual(pos, 1e-3f));
}

TEST_F(NodeEntity, RefusesMissingTargetsAndAcceptsAnUnknownBoneThatNeverMoves) {
  VTestHandle<TestMover> target = Hero();
  VTestHandle<AttachNodeEntity_cl> node = Node();
  const hkvQuat r;
  const hkvVec3 t;
  EXPECT_EQ(node->Attach(nullptr, "Bip01", r, t), 0);
  EXPECT_EQ(node->Attach(target, nullptr, r, t), 0);
  auto* flat = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Flat.model", nullptr);  // no skeleton
  EXPECT_EQ(node->Attach(flat, "Bip01", r, t), 0);
  auto* bare = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), nullptr, nullptr);  // no model
  EXPECT_EQ(node->Attach(bare, "Bip01", r, t), 0);
  EXPECT_FALSE(node->IsAttached());

  // A place away from the origin, so that any placement by Attach or by a frame would show.
  node->SetPosition(hkvVec3(7, 8, 9));
  // Attach succeeds although no bone has this name; the index stays -1.
  ASSERT_EQ(node->Attach(target, "Bip01 Tail", r, t), 1);
  EXPECT_EQ(node->GetBoneIndex(), -1);
  target->SetPosition(hkvVec3(500, 0, 0));
  Frames(2, 0.1f);
  QV_SKIP_IF_TAKEN(node);
  EXPECT_TRUE(node->GetPosition().isEqual(hkvVec3(7, 8, 9), 1e-5f));
}

TEST_F(NodeEntity, ATargetThatLostTheBoneWarnsEveryFrameAndKeepsTheLastTransform) {
  VTestHandle<TestMover> target = Hero();
  VTestHandle<AttachNodeEntity_cl> node = Node();
  ASSERT_EQ(node->Attach(target, "Bip01 Head", hkvQuat(), hkvVec3()), 1);
  const hkvVec3 last = node->GetPosition();
  // Leaves only the warnings of the three frames below to be counted.
  ClearLog();
  // The node still holds the head's index, 3, while the new model has only index 0.
  target->SetMesh("Boxy.model");  // one bone
  target->SetPosition(hkvVec3(0, 400, 0));
  Frames(3, 0.1f);
  QV_SKIP_IF_TAKEN(target, node);
  int warnings = 0;
  for (const std::string& w : Vision::Error.GetWarnings())
    if (w.find("has 1 BoneCount. but attached bone index is to large!!") != std::string::npos) {
      ++warnings;
      EXPECT_EQ(w.rfind("model Boxy.model", 0), 0u) << w;
    }
  EXPECT_EQ(warnings, 3);
  EXPECT_TRUE(node->GetPosition().isEqual(last, 1e-5f));
}

TEST_F(NodeEntity, DetachTwiceIsHarmlessAndADisposedTargetIsLetGo) {
  VTestHandle<TestMover> target = Hero();
  VTestHandle<AttachNodeEntity_cl> node = Node();
  ASSERT_EQ(node->Attach(target, "Bip01 Head", hkvQuat(), hkvVec3()), 1);
  const hkvVec3 last = node->GetPosition();
  node->Detach();
  node->Detach();
  target->SetPosition(hkvVec3(0, 400, 0));
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(target, node);
  EXPECT_TRUE(node->GetPosition().isEqual(last, 1e-5f));

  ASSERT_EQ(node->Attach(target, "Bip01 Head", hkvQuat(), hkvVec3()), 1);
  // The node is still attached here, so it has to drop its pointer itself.
  target->Remove();
  Frames(2, 0.1f);
  QV_SKIP_IF_TAKEN(node);
  EXPECT_EQ(node->GetTarget(), nullptr);
  node->Remove();
  Frames(1, 0.1f);
}

TEST_F(NodeEntity, TypeRecordAndPropertyList) {
  EXPECT_EQ(AttachNodeEntity_cl::classAttachNodeEntity_cl.m_pModule, &g_DawnReaverGameModule);
  EXPECT_EQ(AttachNodeEntity_cl::classAttachNodeEntity_cl.m_pBaseClass, V_RUNTIME_CLASS(VisBaseEntity_cl));
  VisVariableList_cl* vars = AttachNodeEntity_cl::classAttachNodeEntity_cl.m_pVarList;
  ASSERT_NE(vars, nullptr);
  EXPECT_STREQ(vars->GetTitle(), "AttachNodeEntity Class");
  ASSERT_NE(V_RUNTIME_CLASS(VisBaseEntity_cl)->m_pVarList, nullptr);
  // Equal counts mean the node has a list of its own but adds no property to the base's.
  EXPECT_EQ(vars->GetCount(), V_RUNTIME_CLASS(VisBaseEntity_cl)->m_pVarList->GetCount());
}


// The node's move is heard by its components: one may detach the node (it is turned no
// more) or let go of it (it lives until its placement is over).
TEST_F(NodeEntity, WhatHearsTheNodesMoveMayDetachItOrLetGoOfIt) {
  TestMover* target = Hero();
  for (const bool letGo : {false, true}) {
    // Made with new rather than by the game, so this pointer can be the last reference the hook
    // drops.
    VSmartPtr<AttachNodeEntity_cl> node = new AttachNodeEntity_cl();
    const VisBaseEntityWeakRef alive = node.GetPtr();
    VSmartPtr<MoveHook> hook = new MoveHook();  // held until the node has it
    node->AddComponent(hook);
    AttachNodeEntity_cl* raw = node;
    // Takes node by reference to clear the test's own pointer, and detaches through raw before
    // that, while the entity is still held.
    hook->m_OnMove = [&node, raw, letGo] {
      raw->Detach();
      if (letGo) node = nullptr;  // the last reference
    };
    hkvQuat r;
    r.setFromAxisAndAngle(hkvVec3(1, 0, 0), 30.0f);
    EXPECT_EQ(node->Attach(target, "Bip01 Head", r, hkvVec3()), 1);
    if (letGo) {
      EXPECT_EQ(alive.Get(), nullptr);
    } else {
      // A full placement would be two moves, the position and then the turn.
      EXPECT_EQ(hook->m_iMoves, 1);  // moved, not turned after it
      EXPECT_FALSE(node->IsAttached());
    }
  }
}
