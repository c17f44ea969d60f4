#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "Base/VFileAccessManager.h"
#include "Characters/VPublicTransport_cl.h"
#include "Support/MoveHook.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/VisPath_cl.h"
#include "Vision/Vision.h"

namespace {
struct Carrier : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
    ASSERT_TRUE(Vision::Init());
  }
  void TearDown() override {
    Vision::Editor.SetInEditor(false);
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void Write(const char* name, const std::string& text) { std::ofstream(dir.File(name)) << text; }
  static bool Registered(VPublicTransport_cl* c) {
    return Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(c);
  }
};

const char* kStraight =
    "<Paths>"
    "<PathShape Name=\"Line\" Yaw=\"2\" Closed=\"False\">"
    "<Node Position=\"(0, 0, 0)\" InType=\"Linear\" OutType=\"Linear\"/>"
    "<Node Position=\"(100, 0, 0)\" InType=\"Linear\" OutType=\"Linear\"/>"
    "</PathShape>"
    "<Other/>"
    "<PathShape Name=\"Empty\"/>"
    "<PathShape Name=\"Dot\"><N Position=\"5,5,5\"/><N Position=\"5,5,5\"/></PathShape>"
    "<PathShape Name=\"Turn\" Closed=\"false\">"
    "<N Position=\"0,0,0\"/><N Position=\"100,0,0\"/><N Position=\"100,300,0\"/><N Position=\"0,300,0\"/>"
    "</PathShape>"
    "</Paths>";
}  // namespace

TEST(CarrierText, Vectors) {
  struct Case {
    const char* text;
    hkvVec3 expected;
  } cases[] = {{"(10, 0, -2.5)", {10, 0, -2.5f}}, {"1,2,3,4", {1, 2, 3}}, {"5", {5, 0, 0}}, {"", {0, 0, 0}},
               {nullptr, {0, 0, 0}},            {"x,2,", {0, 2, 0}},    {"nan,inf,1e99", {0, 0, 0}}, {" ( 1 , , 3 ) ", {1, 0, 3}}};
  for (const Case& c : cases) {
    const hkvVec3 v = VPublicTransport_cl::ParseVector(c.text);
    EXPECT_FLOAT_EQ(v.x, c.expected.x) << (c.text ? c.text : "null");
    EXPECT_FLOAT_EQ(v.y, c.expected.y) << (c.text ? c.text : "null");
    EXPECT_FLOAT_EQ(v.z, c.expected.z) << (c.text ? c.text : "null");
  }
}

