// Attack areas against a character's hit cylinder and hit spheres, the 2D
// primitives, the distance tests between characters, the hit states and the
// relation test of attack targets.
#include <cmath>

#include "Base/VHashString.h"
#include "Characters/tagATTACK_AREA.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "MoverAllOverrides.h"
#include "MoverTestSupport.h"

namespace {
using HitTest = MoverFixture;

tagATTACK_AREA Circle(float outer, float top = 1000, float bottom = -1000) {
  tagATTACK_AREA a;
  a.byShape = ATTACK_AREA_CIRCLE;
  a.fOuterRadius = outer;
  a.fTopZ = top;
  a.fBottomZ = bottom;
  return a;
}

tagATTACK_AREA Box(float width, float depth, float yaw, const hkvVec3& centre = hkvVec3()) {
  tagATTACK_AREA a;
  a.byShape = ATTACK_AREA_BOX;
  a.fBoxWidth = width;
  a.fBoxDepth = depth;
  a.fBoxYaw = yaw;
  a.fCenterX = centre.x;
  a.fCenterY = centre.y;
  a.fCenterZ = centre.z;
  a.fTopZ = 1000;
  a.fBottomZ = -1000;
  return a;
}

tagATTACK_AREA Sector(float inner, float outer, float halfAngle, float dirX = 1, float dirY = 0) {
  tagATTACK_AREA a;
  a.byShape = ATTACK_AREA_SECTOR;
  a.fInnerRadius = inner;
  a.fOuterRadius = outer;
  a.fHalfAngle = halfAngle;
  a.fDirX = dirX;
  a.fDirY = dirY;
  a.fTopZ = 1000;
  a.fBottomZ = -1000;
  return a;
}

hkvVec3 Head(CMover* m) {
  hkvVec3 p;
  hkvQuat q;
  EXPECT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, q, false));
  return p;
}
}  // namespace

TEST_F(HitTest, TheHitCylinderAgainstEachShape) {
  TestMover* m = Create();
  m->SetHitCylinder(20, 170);
  struct Case {
    const char* what;
    tagATTACK_AREA area;
    hkvVec3 position;
    int result;  // 0 hit, 1 miss
  } cases[] = {
      {"circle at its reach", Circle(100), {120, 0, 0}, 0},
      {"circle beyond", Circle(100), {121, 0, 0}, 1},
      {"box edge", Box(50, 200, 0), {0, 119, 0}, 0},
      {"box beyond the edge", Box(50, 200, 0), {0, 121, 0}, 1},
      {"turned box", Box(50, 200, 90), {119, 0, 0}, 0},
      {"turned box sideways", Box(50, 200, 90), {0, 50, 0}, 1},
      // Over the edge but near the corner: neither within one side's band nor reaching the corner.
      {"box over an edge near a corner", Box(100, 200, 0), {35, 118, 0}, 1},
      {"box inside near a corner", Box(100, 200, 0), {35, 85, 0}, 0},
      {"box corner", Box(100, 200, 0), {60, 110, 0}, 0},
      {"box beyond a corner", Box(100, 200, 0), {65, 115, 0}, 1},
      {"sector inside its angle", Sector(0, 200, 30), {100, 50, 0}, 0},
      {"sector beside, edge out of reach", Sector(0, 200, 30), {70.71f, 70.71f, 0}, 1},
      {"sector on its centre", Sector(0, 200, 30), {0, 0, 0}, 0},
      {"sector behind", Sector(0, 200, 30), {-100, 0, 0}, 1},
      {"ring inner reach", Sector(100, 200, 180), {80, 0, 0}, 0},
      {"ring too near", Sector(100, 200, 180), {79, 0, 0}, 1},
      {"ring outer reach", Sector(100, 200, 180), {0, -220, 0}, 0},
      {"ring too far", Sector(100, 200, 180), {0, -221, 0}, 1},
      {"unknown shape", [] { tagATTACK_AREA a = Circle(1000); a.byShape = 7; return a; }(), {0, 0, 0}, 1},
      {"above the top", Circle(1000, 100, 0), {0, 0, 101}, 1},
      {"below the bottom", Circle(1000, 100, 0), {0, 0, -171}, 1},
      {"touching the bottom", Circle(1000, 100, 0), {0, 0, -170}, 0},
  };
  for (Case& k : cases) {
    m->SetPosition(k.position);
    EXPECT_EQ(m->IsAttackDecision(&k.area), k.result) << k.what;
    EXPECT_EQ(k.area.byHitPart, 0) << k.what;
  }
  // An edge crossing within the cylinder's radius hits.
  m->SetHitCylinder(30, 170);
  tagATTACK_AREA sector = Sector(0, 200, 30);
  m->SetPosition(hkvVec3(70.71f, 70.71f, 0));
  EXPECT_EQ(m->IsAttackDecision(&sector), 0);
  // Without a cylinder radius the character is hit only through its spheres.
  m->SetHitCylinder(0, 170);
  tagATTACK_AREA circle = Circle(1000);
  EXPECT_EQ(m->IsAttackDecision(&circle), 1);
  EXPECT_EQ(m->IsAttackDecision(nullptr), 1);
}

