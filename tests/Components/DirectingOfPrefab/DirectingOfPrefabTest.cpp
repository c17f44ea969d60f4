#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Support/MoveHook.h"
#include "Support/RaisingFinalizers.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/VScriptInstance.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
class PrefabMover : public ::testing::Test {
 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("prefab").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
    VDirectingOfPrefabComponentManager::GlobalManager().RegisterCallbacks();
  }
  void TearDown() override {
    VDirectingOfPrefabComponentManager::GlobalManager().DeregisterCallbacks();
    VScriptResourceManager::GlobalManager().DeInitScripting();
    Vision::Editor.SetMode(0);
    Vision::Editor.SetInEditor(false);
    Vision::DeInit();
    VPrefabManager::GlobalManager().DeleteAllResources();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  static void Frames(int n, float dt = 1.0f) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }
  static bool LogHas(const char* text) {
    for (const auto* lines : {&Vision::Error.GetSystemMessages(), &Vision::Error.GetWarnings()})
      for (const std::string& line : *lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // A component on a static mesh instance; one unit per second at speed 0.001.
  // The component is held while it joins (a host's exception there lets it go); the owner's
  // components may take it off as it joins: the test then ends its checks (QV_SKIP_IF_TAKEN).
  VTestHandle<VDirectingOfPrefabComponent> Mover(const char* prefab, float speed, int status = BACKGROUND_NONE, float offsetZ = 0.0f) {
    m_Owner = VisStaticMeshInstance_cl::Create("Shaft.vmesh", hkvVec3(0, 0, 0), "Owner");
    const VSmartPtr<VDirectingOfPrefabComponent> c = new VDirectingOfPrefabComponent();
    c->Speed = speed;
    c->TimeofDirecting = 4.0f;
    c->PrefabFile = prefab;
    c->LinkObjKey = "Link";
    c->LinkObjStopKey = "Stop";
    c->SetPositionOffset(hkvVec3(0, 0, offsetZ));
    c->LoadPrefab();
    c->Status = status;
    EXPECT_TRUE(m_Owner->AddComponent(c));
    return c.GetPtr();
  }
  static int Entities(const char* key) {
    std::vector<VisBaseEntity_cl*> found;
    return Vision::Game.SearchEntity(key, found);
  }
  VTestHandle<VisStaticMeshInstance_cl> m_Owner;
};
}  // namespace

// A 10-unit segment: the second is spawned when the first has risen 5 units above
// the offset height, the first goes 15 units above it, and each segment takes its
// objects along. (An offset of 0.5 keeps the tests half a step from the thresholds.)
TEST_F(PrefabMover, ElevatorThresholds) {
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP, 0.5f);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  ASSERT_NE(c->GetSegmentA(), nullptr);
  EXPECT_FLOAT_EQ(c->GetSegmentHeight(), 10.0f);
  EXPECT_FLOAT_EQ(c->GetSpawnThreshold(), 5.5f);
  EXPECT_FLOAT_EQ(c->GetEndPosition(), 15.5f);
  Frames(6);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(c->GetSegmentA()->GetPosition().z, 6.0f, 1e-3f);
  EXPECT_EQ(c->GetSegmentB(), nullptr);
  Frames(1);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetSegmentB(), nullptr);
  EXPECT_NEAR(c->GetSegmentA()->GetPosition().z, 7.0f, 1e-3f);
  EXPECT_NEAR(c->GetSegmentB()->GetPosition().z, -3.0f, 1e-3f);  // at the link object of A, not moved yet
  EXPECT_EQ(Entities("Wall"), 2);
  Frames(9);
  QV_SKIP_IF_TAKEN(c);
  VisBaseEntityWeakRef first = c->GetSegmentA();
  EXPECT_NEAR(first->GetPosition().z, 16.0f, 1e-3f);
  // Past the end: A goes with its objects, and B, past the threshold, brings a new A below.
  Frames(1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(first.Get(), nullptr);
  ASSERT_NE(c->GetSegmentA(), nullptr);
  EXPECT_NEAR(c->GetSegmentB()->GetPosition().z, 7.0f, 1e-3f);
  EXPECT_NEAR(c->GetSegmentA()->GetPosition().z, -3.0f, 1e-3f);
  EXPECT_EQ(Entities("Wall"), 2);
  EXPECT_EQ(Entities("Link"), 2);
  // Endless: the number of segments stays bounded.
  Frames(200);
  EXPECT_LE(Entities("Wall"), 2);
  EXPECT_LE(Entities("Stop"), 2);
}