TEST_F(Carrier, ReadsShapesAndClosedFlag) {
  Write("paths.xml", kStraight);
  VPublicTransport_cl c;
  ASSERT_TRUE(c.DataLoad("paths.", "Line"));
  ASSERT_NE(c.GetPath(), nullptr);
  EXPECT_EQ(c.GetPath()->GetPathNodeCount(), 2);
  EXPECT_FALSE(c.GetPath()->IsClosed());
  // Every shape's angles are read, the last one's stay; missing ones are 1.
  EXPECT_FLOAT_EQ(c.GetYaw(), 1.0f);
  EXPECT_NEAR(c.GetPathLength(), 100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(c.GetPathNodeLength(1), 0.0f);  // the last node has no following one
  ASSERT_TRUE(c.DataLoad("paths.", "Turn"));
  EXPECT_TRUE(c.GetPath()->IsClosed());  // only "False" opens a path
  // A file without the shape keeps the path; a missing or broken file is refused.
  ASSERT_TRUE(c.DataLoad("paths.", "Nowhere"));
  EXPECT_EQ(c.GetPath()->GetPathNodeCount(), 4);
  EXPECT_FALSE(c.DataLoad("missing.", "Line"));
  Write("broken.xml", "<Paths><PathShape Name=\"Line\">");
  EXPECT_FALSE(c.DataLoad("broken.", "Line"));
  EXPECT_EQ(c.GetPath()->GetPathNodeCount(), 4);
}

TEST_F(Carrier, SegmentLengthsFollowTheNodeTypes) {
  Write("curve.xml",
        "<P><PathShape Name=\"C\"><N Position=\"0,0,0\" OutType=\"Smooth\"/><N Position=\"100,0,0\" InType=\"Custom\"/></PathShape>"
        "<PathShape Name=\"L\"><N Position=\"0,0,0\" OutType=\"Odd\"/><N Position=\"30,40,0\"/></PathShape></P>");
  VPublicTransport_cl c;
  ASSERT_TRUE(c.DataLoad("curve.", "L"));
  EXPECT_NEAR(c.GetPathNodeLength(0), 50.0f, 1e-3f);
  ASSERT_TRUE(c.DataLoad("curve.", "C"));
  // The first node's out control point (-8, 0, 0) bends the segment backwards first.
  const float curved = c.GetPathNodeLength(0);
  EXPECT_GT(curved, 100.0f);
  EXPECT_FLOAT_EQ(c.GetPathNodeLength(5), 0.0f);
}

TEST_F(Carrier, SplinePoints) {
  Write("paths.xml", kStraight);
  VPublicTransport_cl c;
  hkvVec3 p(7, 7, 7);
  EXPECT_FALSE(c.GetSplinePoint(0.5f, p));  // no path: no location
  c.GetCurLocation(p);
  EXPECT_FLOAT_EQ(p.x, 7.0f);
  ASSERT_TRUE(c.DataLoad("paths.", "Line"));
  ASSERT_TRUE(c.GetSplinePoint(0.5f, p));
  EXPECT_NEAR(p.x, 50.0f, 1e-4f);  // two nodes: halfway
  ASSERT_TRUE(c.GetSplinePoint(2.0f, p));
  EXPECT_FLOAT_EQ(p.x, 100.0f);
  ASSERT_TRUE(c.DataLoad("paths.", "Turn"));
  ASSERT_TRUE(c.GetSplinePoint(1.0f / 3.0f, p));
  EXPECT_NEAR(p.x, 100.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_NEAR(VPublicTransport_cl::CatmullRomInterpolate(0, 0, 10, 10, 0.5f), 5.0f, 1e-6f);
  EXPECT_FALSE(c.GetSplinePoint(NAN, p));
  // A shape without nodes gives no location at all.
  ASSERT_TRUE(c.DataLoad("paths.", "Empty"));
  p.set(7, 7, 7);
  EXPECT_FALSE(c.GetSplinePoint(0.5f, p));
  c.GetCurLocation(p);
  EXPECT_FLOAT_EQ(p.x, 7.0f);
  EXPECT_FLOAT_EQ(c.GetPathLength(), 0.0f);
}

TEST_F(Carrier, TimesAndSpeedsMustBePositive) {
  Write("paths.xml", kStraight);
  VPublicTransport_cl c;
  for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_FALSE(c.SetPlayTime(bad));
    EXPECT_FALSE(c.SetPlaySpeed(bad));
  }
  EXPECT_FLOAT_EQ(c.GetPlayTime(), 60.0f);
  EXPECT_FALSE(c.SetPlaySpeed(2.0f));  // no path, no length
  ASSERT_TRUE(c.DataLoad("paths.", "Line"));
  EXPECT_TRUE(c.SetPlaySpeed(2.0f));
  EXPECT_NEAR(c.GetPlayTime(), 50.0f, 1e-3f);
  ASSERT_TRUE(c.DataLoad("paths.", "Dot"));  // zero length
  EXPECT_FALSE(c.SetPlaySpeed(2.0f));
  EXPECT_NEAR(c.GetPlayTime(), 50.0f, 1e-3f);
}

TEST_F(Carrier, PlaysThroughTheFrameUpdateAndStops) {
  Write("paths.xml", kStraight);
  VPublicTransport_cl c;
  c.SetPlayTime(1.0f);
  c.Play("paths.", "Line");
  ASSERT_TRUE(c.IsPlay());
  EXPECT_TRUE(Registered(&c));
  // Facing along +x: the stored rotation is the look matrix turned by 90 degrees.
  for (int i = 0; i < 5; ++i) Vision::RunFrame(0.1f);
  EXPECT_NEAR(c.GetCurTime(), 0.5f, 1e-4f);
  // The point of the previous step on the curve through the two nodes.
  EXPECT_NEAR(c.GetCurrentLocation().x, VPublicTransport_cl::CatmullRomInterpolate(0, 0, 100, 100, 0.4f), 1e-3f);
  hkvVec3 now;
  c.GetCurLocation(now);
  EXPECT_NEAR(now.x, 50.0f, 1e-3f);
  c.Pause();
  Vision::RunFrame(0.1f);
  EXPECT_NEAR(c.GetCurTime(), 0.5f, 1e-4f);
  EXPECT_TRUE(Registered(&c));
  c.Resume();
  for (int i = 0; i < 6; ++i) Vision::RunFrame(0.1f);
  EXPECT_EQ(c.GetState(), VPublicTransport_cl::STATE_STOP);
  EXPECT_FLOAT_EQ(c.GetCurTime(), 0.0f);
  EXPECT_FALSE(Registered(&c));
  // Each frame's rotation is finite.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(c.GetRotateMatrix().m_ElementsCM[i]));
}

TEST_F(Carrier, ReverseStartsAtTheEnd) {
  Write("paths.xml", kStraight);
  VPublicTransport_cl c;
  c.SetReverseDir(true);
  c.SetPlayTime(1.0f);
  c.Play("paths.", "Line");
  Vision::RunFrame(0.1f);
  EXPECT_NEAR(c.GetCurrentLocation().x, 100.0f, 1e-3f);
  Vision::RunFrame(0.1f);
  EXPECT_NEAR(c.GetCurrentLocation().x, VPublicTransport_cl::CatmullRomInterpolate(0, 0, 100, 100, 0.9f), 1e-3f);
  for (int i = 0; i < 9; ++i) Vision::RunFrame(0.1f);
  EXPECT_EQ(c.GetState(), VPublicTransport_cl::STATE_STOP);
}

// The carrier's orientation, frame by frame, as the carrier's rules give it: the
// start heading, then each frame the look toward the next spline point, banked toward
// 15 degrees (the next segment is longer) and turned by the blend of 6 x dt.
TEST_F(Carrier, BanksIntoATurn) {
  Write("paths.xml", kStraight);
  const hkvVec3 nodes[] = {{0, 0, 0}, {100, 0, 0}, {100, 300, 0}, {0, 300, 0}};
  const int n = 4;
  // Uniform Catmull-Rom over the node positions.
  auto spline = [&](float t) {
    if (t >= 1.0f) return nodes[n - 1];
    const float st = (float)(n - 1) * t;
    const int i = (int)st;
    const float u = st - (float)i;
    const hkvVec3 p1 = nodes[i];
    const hkvVec3 p0 = i > 0 ? nodes[i - 1] : p1;
    const hkvVec3 p2 = i + 1 < n ? nodes[i + 1] : p1;
    const hkvVec3 p3 = i + 2 < n ? nodes[i + 2] : p2;
    return p1 + u * (0.5f * (p2 - p0) + u * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) + u * (1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3)));
  };
  auto look = [](hkvVec3 d) {
    if (d.getLength() >= 1e-6f) d.normalizeIfNotZero();
    hkvVec3 right(-d.y, d.x, 0.0f);
    right.normalizeIfNotZero();
    hkvVec3 up = d.cross(right);
    up.normalizeIfNotZero();
    hkvMat3 m;
    m.setLookInDirectionMatrix(d, up);
    return m;
  };
  // The segments are straight (no node asks for a curve): their lengths are the distances.
  auto segment = [&](int k) { return k + 1 < n ? nodes[k].getDistanceTo(nodes[k + 1]) : 0.0f; };
  const float playTime = 3.0f, dt = 0.1f;
  // Play: the heading from the start toward the point 0.01 / play time ahead.
  hkvMat3 expected;
  {
    float e1, e2, e3;
    look(spline(0.01f / playTime) - spline(0.0f)).getAsEulerAngles(e1, e2, e3);
    expected.setFromEulerAngles(e1, e2, e3 + 90.0f);
  }
  float time = 0.0f;
  for (int frame = 0; frame < 8; ++frame) {
    const float tPrev = time / playTime;
    time += dt;
    const float t = time / playTime;
    const hkvMat3 l = look(spline(t) - spline(tPrev));
    const int k = (int)((float)(n - 1) * t);
    float c1, c2, c3, l1, l2, l3;
    expected.getAsEulerAngles(c1, c2, c3);
    l.getAsEulerAngles(l1, l2, l3);
    const float target1 = k + 2 < n && segment(k) != 0.0f && segment(k + 1) != 0.0f && segment(k + 1) > segment(k) ? 15.0f : 0.0f;
    float delta = l2 - c2;
    while (delta > 180.0f) delta -= 360.0f;
    while (delta < -180.0f) delta += 360.0f;
    const float target2 = delta > -90.0f ? 15.0f : (delta < -90.0f ? -15.0f : 0.0f);
    hkvQuat q, r, blended;
    q.setFromEulerAngles(c1 + (target1 - c1) * dt, c2 + (target2 - c2) * dt, l3 + 90.0f);
    r.setFromMat3(expected);
    blended.setSlerp(r, q, std::clamp(6.0f * dt, 0.0f, 1.0f));
    expected = blended.getAsMat3();
  }
  ASSERT_EQ(segment(1), 300.0f);  // the first bank leans toward 15 all the way here

  VPublicTransport_cl c;
  c.SetPlayTime(playTime);
  c.Play("paths.", "Turn");
  for (int i = 0; i < 8; ++i) Vision::RunFrame(dt);
  float r, p, y, er, ep, ey;
  c.GetRotateMatrix().getAsEulerAngles(r, p, y);
  expected.getAsEulerAngles(er, ep, ey);
  EXPECT_NEAR(r, er, 1e-3f);
  EXPECT_NEAR(p, ep, 1e-3f);
  EXPECT_NEAR(y, ey, 1e-3f);
  EXPECT_GT(er, 0.1f);  // it does bank
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.GetRotateMatrix().m_ElementsCM[i], expected.m_ElementsCM[i], 1e-4f) << i;
}