TEST_F(HitTest, ValuesThatAreNotNumbersMiss) {
  TestMover* m = Create();
  m->SetHitCylinder(20, 170);
  const float nan = std::nanf("");
  tagATTACK_AREA a = Circle(100);
  a.fCenterX = nan;
  EXPECT_EQ(m->IsAttackDecision(&a), 1);
  tagATTACK_AREA b = Circle(100, nan, -1000);
  EXPECT_EQ(m->IsAttackDecision(&b), 1);
  tagATTACK_AREA c = Sector(0, nan, 180);
  EXPECT_EQ(m->IsAttackDecision(&c), 1);
  tagATTACK_AREA d = Box(nan, 100, 0);
  EXPECT_EQ(m->IsAttackDecision(&d), 1);
  m->SetPosition(hkvVec3(nan, 0, 0));
  tagATTACK_AREA e = Circle(100);
  EXPECT_EQ(m->IsAttackDecision(&e), 1);
}

TEST_F(HitTest, HitSpheresReportTheNearestPart) {
  TestMover* m = Hero();
  m->SetHitCylinder(0, 170);  // the spheres alone
  m->RegisterHitCollision("BIP01 HEAD", 10, 1, hkvVec3());
  m->RegisterHitCollision("Bip01", 10, 2, hkvVec3());
  m->RegisterHitCollision("No Such Bone", 1000, 3, hkvVec3());
  ASSERT_EQ(m->GetHitCollisions().size(), 3u);
  EXPECT_EQ(m->GetHitCollisions().Get(0)->iBoneFound, 0);
  EXPECT_EQ(m->GetHitCollisions().Get(0)->sBoneName, VString("BIP01 HEAD"));  // the caller's letter case
  EXPECT_EQ(m->GetHitCollisions().Get(2)->iBoneFound, -1);
  const hkvVec3 head = Head(m);
  hkvVec3 pelvis;
  hkvQuat q;
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01", pelvis, q, false));

  // A box around the whole body: the sphere nearer to its centre (3D) gives the part.
  tagATTACK_AREA high = Box(200, 200, 0, head + hkvVec3(0, 0, 5));
  EXPECT_EQ(m->IsAttackDecision(&high), 0);
  EXPECT_EQ(high.byHitPart, 1);
  tagATTACK_AREA low = Box(200, 200, 0, pelvis);
  EXPECT_EQ(m->IsAttackDecision(&low), 0);
  EXPECT_EQ(low.byHitPart, 2);
  tagATTACK_AREA circle = Circle(100);
  circle.fCenterX = 50;
  circle.fCenterZ = pelvis.z;
  EXPECT_EQ(m->IsAttackDecision(&circle), 0);
  EXPECT_EQ(circle.byHitPart, 2);
  // A cylinder hit counts with its horizontal distance: a sphere must be nearer than that.
  m->SetHitCylinder(20, 170);
  EXPECT_EQ(m->IsAttackDecision(&high), 0);
  EXPECT_EQ(high.byHitPart, 0);

  // Above the cylinder's band with its spheres: the cylinder is not asked, the head sphere is.
  m->SetHitCylinder(20, 100);
  tagATTACK_AREA band = Circle(1000, head.z + 5, head.z - 5);
  EXPECT_EQ(m->IsAttackDecision(&band), 0);
  EXPECT_EQ(band.byHitPart, 1);
  tagATTACK_AREA below = Circle(1000, -100, -200);
  EXPECT_EQ(m->IsAttackDecision(&below), 1);
  EXPECT_EQ(below.byHitPart, 0);

  // A ring at the head's distance.
  m->SetHitCylinder(0, 170);
  tagATTACK_AREA ring = Sector(90, 110, 180);
  ring.fCenterX = head.x - 100;
  ring.fCenterY = head.y;
  ring.fCenterZ = head.z;
  ring.fTopZ = head.z + 20;
  ring.fBottomZ = head.z - 20;
  EXPECT_EQ(m->IsAttackDecision(&ring), 0);
  EXPECT_EQ(ring.byHitPart, 1);
}

