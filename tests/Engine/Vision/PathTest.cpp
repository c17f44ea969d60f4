#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Base/VArchive.h"
#include "Support/EngineScopes.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisPath_cl.h"
#include "Vision/VisSceneFile_cl.h"
#include "Vision/Vision.h"

namespace {
VisPathPtr Path(std::initializer_list<hkvVec3> points, bool closed = false) {
  VisPathPtr p = new VisPath_cl();
  for (const hkvVec3& v : points) p->AddPathNode(new VisPathNode_cl(v, v, v));
  p->SetClosed(closed);
  return p;
}
}  // namespace

// Linear segments share the parameter equally; a closed path comes back to its start;
// a smooth node bends its segment through its control point; no nodes or NaN: no point.
TEST(Path, SmoothPointAlongTheSegments) {
  VisPathPtr open = Path({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}});
  struct Case {
    float t;
    hkvVec3 p;
  } cases[] = {{-1.0f, {0, 0, 0}}, {0.0f, {0, 0, 0}}, {0.25f, {5, 0, 0}}, {0.5f, {10, 0, 0}}, {0.75f, {10, 10, 0}}, {1.0f, {10, 20, 0}}, {7.0f, {10, 20, 0}}};
  for (const Case& k : cases) {
    hkvVec3 out;
    ASSERT_TRUE(open->EvalPointSmooth(k.t, out));
    EXPECT_EQ(out, k.p) << k.t;
  }
  VisPathPtr closed = Path({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
  hkvVec3 out;
  closed->EvalPointSmooth(0.875f, out);
  EXPECT_EQ(out, hkvVec3(0, 5, 0));
  closed->EvalPointSmooth(1.0f, out);
  EXPECT_EQ(out, hkvVec3(0, 0, 0));
  // A smooth out type: the cubic through (0,0) (0,10) (10,0) at u 0.5.
  VisPathPtr bent = Path({{0, 0, 0}, {10, 0, 0}});
  bent->GetPathNode(0)->SetControlVertices(hkvVec3(), hkvVec3(0, 10, 0));
  bent->GetPathNode(0)->SetOutType(VIS_PATHNODE_SMOOTH);
  bent->EvalPointSmooth(0.5f, out);
  EXPECT_FLOAT_EQ(out.x, 5.0f);
  EXPECT_FLOAT_EQ(out.y, 3.75f);
  // Placed by the path's position.
  bent->SetPosition(hkvVec3(0, 0, 7));
  bent->EvalPointSmooth(0.0f, out);
  EXPECT_EQ(out, hkvVec3(0, 0, 7));
  VisPathPtr none = new VisPath_cl();
  out = hkvVec3(1, 2, 3);
  EXPECT_FALSE(none->EvalPointSmooth(0.5f, out));
  EXPECT_FALSE(open->EvalPointSmooth(std::nanf(""), out));
  EXPECT_EQ(out, hkvVec3(1, 2, 3));
}

// Scene paths are found by key and disposed with the scene; bad nodes refuse the scene.
TEST(Path, ScenePathsAndTheirFaults) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const std::string good =
      "<scene><path key='Route' closed='1' position='1 2 3'><node position='0 0 0'/><node position='5 0 0' intype='smooth' in='2 2 0'/></path></scene>";
  VisSceneDesc_t scene;
  VString error;
  ASSERT_TRUE(VisSceneFile_cl::Parse(good.data(), good.size(), scene, error)) << error.AsChar();
  ASSERT_EQ(scene.paths.size(), 1u);
  EXPECT_TRUE(scene.paths[0].bClosed);
  EXPECT_EQ(scene.paths[0].nodes[1].iInType, VIS_PATHNODE_SMOOTH);
  for (const char* bad : {"<scene><path><node/></path></scene>", "<scene><path><node position='1 2'/></path></scene>",
                          "<scene><path closed='yes'/></scene>", "<scene><path><node position='0 0 0' outtype='curvy'/></path></scene>",
                          "<scene><path><node position='0 0 0' in='nan 0 0'/></path></scene>"}) {
    VisSceneDesc_t s;
    EXPECT_FALSE(VisSceneFile_cl::Parse(bad, strlen(bad), s, error)) << bad;
    EXPECT_TRUE(s.paths.empty());
  }
  VisPathPtr made = new VisPath_cl();
  made->SetObjectKey("Route");
  Vision::Game.AddPath(made);
  VWeakRef<VisPath_cl> weak = made.GetPtr();
  made = nullptr;
  EXPECT_EQ(Vision::Game.SearchPath("route"), weak.Get());
  Vision::UnloadScene();
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(Vision::Game.GetPathCount(), 0);
  Vision::DeInit();
}