TEST_F(Carrier, NoNodesAndZeroLength) {
  Write("paths.xml", kStraight);
  VPublicTransport_cl c;
  c.Play("paths.", "Empty");
  Vision::RunFrame(0.1f);
  EXPECT_FLOAT_EQ(c.GetCurrentLocation().getLength(), 0.0f);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(c.GetRotateMatrix().m_ElementsCM[i]));
  // In the editor the preview's size over the path's length is the look-ahead; a
  // zero-length path gives none.
  Write("box.model", "<model><bounds min=\"0 0 0\" max=\"10 4 4\"/></model>");
  Vision::Editor.SetInEditor(true);
  c.SetObjectPath("box.model");
  c.Play("paths.", "Line");
  EXPECT_NEAR(c.GetLookAhead(), 0.1f, 1e-5f);
  c.Play("paths.", "Dot");
  EXPECT_FLOAT_EQ(c.GetLookAhead(), 0.0f);
  VTestHandle<VisBaseEntity_cl> preview = c.GetPreviewEntity();
  ASSERT_TRUE(preview);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(preview);
  EXPECT_NEAR(c.GetCurrentLocation().x, 5.0f, 1e-4f);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(c.GetRotateMatrix().m_ElementsCM[i]));
  c.Stop();
  EXPECT_EQ(c.GetPreviewEntity(), preview);
  EXPECT_EQ(preview->GetVisibleBitmask(), 0u);
}