TEST_F(HitTest, AnEdgeCrossingOverridesThePartWhateverTheDistance) {
  TestMover* m = Hero();
  m->SetHitCylinder(0, 170);
  hkvVec3 head, arm;
  hkvQuat q;
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", head, q, false));
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01 L UpperArm", arm, q, false));
  m->RegisterHitCollision("Bip01 Head", 10, 1, hkvVec3());
  m->RegisterHitCollision("Bip01 L UpperArm", 10, 2, hkvVec3());  // later, and farther
  const hkvVec3 centre = head - hkvVec3(200, 25, 0);
  const float toHead = std::atan2(head.y - centre.y, head.x - centre.x), toArm = std::atan2(arm.y - centre.y, arm.x - centre.x);
  ASSERT_GT(toArm, toHead);
  tagATTACK_AREA s = Sector(0, 400, 10);
  s.fCenterX = centre.x;
  s.fCenterY = centre.y;
  s.fCenterZ = centre.z;
  s.fTopZ = head.z + 100;
  s.fBottomZ = head.z - 100;
  auto aim = [&](float axis) {
    s.fDirX = std::cos(axis);
    s.fDirY = std::sin(axis);
  };
  // Both within the angle: the nearer (the head) gives the part.
  aim((toHead + toArm) * 0.5f);
  EXPECT_EQ(m->IsAttackDecision(&s), 0);
  EXPECT_EQ(s.byHitPart, 1);
  // The arm just beyond the edge, crossing it: it takes the part from the nearer head.
  aim(toArm - hkvMath::Deg2Rad(11.0f));
  EXPECT_EQ(m->IsAttackDecision(&s), 0);
  EXPECT_EQ(s.byHitPart, 2);
  // Far beyond both edges: a miss.
  aim(toArm - hkvMath::Deg2Rad(60.0f));
  EXPECT_EQ(m->IsAttackDecision(&s), 1);
  EXPECT_EQ(s.byHitPart, 0);
}

TEST_F(HitTest, TheHeightPartAlone) {
  TestMover* m = Create();
  m->SetHitCylinder(20, 170);
  tagATTACK_AREA a = Circle(100, 100, 0);
  struct Case {
    float z;
    int result, inside;
  } bare[] = {{50, 0, 5}, {101, 1, 5}, {-171, 1, 5}, {-170, 0, 5}, {std::nanf(""), 1, 5}};
  for (const Case& k : bare) {
    hkvVec3 p(0, 0, k.z);
    int inside = 5;
    EXPECT_EQ(m->IsAttackHeight(&a, p, inside), k.result) << k.z;
    EXPECT_EQ(inside, k.inside) << k.z;
  }
  m->RegisterHitCollision("Anything", 10, 1, hkvVec3());
  hkvVec3 high(0, 0, 101);
  int inside = 5;
  EXPECT_EQ(m->IsAttackHeight(&a, high, inside), 0);
  EXPECT_EQ(inside, 0);
  m->ClearHitCollision();
  EXPECT_TRUE(m->GetHitCollisions().empty());
  // A radius that is not a number is refused.
  ClearLog();
  m->RegisterHitCollision("Bip01", std::nanf(""), 1, hkvVec3());
  EXPECT_TRUE(m->GetHitCollisions().empty());
  EXPECT_TRUE(LogContains("RegisterHitCollision>>"));
}

