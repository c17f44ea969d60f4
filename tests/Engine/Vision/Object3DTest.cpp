#include "VisionTestSupport.h"

#include <functional>
#include <utility>

#include "Base/VOnExit.h"

namespace {
const float kEps = 1e-4f;
}

TEST(Object3D, OrientationRotationMatrixAndDirectionAgree) {
  VisBaseEntityPtr o = new VisBaseEntity_cl;
  struct Case {
    hkvVec3 ypr;
    hkvVec3 dir;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}},
      {{90, 0, 0}, {0, 1, 0}},
      {{180, 0, 0}, {-1, 0, 0}},
      {{0, 90, 0}, {0, 0, -1}},  // positive pitch turns the nose down
      {{45, 0, 30}, {0.70710678f, 0.70710678f, 0}},
  };
  for (const Case& c : cases) {
    o->SetOrientation(c.ypr);
    EXPECT_TRUE(o->GetDirection().isEqual(c.dir, kEps)) << c.ypr.x << " " << c.ypr.y << " " << c.ypr.z;
    hkvMat3 m = o->GetRotationMatrix();
    VisBaseEntityPtr p = new VisBaseEntity_cl;
    p->SetRotationMatrix(m);
    EXPECT_TRUE(p->GetRotationMatrix().isEqual(m, kEps));
  }
  o->SetRotationMatrix(hkvMat3());
  o->SetDirection(hkvVec3(0, -3, 0));
  EXPECT_TRUE(o->GetOrientation().isEqual(hkvVec3(-90, 0, 0), kEps));
  o->SetDirection(hkvVec3(0, 0, 0));  // no direction: unchanged
  EXPECT_TRUE(o->GetOrientation().isEqual(hkvVec3(-90, 0, 0), kEps));
  o->IncOrientation(hkvVec3(90, 0, 0));
  EXPECT_TRUE(o->GetDirection().isEqual(hkvVec3(1, 0, 0), kEps));
}

TEST(Object3D, ChildrenFollowTheirParentAndKeepTheirWorldPlacementOnAttach) {
  VisBaseEntityPtr parent = new VisBaseEntity_cl, child = new VisBaseEntity_cl, grandchild = new VisBaseEntity_cl;
  parent->SetPosition(10, 0, 0);
  child->SetPosition(11, 0, 0);
  ASSERT_TRUE(child->AttachToParent(parent));
  ASSERT_TRUE(grandchild->AttachToParent(child));
  EXPECT_EQ(child->GetPosition(), hkvVec3(11, 0, 0));
  EXPECT_TRUE(child->GetLocalPosition().isEqual(hkvVec3(1, 0, 0), kEps));
  parent->SetOrientation(90, 0, 0);
  EXPECT_TRUE(child->GetPosition().isEqual(hkvVec3(10, 1, 0), kEps));
  EXPECT_TRUE(child->GetOrientation().isEqual(hkvVec3(90, 0, 0), kEps));
  parent->IncPosition(hkvVec3(0, 0, 5));
  EXPECT_TRUE(grandchild->GetPosition().isEqual(hkvVec3(10, -10, 5), kEps));  // its offset (-11, 0, 0) turned with the child
  child->SetLocalPosition(hkvVec3(2, 0, 0));
  EXPECT_TRUE(child->GetPosition().isEqual(hkvVec3(10, 2, 5), kEps));
  // No cycles.
  EXPECT_FALSE(parent->AttachToParent(grandchild));
  EXPECT_FALSE(parent->AttachToParent(parent));
  EXPECT_EQ(parent->GetParent(), nullptr);
  EXPECT_EQ(parent->GetNumChildren(), 1);
  EXPECT_EQ(parent->GetChild(0), child.GetPtr());
  EXPECT_EQ(parent->GetChild(5), nullptr);
  // A parent that goes away leaves its children in place.
  hkvVec3 where = child->GetPosition();
  parent = nullptr;
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(child->GetPosition(), where);
  child->DetachFromParent();
  EXPECT_EQ(child->GetNumChildren(), 1);
}

