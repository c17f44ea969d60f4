#include "VisionTestSupport.h"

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