TEST_F(PrefabMover, TrainRunsBackwards) {
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Track.vprefab", -0.001f);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  c->SetPositionOffset(hkvVec3(0, 3, 0));
  c->SetStatus(BACKGROUND_TRAIN_LOOP);  // spawns a segment: the host hears its entities made
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FLOAT_EQ(c->GetDirection(), -1.0f);
  ASSERT_NE(c->GetSegmentA(), nullptr);
  EXPECT_NEAR(c->GetSegmentA()->GetPosition().y, 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(c->GetSpawnThreshold(), -5.0f);
  EXPECT_FLOAT_EQ(c->GetEndPosition(), -15.0f);
  Frames(7);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(c->GetSegmentA()->GetPosition().y, -4.0f, 1e-3f);
  EXPECT_EQ(c->GetSegmentB(), nullptr);
  Frames(1);  // y + step = -5: the next segment comes at the link, behind
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetSegmentB(), nullptr);
  EXPECT_NEAR(c->GetSegmentB()->GetPosition().y, 5.0f, 1e-3f);
}

TEST_F(PrefabMover, EasedStartReachesTheLoop) {
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_START);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  Frames(1);
  QV_SKIP_IF_TAKEN(c);
  // u = 1/4 - 1: speed x (u^5 + 1) + 0.0001.
  const float u = 0.25f - 1.0f;
  EXPECT_NEAR(c->GetSegmentA()->GetPosition().z, (0.001f * (std::pow(u, 5.0f) + 1.0f) + 0.0001f) * 1000.0f, 1e-3f);
  Frames(3);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetStatus(), BACKGROUND_ELEVATOR_LOOP);
}

TEST_F(PrefabMover, StopEasesToTheMarkerAndCallsTheScript) {
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().InitScripting());
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().SetSceneScriptText("function OnDirectingOfPrefab(n) _G.stopped = n end"));
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  Frames(3);
  QV_SKIP_IF_TAKEN(c);
  c->SetStatus(BACKGROUND_ELEVATOR_STOP);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetStopMarker(), nullptr);
  Frames(3);  // B is spawned with its stop marker
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetStopMarker(), nullptr);
  EXPECT_NEAR(c->GetStopMarker()->GetPosition().z, -8.0f, 1e-3f);
  Frames(2);  // half the time: 8 x (2v - v^2) = 6
  QV_SKIP_IF_TAKEN(c);
  EXPECT_NEAR(c->GetSegmentB()->GetPosition().z, -4.0f + 6.0f, 1e-3f);
  EXPECT_EQ(c->GetStatus(), BACKGROUND_ELEVATOR_STOP);
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetStatus(), BACKGROUND_NONE);
  // The marker's segment came to rest with the marker at the owner's height.
  ASSERT_NE(c->GetSegmentB(), nullptr);
  EXPECT_NEAR(c->GetSegmentB()->GetPosition().z, 4.0f, 1e-3f);
  EXPECT_EQ(c->GetStopMarker(), nullptr);
  lua_State* L = VScriptResourceManager::GlobalManager().GetMasterState();
  lua_getglobal(L, "stopped");
  EXPECT_EQ(lua_tointeger(L, -1), 6);
  lua_pop(L, 1);
  EXPECT_FALSE(LogHas("have't exist"));
  // Nothing moves any more.
  const float z = c->GetSegmentB()->GetPosition().z;
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FLOAT_EQ(c->GetSegmentB()->GetPosition().z, z);
}

