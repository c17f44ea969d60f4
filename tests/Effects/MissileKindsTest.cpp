// The motion of each missile kind.
#include <cmath>

#include "Effects/Bullet.h"
#include "Effects/CurveMissile.h"
#include "Effects/GroundMissile.h"
#include "Effects/GuidedMissile.h"
#include "Effects/Missile.h"
#include "ProjectileTestSupport.h"
#include "Vision/Animation/VisAnimSequence_cl.h"

namespace {
// Shared set-up for the motion tests: each one fires a missile, steps it by calling Tick itself
// and compares where it ends up with hand-worked numbers.
struct MissileKinds : ProjectileFixture {
  template <class T>
  T* Kind(const char* name, const hkvVec3& pos) {
    T* p = Make<T>(name, pos);
    // With its own think function off, the missile moves only by the test's Tick calls, so the
    // step lengths are exact.
    p->SetThinkFunctionStatus(FALSE);
    p->m_sCollisionType = 3;  // no status check every frame: only the motion
    return p;
  }
};
}  // namespace

TEST_F(MissileKinds, ABulletFliesStraight) {
  auto* b = Kind<Bullet>("Bullet", hkvVec3(0, 0, 100));
  b->Fire(hkvVec3(100, 0, 0), nullptr);
  // Ten steps of 0.1 at speed 100 add up to the 100 units checked below; false from Tick means the
  // flight goes on.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(b->Tick(0.1f));
  EXPECT_NEAR(b->GetPosition().x, 100.0f, 1e-3f);
  EXPECT_TRUE(b->IsVisible());
}

TEST_F(MissileKinds, ACurveMissileFallsBack) {
  auto* c = Kind<CurveMissile>("CurveMissile", hkvVec3(0, 0, 100));
  c->Fire(hkvVec3(0, 0, 490), nullptr);
  EXPECT_FALSE(c->IsVisible());
  float top = 0.0f;
  // Being back at the start height after one second fits a constant pull of 980: the peak is about
  // 122 above 100, and updating velocity first ends about 4.9 low, just inside the tolerance of 5.
  for (int i = 0; i < 100; ++i) {
    c->Tick(0.01f);
    top = std::max(top, c->GetPosition().z);
    const hkvVec3 v = c->m_vCurveVelocity;
    // Near the top the velocity can be almost zero and gives no direction to compare.
    if (v.getLength() > 1e-3f) {
      EXPECT_TRUE(c->GetDirection().isEqual(v.getNormalized(), 1e-4f));
    }
  }
  EXPECT_GT(top, 200.0f);
  EXPECT_NEAR(c->GetPosition().z, 100.0f, 5.0f);  // velocity before position: a little below
}

TEST_F(MissileKinds, AGuidedMissileStopsNearestToItsTarget) {
  RuleMover* target = Mover(hkvVec3(50, 10, 100), 2);
  auto* g = Kind<GuidedMissile>("GuidedMissile", hkvVec3(0, 0, 100));
  g->SetTarget(target);
  g->Fire(hkvVec3(1000, 0, 0), nullptr);
  EXPECT_TRUE(g->IsVisible());
  g->Tick(0.1f);  // a step of 100 passes the target 51 away
  // The flight line runs along x at y 0, so its point nearest to the target at (50, 10) is x 50;
  // the missile stops there and is not pulled sideways onto the target.
  EXPECT_TRUE(g->GetPosition().isEqual(hkvVec3(50, 0, 100), 1e-3f));
}

TEST_F(MissileKinds, AGuidedMissileKeepingLevelSnapsToTheGround) {
  auto* g = Kind<GuidedMissile>("GuidedMissile", hkvVec3(0, 0, 30));
  g->m_bKeepLevel = true;
  g->Fire(hkvVec3(100, 0, 0), nullptr);
  g->Tick(0.1f);
  // The shot is horizontal, so the drop from 30 to 5 comes from keeping level alone.
  EXPECT_NEAR(g->GetPosition().z, 5.0f, 1e-3f);
}

TEST_F(MissileKinds, AGroundMissileGlidesAndStopsAtAWall) {
  // The block's near face stands across the flight line at x 100.
  physics->AddStaticBox(hkvAlignedBBox(hkvVec3(100, -100, 0), hkvVec3(200, 100, 40)), 1);
  auto* g = Kind<GroundMissile>("GroundMissile", hkvVec3(0, 0, 5));
  g->Fire(hkvVec3(200, 0, 500), nullptr);  // the vertical velocity is not used
  EXPECT_FALSE(g->IsVisible());
  EXPECT_FALSE(g->Tick(0.1f));
  // Had the vertical 500 counted, one step would have raised it by 50.
  EXPECT_NEAR(g->GetPosition().z, 5.0f, 1e-3f);
  EXPECT_NEAR(g->GetPosition().x, 20.0f, 1e-3f);
  bool ended = false;
  // Unhindered, ten more steps of 20 would reach x 220; the loop stops at the first true, so an
  // ended missile is not ticked again.
  for (int i = 0; i < 10 && !ended; ++i) ended = g->Tick(0.1f);
  EXPECT_TRUE(ended);  // the step up onto the block is steeper than 45 degrees
  EXPECT_LE(g->GetPosition().x, 100.01f);
  EXPECT_TRUE(g->IsDisposing());
}

TEST_F(MissileKinds, AMissileOnAPathMovesByThePathTurnedByTheFireDirection) {
  VSmartPtr<VisAnimSequence_cl> path = new VisAnimSequence_cl(VIS_MODELANIM_SKELETAL);
  path->SetLength(1.0f);
  path->AddMotionDeltaKey(0.1f, hkvVec3(0, 10, 0));
  path->AddMotionDeltaKey(0.2f, hkvVec3(0, 10, 0));
  // Two ticks cover both keys, 10 + 10 = 20, at either speed; moving by velocity would give 180 at
  // speed 900.
  for (float speed : {100.0f, 900.0f}) {
    auto* m = Kind<Missile>("Missile", hkvVec3(0, 0, 100));
    m->SetPathAnimInfo(path);
    m->Fire(hkvVec3(0, speed, 0), nullptr);
    EXPECT_FALSE(m->IsVisible());
    m->Tick(0.1f);
    m->Tick(0.1f);
    const hkvVec3 moved = m->GetPosition() - hkvVec3(0, 0, 100);
    EXPECT_NEAR(moved.getLength(), 20.0f, 1e-3f) << speed;
    m->Remove();
  }
  // Without a path the fire velocity moves it: 50 * 0.2 = 10.
  auto* straight = Kind<Missile>("Missile", hkvVec3(0, 0, 100));
  straight->Fire(hkvVec3(0, 50, 0), nullptr);
  straight->Tick(0.2f);
  EXPECT_NEAR(straight->GetPosition().y, 10.0f, 1e-3f);
}