// A child that hears of its parent's move may destroy or detach a later sibling, attach a
// new child, or destroy the parent: the move reaches the children still attached at their
// turn (one attached meanwhile was placed when it was attached), and nothing gone is touched.
TEST(Object3D, ChildrenChangingTheFamilyWhileTheyHearOfAMove) {
  struct Child : VisObject3D_cl {
    std::function<void()> onMoved;  // runs once
    int moves = 0;
    void OnObject3DChanged() override {
      ++moves;
      if (auto f = std::exchange(onMoved, nullptr)) f();
    }
  };
  struct Case {
    const char* name;
    // What the first child does; `sibling` may be destroyed (then set to null), `parent` too.
    std::function<void(VisObject3D_cl*& parent, Child*& sibling, Child& newcomer)> during;
    int siblingMoves;  // -1: destroyed
    bool parentGone;
  };
  const Case cases[] = {
      {"destroys a later sibling", [](VisObject3D_cl*&, Child*& sibling, Child&) { delete std::exchange(sibling, nullptr); }, -1, false},
      {"detaches a later sibling", [](VisObject3D_cl*&, Child*& sibling, Child&) { sibling->DetachFromParent(); }, 0, false},
      {"attaches a new child", [](VisObject3D_cl*& parent, Child*&, Child& newcomer) { newcomer.AttachToParent(parent); }, 1, false},
      {"destroys the parent", [](VisObject3D_cl*& parent, Child*&, Child&) { delete std::exchange(parent, nullptr); }, 0, true},
  };
  for (const Case& c : cases) {
    VisObject3D_cl* parent = new VisObject3D_cl;
    Child first, last, newcomer;
    Child* sibling = new Child;
    // The parent and the sibling the case did not destroy go however the iteration ends (a
    // host's exception as a child hears of the move).
    const VOnExit freeFamily([&] {
      delete parent;
      delete sibling;
    });
    for (Child* child : {&first, sibling, &last}) ASSERT_TRUE(child->AttachToParent(parent)) << c.name;
    first.onMoved = [&] { c.during(parent, sibling, newcomer); };
    parent->SetPosition(hkvVec3(1, 2, 3));
    EXPECT_EQ(parent == nullptr, c.parentGone) << c.name;
    EXPECT_EQ(first.moves, 1) << c.name;
    EXPECT_EQ(sibling ? sibling->moves : -1, c.siblingMoves) << c.name;
    EXPECT_EQ(last.moves, c.parentGone ? 0 : 1) << c.name;
    EXPECT_EQ(newcomer.moves, 0) << c.name;
    if (parent) {
      EXPECT_EQ(last.GetPosition(), hkvVec3(1, 2, 3)) << c.name;
      const bool siblingStays = sibling && sibling->GetParent(), newcomerCame = newcomer.GetParent();
      EXPECT_EQ(parent->GetNumChildren(), 2 + (siblingStays ? 1 : 0) + (newcomerCame ? 1 : 0)) << c.name;
      parent->SetPosition(hkvVec3(0, 0, 0));  // the family as it is now
      EXPECT_EQ(last.moves, 2) << c.name;
      EXPECT_EQ(newcomer.moves, newcomerCame ? 1 : 0) << c.name;
    } else {
      for (Child* child : {&first, sibling, &last}) EXPECT_EQ(child->GetParent(), nullptr) << c.name;
    }
  }
}

TEST(Object3D, KeysVisibilityAndUserData) {
  VisBaseEntityPtr e = new VisBaseEntity_cl;
  EXPECT_FALSE(e->HasObjectKey("x"));
  e->SetEntityKey("Gate");
  EXPECT_TRUE(e->HasKey("GATE"));
  EXPECT_FALSE(e->HasObjectKey("GATE", false));
  EXPECT_FALSE(e->HasObjectKey(nullptr));
  EXPECT_EQ(e->GetVisibleBitmask(), 0xFFFFFFFFu);
  e->SetVisibleBitmask(6);
  EXPECT_TRUE(e->IsVisible());
  e->SetVisible(false);
  EXPECT_EQ(e->GetVisibleBitmask(), 0u);
  int data = 0;
  e->SetUserData(&data);
  EXPECT_EQ(e->GetUserData(), &data);
}