// The scene script's finalizer raises at each allocation check of the stop's call to
// the script in turn (the look-up of "OnDirectingOfPrefab", the push of its argument,
// the call): the raise is a warning, the stop ends all the same, and the frames go on;
// once the raise falls after the call, the script gets its 6.
TEST_F(PrefabMover, AFinalizerRaisingAsTheStopCallsTheScriptIsAWarning) {
  VScriptResourceManager& scripts = VScriptResourceManager::GlobalManager();
  ASSERT_TRUE(scripts.InitScripting());
  lua_State* L = scripts.GetMasterState();
  ASSERT_TRUE(scripts.SetSceneScriptText("function OnDirectingOfPrefab(n) _G.stopped = n end"));
  int raisedInside = 0;
  for (int nth = 1; nth < 32; ++nth) {
    VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
    QV_SKIP_IF_TAKEN(c, m_Owner);
    Frames(3);
    QV_SKIP_IF_TAKEN(c, m_Owner);
    c->SetStatus(BACKGROUND_ELEVATOR_STOP);
    Frames(5);  // the marker's segment is there, the ease half done
    QV_SKIP_IF_TAKEN(c, m_Owner);
    ASSERT_EQ(c->GetStatus(), BACKGROUND_ELEVATOR_STOP);
    ASSERT_TRUE(scripts.RunScriptString("stopped = nil"));
    ASSERT_EQ(RaisingFinalizers::Prime(L), "");
    Vision::Error.ClearRecords();
    RaisingFinalizers::Arm(nth);
    Frames(2);
    const bool raisedHere = !RaisingFinalizers::IsArmed();
    RaisingFinalizers::Disarm();
    QV_SKIP_IF_TAKEN(c, m_Owner);
    EXPECT_EQ(c->GetStatus(), BACKGROUND_NONE) << nth;
    EXPECT_EQ(lua_gettop(L), 0) << nth;
    lua_getglobal(L, "stopped");
    const int stopped = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    Frames(2);
    QV_SKIP_IF_TAKEN(m_Owner);
    m_Owner->DisposeObject();
    Frames(1);
    if (!raisedHere) {
      EXPECT_EQ(stopped, 6);
      EXPECT_TRUE(Vision::Error.GetWarnings().empty());
      break;
    }
    ++raisedInside;
    EXPECT_TRUE(LogHas(RaisingFinalizers::MESSAGE)) << nth;
    EXPECT_TRUE(LogHas("Lua error in scene script")) << nth;
  }
  EXPECT_GE(raisedInside, 2);
}

TEST_F(PrefabMover, ZeroDirectingTimeEndsThePhaseAtOnce) {
  for (float t : {0.0f, -2.0f, NAN}) {
    VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_START);
    QV_SKIP_IF_TAKEN(c, m_Owner);
    c->TimeofDirecting = t;
    Frames(1);
    QV_SKIP_IF_TAKEN(c, m_Owner);
    EXPECT_EQ(c->GetStatus(), BACKGROUND_ELEVATOR_LOOP) << t;
    EXPECT_TRUE(std::isfinite(c->GetSegmentA()->GetPosition().z)) << t;
    c->SetStatus(BACKGROUND_ELEVATOR_STOP);
    Frames(12);
    QV_SKIP_IF_TAKEN(c, m_Owner);
    EXPECT_EQ(c->GetStatus(), BACKGROUND_NONE) << t;
    EXPECT_TRUE(LogHas("Lua Function 'OnDirectingOfPrefab' have't exist.")) << t;
    m_Owner->DisposeObject();
    Frames(1);
    EXPECT_EQ(Entities("Wall"), 0);
  }
}

// A status none of the phases knows (scripts and archives may give any number) is kept
// as given; nothing spawns or moves for it, and a known status afterwards runs as usual.
TEST_F(PrefabMover, StatusesOutsideThePhasesAreKeptAndMoveNothing) {
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_NONE);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  for (int status : {9, -1, 1000, INT32_MIN, INT32_MAX}) {
    c->SetStatus(status);
    QV_SKIP_IF_TAKEN(c);
    EXPECT_EQ((int)c->GetStatus(), status);
    Frames(2);
    QV_SKIP_IF_TAKEN(c);
    EXPECT_EQ((int)c->GetStatus(), status);
    EXPECT_EQ(c->GetSegmentA(), nullptr) << status;
    EXPECT_EQ(c->GetSegmentB(), nullptr) << status;
  }
  c->SetStatus(BACKGROUND_ELEVATOR_LOOP);  // spawns the segments: the host hears them join
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetSegmentA(), nullptr);
  const float z = c->GetSegmentA()->GetPosition().z;
  Frames(1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_GT(c->GetSegmentA()->GetPosition().z, z);
}

TEST_F(PrefabMover, StatusSevenAndMissingKeys) {
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  c->SetStatus(7);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetStatus(), BACKGROUND_NONE);
  const float z = c->GetSegmentA()->GetPosition().z;
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FLOAT_EQ(c->GetSegmentA()->GetPosition().z, z);
  // A key that no object bears: a warning, the next segment at the origin.
  VisStaticMeshInstance_cl* other = VisStaticMeshInstance_cl::Create("x", hkvVec3(0, 0, 100));
  VTestHandle<VDirectingOfPrefabComponent> d = new VDirectingOfPrefabComponent();
  d->PrefabFile = "Shaft.vprefab";
  d->LinkObjKey = "Nowhere";
  d->Speed = 0.001f;
  d->Status = BACKGROUND_ELEVATOR_LOOP;
  ASSERT_TRUE(other->AddComponent(d));
  EXPECT_TRUE(LogHas("DirectingOfPrefabComponent Report : Nowhere Key is not exist."));
  Frames(6);
  QV_SKIP_IF_TAKEN(d);
  ASSERT_NE(d->GetSegmentB(), nullptr);
  EXPECT_FLOAT_EQ(d->GetSegmentB()->GetPosition().z, 0.0f);
}

