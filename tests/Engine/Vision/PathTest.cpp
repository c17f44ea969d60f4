#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