TEST_F(HitTest, LineAndCircle) {
  struct Case {
    float cx, cy, r, ax, ay, bx, by;
    int result;
  } cases[] = {
      {0, 0, 5, -10, 0, 10, 0, 1},   // enters
      {0, 0, 5, 0, 0, 10, 0, 2},     // starts inside, leaves
      {0, 0, 5, -1, 0, 1, 0, -1},    // wholly inside
      {0, 0, 5, 10, 0, 20, 0, -1},   // the line meets the circle behind the segment
      {0, 0, 5, -10, 5, 10, 5, 1},   // touches
      {0, 0, 5, 0, 5, 10, 5, 0},     // touches at its start only
      {0, 0, 5, -10, 6, 10, 6, 0},   // passes by
      {0, 0, 5, 3, 3, 3, 3, 0},      // no segment
      {0, 0, 5, std::nanf(""), 0, 10, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CMover::FindLineCircleIntersections(k.cx, k.cy, k.r, k.ax, k.ay, k.bx, k.by), k.result)
        << k.ax << "," << k.ay << " " << k.bx << "," << k.by;
    hkvVec3 c(k.cx, k.cy, 0), a(k.ax, k.ay, 0), b(k.bx, k.by, 0);
    EXPECT_EQ(CMover::CollisionShereToLine(c, k.r, a, b), k.result > 0 ? 1 : 0);
  }
}

TEST_F(HitTest, TheRectangleTestTakesBandsCornersAndTheCentre) {
  // A circle meets the rectangle when it lies within the rectangle's band along one
  // axis and reaches into its range along the other, when a corner lies within its
  // radius, or when its centre stands inside. Near a corner a circle can cross an
  // edge without any of these: that counts as a miss.
  hkvVec3 mn(-50, -100, 0), mx(50, 100, 0);
  struct Point {
    const char* what;
    hkvVec3 p;
    float r;
    int result;
  } points[] = {
      {"within the y band, into the x range", {65, 0, 0}, 20, 1},
      {"within the x band, into the y range", {0, 115, 0}, 20, 1},
      {"out of reach beside", {71, 0, 0}, 20, 0},
      {"out of reach above", {0, 121, 0}, 20, 0},
      {"a corner within the radius", {60, 110, 0}, 20, 1},
      {"beyond the corner", {65, 115, 0}, 20, 0},
      {"over the top edge near the corner", {35, 118, 0}, 20, 0},
      {"beside the right edge near the corner", {69, 85, 0}, 20, 0},
      {"the centre inside near the corner", {35, 85, 0}, 20, 1},
      {"the centre inside, no radius", {0, 0, 0}, 0, 1},
      {"a negative radius at the centre", {0, 0, 0}, -1, 1},
      {"a point on the edge, no radius", {50, 0, 0}, 0, 1},
      {"not a number", {std::nanf(""), 0, 0}, 20, 0},
      {"a radius that is not a number", {0, 0, 0}, std::nanf(""), 0},
      {"an endless radius", {0, 300, 0}, INFINITY, 0},
  };
  for (Point& k : points) EXPECT_EQ(CMover::IsInRectCircle(mn, mx, k.p, k.r), k.result) << k.what;
  // A box narrower than the circle: beyond its short side only its corners count.
  hkvVec3 nmn(-5, -100, 0), nmx(5, 100, 0);
  hkvVec3 end(0, 118, 0), past(0, 119.5f, 0);
  EXPECT_EQ(CMover::IsInRectCircle(nmn, nmx, end, 20), 1);
  EXPECT_EQ(CMover::IsInRectCircle(nmn, nmx, past, 20), 0);
}