TEST_F(PrefabMover, OwnersAndEditor) {
  VString reason;
  VSmartPtr<VDirectingOfPrefabComponent> c = new VDirectingOfPrefabComponent();
  VisTypedEngineObject_cl plain;
  EXPECT_FALSE(c->CanAttachToObject(&plain, reason));
  EXPECT_STREQ(reason.AsChar(), "Component can only be added to instances of VisStaticMeshInstance_cl or VisBaseEntity_cl classes.");
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  EXPECT_TRUE(c->CanAttachToObject(e, reason));
  // In the editor nothing moves until the scene runs; stopping forgets the segments. The
  // editor's state is put back however the test ends.
  const bool wasInEditor = Vision::Editor.IsInEditor();
  const int wasMode = Vision::Editor.GetMode();
  const VOnExit leaveEditor([&] {
    Vision::Editor.SetMode(wasMode);
    Vision::Editor.SetInEditor(wasInEditor);
  });
  Vision::Editor.SetInEditor(true);
  VTestHandle<VDirectingOfPrefabComponent> d = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(d, m_Owner);
  EXPECT_EQ(d->GetSegmentA(), nullptr);
  Vision::Editor.SetMode(2);
  d->SetStatus(BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(d);
  ASSERT_NE(d->GetSegmentA(), nullptr);
  VTestHandle<VisBaseEntity_cl> a = d->GetSegmentA();
  Frames(2);
  QV_SKIP_IF_TAKEN(d, a);
  EXPECT_NEAR(a->GetPosition().z, 2.0f, 1e-3f);
  Vision::Editor.SetMode(0);
  QV_SKIP_IF_TAKEN(d, a);
  EXPECT_EQ(d->GetSegmentA(), nullptr);
  EXPECT_FALSE(a->IsDisposing());
  Frames(2);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_NEAR(a->GetPosition().z, 2.0f, 1e-3f);
}

// Taken off its owner while the scene runs in the editor, the component removes the segments
// it spawned, as it does outside the editor (before, it forgot them and they stayed in the
// game with no maker); the scene's stop alone forgets them.
TEST_F(PrefabMover, TakenOffWhileTheEditorPlaysItRemovesItsSegments) {
  const bool wasInEditor = Vision::Editor.IsInEditor();
  const int wasMode = Vision::Editor.GetMode();
  const VOnExit leaveEditor([&] {
    Vision::Editor.SetMode(wasMode);
    Vision::Editor.SetInEditor(wasInEditor);
  });
  Vision::Editor.SetInEditor(true);
  VTestHandle<VDirectingOfPrefabComponent> d = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(d, m_Owner);
  Vision::Editor.SetMode(2);
  d->SetStatus(BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(d);
  ASSERT_NE(d->GetSegmentA(), nullptr);
  VTestHandle<VisBaseEntity_cl> a = d->GetSegmentA();
  m_Owner->RemoveComponent(d);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_TRUE(a->IsDisposing());
  Frames(1);
  EXPECT_EQ(Entities("Wall"), 0);
}

// A segment's prefab may make effects and lights besides its entities: they go with the
// segment, as it passes its end and when the component comes off its owner, so that an
// endless elevator leaves no light or effect behind.
TEST_F(PrefabMover, ASegmentsEffectsAndLightsGoWithIt) {
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);  // the particle effect files
  VisParticleGroupManager_cl& groups = VisParticleGroupManager_cl::GlobalManager();
  const int lights = Vision::Game.GetLightSourceCount();
  const int effects = groups.GetEffectCount();
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Lamp.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP, 0.5f);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  ASSERT_NE(c->GetSegmentA(), nullptr);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), lights + 1);
  EXPECT_EQ(groups.GetEffectCount(), effects + 1);
  // Segments come and go: at most two stand at a time, each with its light and effect.
  Frames(200);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  EXPECT_LE(Vision::Game.GetLightSourceCount(), lights + 2);
  EXPECT_LE(groups.GetEffectCount(), effects + 2);
  m_Owner->RemoveComponent(c);
  Frames(1);
  EXPECT_EQ(Entities("Wall"), 0);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), lights);
  EXPECT_EQ(groups.GetEffectCount(), effects);
}