TEST_F(Carrier, DestroyedWhilePlayingLeavesTheFrameUpdate) {
  Write("paths.xml", kStraight);
  const int before = Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount();
  VSmartPtr<VPublicTransport_cl> c = new VPublicTransport_cl();  // a host's exception at the play lets it go too
  c->Play("paths.", "Line");
  ASSERT_TRUE(Registered(c));
  c = nullptr;
  EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount(), before);
  Vision::RunFrame(0.1f);  // no call into the gone carrier (sanitiser)
}

// In the editor the carrier moves its preview entity (a move, then a turn: both heard by the
// preview's components) and then the main camera. What hears a move may remove or destroy
// the preview, play the carrier anew or let go of the carrier: the view's move touches the
// preview only while it is still the carrier's and not being disposed of (no turn, no camera
// after that), and the carrier goes on playing.
TEST_F(Carrier, APreviewTakenAwayByWhatHearsItsMoveIsTouchedNoMore) {
  enum class Road { NOTHING, REMOVED, DESTROYED, PLAYED_ANEW, CARRIER_DESTROYED };
  struct Case {
    const char* name;
    Road road;
    int atMove;  // 1: the move, 2: the turn
  } cases[] = {
      {"nothing", Road::NOTHING, 1},
      {"the preview removed at its move", Road::REMOVED, 1},
      {"the preview removed at its turn", Road::REMOVED, 2},
      {"the preview destroyed at its move", Road::DESTROYED, 1},
      {"the preview destroyed at its turn", Road::DESTROYED, 2},
      {"the carrier played anew at the preview's move", Road::PLAYED_ANEW, 1},
      {"the carrier destroyed at the preview's move", Road::CARRIER_DESTROYED, 1},
      {"the carrier destroyed at the preview's turn", Road::CARRIER_DESTROYED, 2},
  };
  Write("paths.xml", kStraight);
  Vision::Editor.SetInEditor(true);
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  const hkvVec3 cameraWas = camera->GetPosition();
  const hkvMat3 cameraTurnWas = camera->GetRotationMatrix();
  const hkvVec3 away(-5000, -5000, -5000);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    camera->SetPosition(away);
    auto* c = new VPublicTransport_cl();
    // The test's reference: let go of where the case does, or when an assertion ends it.
    VSmartPtr<VPublicTransport_cl> held(c);
    VWeakRef<VPublicTransport_cl> carrier(c);
    c->SetPlayTime(1.0f);
    c->Play("paths.", "Line");
    VisBaseEntity_cl* preview = c->GetPreviewEntity();
    ASSERT_NE(preview, nullptr);
    VWeakRef<VisBaseEntity_cl> previewRef(preview);
    // Held by the test: a level change asked for at a call out takes the preview with its
    // components at the frame, and the case still reads the moves the hook heard.
    const VSmartPtr<MoveHook> heldHook = new MoveHook();
    MoveHook* const hook = heldHook;
    ASSERT_TRUE(preview->AddComponent(hook));
    std::function<void()> act;
    switch (k.road) {
      case Road::NOTHING:
        break;
      case Road::REMOVED:
        act = [preview] { preview->Remove(); };
        break;
      case Road::DESTROYED:
        act = [preview] { preview->Release(); };  // the game's own reference: destroyed behind its back
        break;
      case Road::PLAYED_ANEW:
        act = [c] { c->Play("paths.", "Turn"); };
        break;
      case Road::CARRIER_DESTROYED:
        act = [&held] { held = nullptr; };
        break;
    }
    if (k.atMove == 2) hook->m_OnMove = [hook, act] { hook->m_OnMove = act; };
    else hook->m_OnMove = act;
    Vision::RunFrame(0.1f);
    switch (k.road) {
      case Road::NOTHING:
        EXPECT_EQ(hook->m_iMoves, 2);
        EXPECT_TRUE(camera->GetPosition() != away);  // the camera follows the preview
        break;
      case Road::REMOVED:
      case Road::DESTROYED:
        EXPECT_EQ(previewRef.Get(), nullptr);  // gone by the frame's end
        EXPECT_TRUE(camera->GetPosition() == away);
        ASSERT_NE(carrier.Get(), nullptr);
        EXPECT_TRUE(c->IsPlay());
        EXPECT_EQ(c->GetPreviewEntity(), nullptr);
        Vision::RunFrame(0.1f);  // plays on without its preview
        EXPECT_NEAR(c->GetCurTime(), 0.2f, 1e-4f);
        break;
      case Road::PLAYED_ANEW:
        EXPECT_EQ(previewRef.Get(), nullptr);  // the old preview was removed by the new play
        ASSERT_NE(c->GetPreviewEntity(), nullptr);
        EXPECT_TRUE(c->GetPreviewEntity()->GetPosition() == c->GetFirstPosition());  // not moved by the old play's step
        EXPECT_TRUE(camera->GetPosition() == away);
        break;
      case Road::CARRIER_DESTROYED:
        EXPECT_EQ(carrier.Get(), nullptr);  // let go of when its step was over
        EXPECT_EQ(previewRef.Get(), nullptr);  // the carrier removed its preview
        break;
    }
    held = nullptr;
    Vision::RunFrame(0.1f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
  camera->Set(cameraTurnWas, cameraWas);
}