TEST_F(HitTest, DistancesBetweenCharactersAndTheAttackBounding) {
  TestMover* a = Create();
  TestMover* b = Create();
  a->SetupPhysicsAndBound(10, 170, 1);
  b->SetupPhysicsAndBound(20, 170, 1);
  b->SetCollisionLayer(5, 0);
  b->SetPosition(hkvVec3(30, 0, 50));
  EXPECT_EQ(a->IsInside(b), 1);  // 30 <= 20 * 0.5 + 10 * 2
  b->SetPosition(hkvVec3(31, 0, 0));
  EXPECT_EQ(a->IsInside(b), 0);
  EXPECT_FLOAT_EQ(a->IsCollision(b, 5), 4);  // 10 + 20 + 5 - 31
  b->SetPosition(hkvVec3(40, 0, 0));
  EXPECT_FLOAT_EQ(a->IsCollision(b, 0), 0);
  b->SetPosition(hkvVec3(20, 0, 0));
  b->SetCollisionLayer(20, 0);
  EXPECT_FLOAT_EQ(a->IsCollision(b, 0), 0);  // a character of layer 20 is passed through
  b->SetCollisionLayer(5, 0);
  EXPECT_FLOAT_EQ(a->IsCollision(b, 0), 10);
  EXPECT_EQ(a->IsInside(nullptr), 0);
  EXPECT_FLOAT_EQ(a->IsCollision(nullptr, 0), 0);
  // The hit angle: the attacker's yaw seen from the character.
  b->SetPosition(hkvVec3(20, -20, 0));  // yaw 45
  EXPECT_EQ(a->IsHitAngle(b, 50), 1);
  EXPECT_EQ(a->IsHitAngle(b, 45), 0);
  b->SetPosition(hkvVec3(-20, -20, 0));  // yaw -45
  EXPECT_EQ(a->IsHitAngle(b, 180), 0);
  b->SetCollisionLayer(20, 0);
  b->SetPosition(hkvVec3(20, -20, 0));
  EXPECT_EQ(a->IsHitAngle(b, 50), 0);
  EXPECT_EQ(a->IsHitAngle(nullptr, 50), 0);

  a->SetPosition(hkvVec3(100, 0, 0));
  a->SetOrientation(90, 0, 0);
  a->SetScaling(2.0f);
  hkvVec3 mn(-1, -2, 0), mx(1, 2, 3);
  hkvAlignedBBox box;
  a->GetAttackBounding(mn, mx, box);
  EXPECT_TRUE(box.m_vMin.isEqual(hkvVec3(96, -2, 0), 1e-4f));
  EXPECT_TRUE(box.m_vMax.isEqual(hkvVec3(104, 2, 6), 1e-4f));
}

TEST_F(HitTest, HitStates) {
  TestMover* m = Create();
  // By motion class (hit status 0, landed).
  struct Case {
    short motion, status;
    int landed;
    int hit, general, fly, knock, down, counter, cantMove, dashMotion;
  } cases[] = {
      {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},    {15, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},  {17, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0},
      {18, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0},   {18, 2, 0, 1, 0, 1, 1, 1, 0, 1, 0},  {18, 4, 1, 1, 0, 1, 1, 1, 0, 1, 0},
      {18, 4, 0, 1, 0, 1, 1, 0, 1, 1, 0},   {18, 5, 1, 1, 0, 1, 1, 0, 1, 1, 0},  {22, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0},
      {23, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0},   {13, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0},  {33, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.motion << " " << k.status << " " << k.landed);
    m->SetMotionClass(k.motion);
    m->SetHitStatus(k.status);
    m->SetLanded(k.landed);
    EXPECT_EQ(m->IsHit(), k.hit);
    EXPECT_EQ(m->IsGeneralHit(), k.general);
    EXPECT_EQ(m->IsFlyHit(), k.fly);
    EXPECT_EQ(m->IsKnockDown(), k.knock);
    EXPECT_EQ(m->IsHitDown(), k.down);
    EXPECT_EQ(m->IsCounterAttackHit(), k.counter);
    EXPECT_EQ(m->IsCantMoveHit(), k.cantMove);
    EXPECT_EQ(m->IsDashMotion(), k.dashMotion);
  }
  // A forced state answers while its time is positive; IsHit is never forced.
  m->SetMotionClass(1);
  m->SetForcedHitState(4, 0.5f);
  EXPECT_EQ(m->IsGeneralHit(), 1);
  EXPECT_EQ(m->IsFlyHit(), 1);
  EXPECT_EQ(m->IsCounterAttackHit(), 1);
  EXPECT_EQ(m->IsKnockDown(), 0);
  EXPECT_EQ(m->IsHit(), 0);
  m->SetForcedHitState(3, 0.5f);
  EXPECT_EQ(m->IsKnockDown(), 1);
  EXPECT_EQ(m->IsHitDown(), 1);
  m->SetForcedHitState(2, 0.5f);
  EXPECT_EQ(m->IsDashing(), 1);
  m->SetForcedHitState(2, 0.0f);
  EXPECT_EQ(m->IsDashing(), 0);
  m->SetStatus(0x800);
  EXPECT_EQ(m->IsDashing(), 1);
  m->RefreshHitDownStatus();
  EXPECT_EQ(m->GetHitStatus(), 7);
}

namespace {
// Answers the interaction-object query by whom it is asked about.
class RelationMover : public AllOverridesMover {
 public:
  int CheckMonsterInteractObject(CMover* about) override {
    Called("CheckMonsterInteractObject");
    return about && about == m_pInteraction ? 1 : 0;
  }
  CMover* m_pInteraction = nullptr;
};
}  // namespace