namespace {
std::vector<uint8_t> Archive(char version, const char* file = "Shaft.vprefab") {
  VArchive ar;
  ar.OpenForWriting();
  ar << version << 0.5f;
  if (version > 3) ar << 3.0f;
  if (version > 1) ar << hkvVec3(1, 2, 3);
  ar << VString(file) << VString("Link");
  if (version > 2) ar << VString("Stop");
  ar << (int32_t)BACKGROUND_NONE;
  return ar.GetBuffer();
}
bool Load(VDirectingOfPrefabComponent& c, const std::vector<uint8_t>& bytes) {
  VArchive ar;
  ar.OpenForReading(bytes.data(), bytes.size());
  c.Serialize(ar);
  return !ar.IsInErrorState();
}
}  // namespace

TEST_F(PrefabMover, ArchiveVersions) {
  struct Known {
    char version;
    float time;
    float offsetZ;
    const char* stop;
  } known[] = {{1, 5.0f, 0.0f, ""}, {2, 5.0f, 3.0f, ""}, {3, 5.0f, 3.0f, "Stop"}, {4, 3.0f, 3.0f, "Stop"}};
  for (const Known& k : known) {
    VSmartPtr<VDirectingOfPrefabComponent> c = new VDirectingOfPrefabComponent();
    ASSERT_TRUE(Load(*c, Archive(k.version))) << (int)k.version;
    EXPECT_FLOAT_EQ(c->Speed, 0.5f);
    EXPECT_FLOAT_EQ(c->GetTimeofDirecting(), k.time);
    EXPECT_FLOAT_EQ(c->GetPositionOffset().z, k.offsetZ);
    EXPECT_STREQ(c->LinkObjKey.AsChar(), "Link");
    EXPECT_STREQ(c->LinkObjStopKey.AsChar(), k.stop);
    EXPECT_NE(c->GetPrefab(), nullptr);
  }
  // Strings are read up to 1024 bytes; a newer version and a cut archive are refused.
  VSmartPtr<VDirectingOfPrefabComponent> c = new VDirectingOfPrefabComponent();
  ASSERT_TRUE(Load(*c, Archive(4, std::string(3000, 'a').c_str())));
  EXPECT_EQ(c->PrefabFile.GetLength(), 1024);
  std::vector<uint8_t> newer = Archive(4);
  newer[0] = 5;
  VSmartPtr<VDirectingOfPrefabComponent> d = new VDirectingOfPrefabComponent();
  Load(*d, newer);
  EXPECT_TRUE(LogHas("archive version 5 is not known"));
  EXPECT_FLOAT_EQ(d->Speed, 2.3f);
  const std::vector<uint8_t> good = Archive(4);
  VSmartPtr<VDirectingOfPrefabComponent> e = new VDirectingOfPrefabComponent();
  EXPECT_FALSE(Load(*e, std::vector<uint8_t>(good.begin(), good.end() - 2)));
  EXPECT_FLOAT_EQ(e->Speed, 2.3f);
  EXPECT_TRUE(e->PrefabFile.IsEmpty());
}

TEST_F(PrefabMover, StaticMeshInstancesGoWithTheScene) {
  VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
  QV_SKIP_IF_TAKEN(c, m_Owner);
  VisStaticMeshInstanceWeakRef ref = m_Owner;
  VWeakRef<VDirectingOfPrefabComponent> comp = c;
  EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 1);
  Vision::UnloadScene();
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(Vision::Game.GetStaticMeshInstanceCount(), 0);
  EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

namespace {
// What the scene script's host function does (the script calls HostAction()).
std::function<void()> g_ScriptAction;
int HostActionFromScript(lua_State*) {
  if (g_ScriptAction) g_ScriptAction();
  return 0;
}
}  // namespace