// The direction along the path: the unit tangent, the chord where the curve stands
// still, turned with the path; none for one node.
TEST(Path, DirectionAlongTheSegments) {
  VisPathPtr open = Path({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}});
  hkvVec3 p, d;
  ASSERT_TRUE(open->EvalPointSmooth(0.25f, p, &d));
  EXPECT_TRUE(d.isEqual(hkvVec3(1, 0, 0), 1e-5f));
  ASSERT_TRUE(open->EvalPointSmooth(0.75f, p, &d));
  EXPECT_TRUE(d.isEqual(hkvVec3(0, 1, 0), 1e-5f));
  open->SetOrientation(90, 0, 0);  // yaw 90: x becomes y
  ASSERT_TRUE(open->EvalPointSmooth(0.25f, p, &d));
  EXPECT_TRUE(d.isEqual(hkvVec3(0, 1, 0), 1e-5f));
  // A smooth start whose control point lies on the node: the chord answers.
  VisPathPtr smooth = new VisPath_cl();
  VisPathNode_cl* a = new VisPathNode_cl(hkvVec3(0, 0, 0), hkvVec3(0, 0, 0), hkvVec3(0, 0, 0));
  a->SetOutType(VIS_PATHNODE_SMOOTH);
  smooth->AddPathNode(a);
  smooth->AddPathNode(new VisPathNode_cl(hkvVec3(0, 0, 8), hkvVec3(0, 0, 8), hkvVec3(0, 0, 8)));
  ASSERT_TRUE(smooth->EvalPointSmooth(0.0f, p, &d));
  EXPECT_TRUE(d.isEqual(hkvVec3(0, 0, 1), 1e-5f));
  VisPathPtr single = Path({{1, 2, 3}});
  ASSERT_TRUE(single->EvalPointSmooth(0.5f, p, &d));
  EXPECT_TRUE(d.isZero());
}

// A path written to an archive and read back; damaged counts, types and numbers are refused.
TEST(Path, ArchiveRoundTripAndRefusals) {
  VisPathPtr path = Path({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, true);
  path->SetObjectKey("Route");
  path->SetPosition(hkvVec3(1, 2, 3));
  path->GetPathNode(1)->SetInType(VIS_PATHNODE_SMOOTH);
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(path);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  VisPathPtr copy = static_cast<VisPath_cl*>(in.ReadObject(V_RUNTIME_CLASS(VisPath_cl)));
  ASSERT_TRUE(copy);
  EXPECT_STREQ(copy->GetObjectKey(), "Route");
  EXPECT_EQ(copy->GetPosition(), hkvVec3(1, 2, 3));
  EXPECT_TRUE(copy->IsClosed());
  ASSERT_EQ(copy->GetPathNodeCount(), 3);
  EXPECT_EQ(copy->GetPathNode(1)->GetInType(), VIS_PATHNODE_SMOOTH);
  EXPECT_EQ(copy->GetPathNode(2)->GetPosition(), hkvVec3(10, 20, 0));
  // The object's data starts after the tag, the class name and the length.
  const size_t data = 4 + 4 + strlen("VisPath_cl") + 4;
  struct Case {
    size_t offset;
    uint32_t value;
  } bad[] = {{data + 1 + 4 + 5 + 24 + 1, 0x7FFFFFFFu},  // node count
             {data + 1 + 4 + 5 + 24 + 1, 0xFFFFFFFFu},
             {data + 1 + 4 + 5 + 24 + 1 + 4 + 36, 2u},     // the first node's in type
             {data + 1 + 4 + 5, 0x7FC00000u}};             // a position that is not a number
  for (const Case& c : bad) {
    std::vector<uint8_t> damaged = bytes;
    memcpy(&damaged[c.offset], &c.value, 4);
    VArchive d;
    d.OpenForReading(damaged.data(), damaged.size());
    VTypedObject* read = d.ReadObject(V_RUNTIME_CLASS(VisPath_cl));
    EXPECT_TRUE(d.IsInErrorState()) << c.offset;
    delete read;
  }
}