TEST_F(HitTest, ReactionTargets) {
  VSmartPtr<RelationMover> me = new RelationMover();
  VSmartPtr<RelationMover> other = new RelationMover();
  struct Case {
    int type;
    bool self;
    int enemy, isFriend, party;
    int interaction;  // 0 none, 1 the other character, 2 this one
    int result;
  } cases[] = {
      {1, true, 0, 0, 0, 0, 1},  {1, false, 1, 1, 1, 1, 0}, {2, true, 0, 0, 0, 0, 1},  {2, false, 0, 1, 0, 0, 1},
      {2, false, 1, 0, 0, 0, 0}, {3, true, 1, 1, 1, 1, 0},  {3, false, 1, 0, 0, 0, 1}, {3, false, 0, 0, 1, 0, 1},
      {3, false, 0, 1, 0, 0, 0}, {4, true, 0, 0, 0, 0, 0},  {4, false, 0, 0, 0, 0, 1}, {5, true, 0, 0, 0, 0, 1},
      {6, true, 0, 1, 0, 0, 0},  {6, false, 0, 1, 0, 0, 1}, {7, true, 0, 0, 0, 0, 1},  {7, false, 0, 0, 0, 1, 1},
      {7, false, 0, 0, 0, 2, 1}, {7, false, 0, 0, 0, 0, 0}, {8, true, 0, 0, 0, 1, 0},  {8, false, 0, 0, 0, 2, 1},
      {99, false, 0, 0, 0, 0, 1},
  };
  for (const Case& k : cases) {
    for (bool chain : {false, true}) {
      SCOPED_TRACE(testing::Message() << k.type << " self " << k.self << " chain " << chain);
      me->m_Calls.clear();
      me->m_Answers = {{"IsEnemy", k.enemy}, {"IsEnemyForChain", k.enemy}, {"IsFriend", k.isFriend}, {"IsFriendForChain", k.isFriend},
                       {"IsParty", k.party}};
      me->m_pInteraction = k.interaction == 1 ? other.GetPtr() : (k.interaction == 2 ? me.GetPtr() : nullptr);
      EXPECT_EQ(me->CheckReactionTarget(k.type, k.self ? me.GetPtr() : other.GetPtr(), chain), k.result);
      if (!k.self && (k.type == 2 || k.type == 6)) {
        EXPECT_EQ(me->CountOf(chain ? "IsFriendForChain" : "IsFriend"), 1);
      }
      if (!k.self && k.type == 3) {
        EXPECT_EQ(me->CountOf(chain ? "IsEnemyForChain" : "IsEnemy"), 1);
      }
    }
  }
}

TEST_F(HitTest, HitSpheresAreDrawnAndTheRecordsGoWithTheCharacter) {
  VScopeVisualizer& visualizer = VScopeVisualizer::GlobalManager();
  TestMover* m = Hero();
  char name[] = "Hero";
  m->InitialObjectInfo(7, 1001, name);
  m->SetHitCylinder(20, 170);
  m->RegisterHitCollision("BIP01 HEAD", 10, 1, hkvVec3());
  m->RegisterHitCollision("No Such Bone", 30, 3, hkvVec3());
  m->RenderHitCollision();
  // The cylinder and the sphere at the bone that was found, none for the other.
  EXPECT_EQ(visualizer.GetScopeCount(), 2);
  const VScopeInfo_t* head = visualizer.GetScopeInfo(VHashString::GetHash("Hero_7_BIP01 HEAD"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->m_iShape, SCOPE_SHAPE_SPHERE);
  EXPECT_TRUE(head->m_vCenter.isEqual(Head(m), 1e-3f));
  EXPECT_FLOAT_EQ(head->m_fRadius, 10.0f);
  EXPECT_EQ(head->m_dwColor, 0xFFFFFFFFu);
  EXPECT_EQ(head->m_pOwner, m);
  // With the visualiser off, the character's records still go with it.
  const bool enabled = VScopeVisualizer::IsEnableScopeVisualizer();
  VScopeVisualizer::ToggleScopeVisualizer(false);
  m->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(visualizer.GetScopeCount(), 0);
  EXPECT_EQ(visualizer.GetLingeringCount(), 0);
  VScopeVisualizer::ToggleScopeVisualizer(enabled);
}