// The scene script that a stop calls takes components off (its own and the next one in
// the manager's list) and clears the manager: the per-frame walk goes on without
// calling what went, and nothing freed is touched.
TEST_F(PrefabMover, TheStopScriptTakesComponentsOffDuringTheFrame) {
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().InitScripting());
  lua_register(VScriptResourceManager::GlobalManager().GetMasterState(), "HostAction", HostActionFromScript);
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().SetSceneScriptText("function OnDirectingOfPrefab(n) HostAction() end"));
  const VOnExit forgetAction([] { g_ScriptAction = nullptr; });  // however the test ends
  VTestHandle<VDirectingOfPrefabComponent> first = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_START);
  QV_SKIP_IF_TAKEN(first, m_Owner);
  const VTestHandle<VisStaticMeshInstance_cl> firstOwner = m_Owner;
  VTestHandle<VDirectingOfPrefabComponent> second = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_START);
  QV_SKIP_IF_TAKEN(second, m_Owner);
  const VTestHandle<VisStaticMeshInstance_cl> secondOwner = m_Owner;
  for (VDirectingOfPrefabComponent* c : {first, second}) c->TimeofDirecting = 0.0f;
  Frames(1);
  QV_SKIP_IF_TAKEN(first, second);
  int calls = 0;
  g_ScriptAction = [&] {
    ++calls;
    // (the host may have taken either off already)
    if (first && firstOwner) firstOwner->RemoveComponent(first.Get());
    if (second && secondOwner) secondOwner->RemoveComponent(second.Get());
  };
  first->SetStatus(BACKGROUND_ELEVATOR_STOP);
  QV_SKIP_IF_TAKEN(first, second);
  second->SetStatus(BACKGROUND_ELEVATOR_STOP);
  Frames(12);
  EXPECT_EQ(calls, 1);  // the second was taken off before its turn
  EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0);

  // A stop that clears the manager (as the world going does) in the middle of a walk.
  VTestHandle<VDirectingOfPrefabComponent> third = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_START);
  QV_SKIP_IF_TAKEN(third, m_Owner);
  VTestHandle<VDirectingOfPrefabComponent> fourth = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_START);
  QV_SKIP_IF_TAKEN(fourth, m_Owner);
  for (VDirectingOfPrefabComponent* c : {third, fourth}) c->TimeofDirecting = 0.0f;
  Frames(1);
  QV_SKIP_IF_TAKEN(third, fourth);
  calls = 0;
  g_ScriptAction = [&] {
    ++calls;
    VDirectingOfPrefabComponentManager::GlobalManager().Clear();
  };
  third->SetStatus(BACKGROUND_ELEVATOR_STOP);
  QV_SKIP_IF_TAKEN(third, fourth);
  fourth->SetStatus(BACKGROUND_ELEVATOR_STOP);
  Frames(12);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0);
  g_ScriptAction = nullptr;
}

// The last step of a stop moves the segments, which a host's component on a segment hears
// and takes the directing component away there: the component ends nothing more (no call
// of the scene script for a component that is gone).
TEST_F(PrefabMover, ASegmentsMoveMayTakeTheComponentAwayBeforeTheStop) {
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().InitScripting());
  ASSERT_TRUE(VScriptResourceManager::GlobalManager().SetSceneScriptText("function OnDirectingOfPrefab(n) _G.stopped = n end"));
  lua_State* L = VScriptResourceManager::GlobalManager().GetMasterState();
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "RemoveAllComponents" : "RemoveComponent");
    lua_pushnil(L);
    lua_setglobal(L, "stopped");
    VTestHandle<VDirectingOfPrefabComponent> c = Mover("Shaft.vprefab", 0.001f, BACKGROUND_ELEVATOR_LOOP);
    QV_SKIP_IF_TAKEN(c, m_Owner);
    VTestHandle<VisStaticMeshInstance_cl> owner = m_Owner;
    Frames(3);
    QV_SKIP_IF_TAKEN(c, owner);
    c->SetStatus(BACKGROUND_ELEVATOR_STOP);
    Frames(3);  // B is spawned with its stop marker
    QV_SKIP_IF_TAKEN(c, owner);
    ASSERT_NE(c->GetStopMarker(), nullptr);
    Frames(3);  // one step before the end
    QV_SKIP_IF_TAKEN(c, owner);
    ASSERT_EQ(c->GetStatus(), BACKGROUND_ELEVATOR_STOP);
    VisBaseEntity_cl* segment = c->GetSegmentA() ? c->GetSegmentA() : c->GetSegmentB();
    ASSERT_NE(segment, nullptr);
    const VSmartPtr<MoveHook> hook = new MoveHook();  // the segment goes with the component
    ASSERT_TRUE(segment->AddComponent(hook));
    hook->m_OnMove = [owner, c, all] {
      if (all) owner->RemoveAllComponents();
      else owner->RemoveComponent(c);
    };
    Frames(1);
    QV_SKIP_IF_TAKEN(owner);
    EXPECT_EQ(hook->m_iMoves, 1);
    EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0);
    lua_getglobal(L, "stopped");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    owner->DisposeObject();
    Frames(1);
  }
}
