// The alpha static entity: its three switches change the surfaces of its mesh and the
// planar waters of its prefab instance, and every road that ends a switch puts back
// what it changed: the switch turned off (by itself or by another switch), the entity
// disposed at the end of a frame, the scene unloaded, the engine shut down. Surface
// keeping as the entity uses it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EnginePlugin/PlanarWater_cl.h"
#include "Vision/IVObjectComponent.h"
#include "EnginePlugin/VPrefab.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"
#include "Renderer/Surfaces/VKeepSurfaces.h"
#include "Support/EffectTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {

// What a surface looks like: the state the switches change.
struct SurfaceState {
  int transparency, depthWrite, lightingMode;
  std::string effect, params;
  int flags;
  const VCompiledTechnique* technique;
  // Techniques compare by pointer, so another technique of the same name would count as a change.
  // The effect object itself is not compared, because a restored effect may be a new object with
  // the same name, parameters and flags.
  bool operator==(const SurfaceState& o) const {
    return transparency == o.transparency && depthWrite == o.depthWrite && lightingMode == o.lightingMode && effect == o.effect &&
           params == o.params && flags == o.flags && technique == o.technique;
  }
};
std::ostream& operator<<(std::ostream& os, const SurfaceState& s) {
  return os << "{" << s.transparency << "," << s.depthWrite << "," << s.lightingMode << ",'" << s.effect << "','" << s.params << "',"
            << s.flags << "," << s.technique << "}";
}
// Flags of -1 stand for no effect at all. An effect without a source name also reads as an empty
// name but keeps its own flags, so the two cases stay apart: one built from (nullptr, "Soft=1", 7)
// gives "", "Soft=1", 7.
SurfaceState StateOf(const VisSurface_cl* s) {
  const VCompiledEffect* e = s->GetEffect();
  return {s->GetTransparency(), s->GetDepthWrite(), s->GetLightingMode(), e && e->GetSourceEffectName() ? e->GetSourceEffectName() : "",
          e ? e->GetParamString() : "", e ? e->GetCreationFlags() : -1, s->GetTechnique()};
}

struct WaterState {
  int hook, flags;
  bool resolve;
  bool operator==(const WaterState& o) const { return hook == o.hook && flags == o.flags && resolve == o.resolve; }
};
WaterState StateOf(const PlanarWater_cl* w) { return {w->GetRenderHook(), w->GetWaterFlags(), w->GetResolveColorBuffer()}; }

// The values go into the trace messages as numbers, so a failure in switch 2 means DEPTH.
enum Switch { ALPHA, TEMPITEM, DEPTH };
void Turn(VAlphaStaticEntity_cl* e, Switch s, bool on) {
  switch (s) {
    case ALPHA: e->SetActive(on); break;
    case TEMPITEM: e->SetActive_TempItem(on); break;
    case DEPTH: e->SetActive_Depth(on); break;
  }
}

// The fixture holds its own references to the mesh, the techniques and the waters, so their state
// can still be read after the entity, the scene or the engine has gone.
struct AlphaStatic : ::testing::Test {
  VSmartPtr<VDynamicMesh> mesh;
  VCompiledTechniquePtr glowTechnique, toonTechnique;
  PlanarWaterPtr pond, lake;
  VPrefabInstanceInfo prefab;
  std::vector<SurfaceState> before;
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
    // Three surfaces: a fullbright effect, a toon effect with flags, none.
    mesh = new VDynamicMesh("Models\\Wall.model");
    mesh->AddSurface("Glow", "vMaterialFullbrightGlow");
    mesh->AddSurface("Toon", nullptr);
    mesh->AddSurface("Bare", nullptr);
    glowTechnique = new VCompiledTechnique("Glow");
    toonTechnique = new VCompiledTechnique("Toon");
    mesh->GetSurface(0)->SetParamText("Shine=1");
    // Sets the surface's own effect again, only to put the technique beside it.
    mesh->GetSurface(0)->SetEffect(mesh->GetSurface(0)->GetEffect(), glowTechnique);
    mesh->GetSurface(1)->SetEffect(new VCompiledEffect("Toon", "Edge=2", 5), toonTechnique);
    // Each surface gets one value that differs from the other two surfaces (depth write 0,
    // transparency 1, lighting mode 1), so a restore that wrote one fixed set of values to all of
    // them would fail.
    mesh->GetSurface(0)->SetDepthWrite(0);
    mesh->GetSurface(1)->SetTransparency(1);
    mesh->GetSurface(2)->SetLightingMode(1);
    // Must come after the whole set-up and before any switch, since ExpectRestored measures
    // against this snapshot.
    for (const auto& s : mesh->GetSurfaces()) before.push_back(StateOf(s));
    pond = new PlanarWater_cl();
    // The waters differ in flags and in resolve: pond is {0x8000, 4, false} and lake {0x8000, 0,
    // true}. Each must get its own state back, not a common default.
    pond->SetRenderHook(0x8000);
    pond->SetWaterFlags(4);
    lake = new PlanarWater_cl();
    lake->SetResolveColorBuffer(true);
  }
  void TearDown() override {
    Vision::DeInit();
    // Empties the shared records after the shutdown, so that one test's leftovers cannot upset the
    // counts of the next.
    VKeepSurfaces::GetInstance()->Cleanup();
  }
  VAlphaStaticEntity_cl* Make(bool withPrefab = true) {
    auto* e = static_cast<VAlphaStaticEntity_cl*>(Vision::Game.CreateEntity("VAlphaStaticEntity_cl", hkvVec3()));
    EXPECT_NE(e, nullptr);
    e->SetMesh(mesh.GetPtr());
    if (withPrefab) {
      // Replaces the whole list, which drops the entities of earlier rounds. The entity is an
      // instance of its own prefab too, yet the tests expect a water count of 2, so it must not be
      // counted as a water. The references are weak and keep nothing alive.
      prefab.m_Instances = {VWeakRef<VisTypedEngineObject_cl>(e), VWeakRef<VisTypedEngineObject_cl>(pond.GetPtr()),
                            VWeakRef<VisTypedEngineObject_cl>(lake.GetPtr())};
      e->SetFrom(&prefab);
    }
    return e;
  }
  SurfaceState Now(int i) const { return StateOf(mesh->GetSurface(i)); }
  // Checks surfaces, records and waters together: a surface that looks right while its record
  // remains is still a failure. It reads both waters, so neither may be null.
  void ExpectRestored(const char* road) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Now(i), before[(size_t)i]) << road << " surface " << i;
    EXPECT_EQ(VKeepSurfaces::GetInstance()->GetCount(), 0) << road;
    EXPECT_TRUE(StateOf(pond) == (WaterState{0x8000, 4, false})) << road;
    EXPECT_TRUE(StateOf(lake) == (WaterState{0x8000, 0, true})) << road;
  }
  // All three switches set transparency to 2 and differ in the rest. ALPHA takes every effect
  // away, DEPTH takes the fullbright one and changes depth write and lighting mode, and TEMPITEM
  // leaves all of these alone.
  void ExpectSwitched(Switch s) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Now(i).transparency, 2) << i;
    const bool effectsGo = s == ALPHA;
    EXPECT_EQ(Now(0).effect, effectsGo || s == DEPTH ? "" : "vMaterialFullbrightGlow");
    EXPECT_EQ(Now(1).effect, effectsGo ? "" : "Toon");
    // Surface 0 began with depth write 0, so a 1 here can only come from the depth switch.
    EXPECT_EQ(Now(0).depthWrite, s == DEPTH ? 1 : 0);
    EXPECT_EQ(Now(2).lightingMode, s == DEPTH ? 2 : 1);
    EXPECT_EQ(VKeepSurfaces::GetInstance()->GetCount(), 2);  // the bare surface has no effect to keep
    // Both waters end in the same state, whatever they had before; 32 is the entity's
    // g_iWaterRenderHook.
    for (const PlanarWater_cl* w : {pond.GetPtr(), lake.GetPtr()}) EXPECT_TRUE(StateOf(w) == (WaterState{32, 1, true}));
  }
};

}  // namespace

TEST_F(AlphaStatic, EverySwitchIsUndoneByEveryRoad) {
  struct Road {
    const char* name;
    // Ends the switch that is on. The road by another switch uses TEMPITEM against ALPHA, and
    // ALPHA against the other two.
    std::function<void(VAlphaStaticEntity_cl*, Switch)> end;
  } roads[] = {
      {"turned off", [](VAlphaStaticEntity_cl* e, Switch s) { Turn(e, s, false); }},
      {"turned off by another switch", [](VAlphaStaticEntity_cl* e, Switch s) { Turn(e, s == ALPHA ? TEMPITEM : ALPHA, false); }},
      {"disposed at the end of a frame",
       [](VAlphaStaticEntity_cl* e, Switch) {
         // Remove alone is not enough here: the disposal comes with the end of the frame, so a
         // frame has to run before the state is checked.
         e->Remove();
         Vision::RunFrame(0.016f);
       }},
      {"scene unloaded", [](VAlphaStaticEntity_cl*, Switch) { Vision::UnloadScene(); }},
      {"disposed while kept alive elsewhere",
       [](VAlphaStaticEntity_cl* e, Switch) {
         // The extra reference keeps the object alive past its disposal, so the restore cannot
         // depend on the destructor, and IsActive can still be asked afterwards.
         VSmartPtr<VisBaseEntity_cl> keep = e;
         e->Remove();
         Vision::RunFrame(0.016f);
         EXPECT_FALSE(e->IsActive());
       }},
      {"shut down",
       [](VAlphaStaticEntity_cl*, Switch) {
         Vision::DeInit();
         // Starts the engine again because the rest of the round, and the rounds after it, still
         // use it.
         Vision::Init();
       }},
  };
  // Three switches by six roads make 18 rounds on one mesh and one pair of waters, so each round
  // also relies on the one before having restored them.
  for (Switch s : {ALPHA, TEMPITEM, DEPTH})
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(road.name) + " switch " + std::to_string((int)s));
      VAlphaStaticEntity_cl* e = Make();
      // Taken before the switch goes on, so the difference of 2 below is one update for on and one
      // for off.
      const int flagUpdates = mesh->GetMaterialFlagUpdateCount();
      Turn(e, s, true);
      EXPECT_TRUE(e->IsActive());
      ExpectSwitched(s);
      EXPECT_EQ(e->GetWaterCount(), 2);
      road.end(e, s);
      ExpectRestored(road.name);
      // The depth switch brings the mesh's material flags up to date both ways.
      if (s == DEPTH) { EXPECT_EQ(mesh->GetMaterialFlagUpdateCount() - flagUpdates, 2); }
      // Roads that merely turn the switch off leave the entity in the game; it has to go before
      // the next round makes its own.
      if (Vision::Game.IsEntityInGame(e)) e->Remove();
      Vision::RunFrame(0.016f);
    }
}

TEST_F(AlphaStatic, AnEffectComesBackWithItsNameParametersFlagsAndTechnique) {
  VAlphaStaticEntity_cl* e = Make();
  // Counted after the set-up has made its effects, so only those made by the restore show in the
  // difference.
  const int created = Vision::Shaders.GetCreatedEffectCount();
  e->SetActive(true);
  e->SetActive(true);  // changes the surfaces once
  // Two records for two calls on three surfaces: the bare surface has no effect to keep, and the
  // second call adds nothing.
  EXPECT_EQ(LogCount("Function Call(VKeepSurfaces::Set) : Alloc VSurfaceInfo("), 2);
  EXPECT_TRUE(LogHas(", Toon, Edge=2)"));
  e->SetActive(false);
  EXPECT_EQ(Vision::Shaders.GetCreatedEffectCount() - created, 2);  // made again by name
  // The values stand in the order of SurfaceState: transparency, depth write, lighting mode,
  // effect, parameters, flags, technique.
  EXPECT_EQ(Now(1), (SurfaceState{1, 1, 0, "Toon", "Edge=2", 5, toonTechnique}));
  EXPECT_EQ(Now(0), (SurfaceState{0, 0, 0, "vMaterialFullbrightGlow", "Shine=1", 0, glowTechnique}));
  EXPECT_EQ(LogCount("Function Call(VKeepSurfaces::Remove) : De-Alloc VSurfaceInfo("), 2);
  e->SetActive(false);  // inactive: nothing
  EXPECT_EQ(LogCount("De-Alloc"), 2);
}

TEST_F(AlphaStatic, TheDepthSwitchTakesOnlyFullbrightEffectsAway) {
  // The name lacks the final "t" of "vMaterialFullbright", while surface 0's name goes on after
  // it. The pair marks the edge of the name match: the longer name is taken, the shorter one
  // stays.
  mesh->GetSurface(1)->SetEffect(new VCompiledEffect("vMaterialFullbrigh", "", 0), nullptr);  // one letter short
  VAlphaStaticEntity_cl* e = Make(false);
  e->SetActive_Depth(true);
  EXPECT_EQ(Now(0).effect, "");
  EXPECT_EQ(Now(1).effect, "vMaterialFullbrigh");
  e->SetActive_Depth(false);
  EXPECT_EQ(Now(0).effect, "vMaterialFullbrightGlow");
}

TEST_F(AlphaStatic, SurfacesOfOneEffectComeBackWithTheParametersKeptFirst) {
  // Surfaces 1 and 2 now share the effect "Toon" with different parameters. Surface 1 is kept
  // first with "Edge=2", and the record of surface 2 takes its parameters from that one, so
  // "Edge=9" does not come back.
  mesh->GetSurface(2)->SetEffect(new VCompiledEffect("Toon", "Edge=9", 5), toonTechnique);
  VAlphaStaticEntity_cl* e = Make(false);
  e->SetActive(true);
  e->SetActive(false);
  EXPECT_EQ(Now(2).params, "Edge=2");
  EXPECT_EQ(Now(1).params, "Edge=2");
}

TEST_F(AlphaStatic, WithoutAMeshOrAPrefabTheSwitchesDoLess) {
  auto* bare = static_cast<VAlphaStaticEntity_cl*>(Vision::Game.CreateEntity("VAlphaStaticEntity_cl", hkvVec3()));
  bare->SetActive(true);
  // Without a mesh the switch does not even count as on.
  EXPECT_FALSE(bare->IsActive());
  VAlphaStaticEntity_cl* e = Make(false);
  e->SetActive_TempItem(true);
  EXPECT_TRUE(e->IsActive());
  // With a mesh but no prefab the surfaces still switch, while the waters are neither found nor
  // touched.
  EXPECT_EQ(e->GetWaterCount(), 0);
  EXPECT_TRUE(StateOf(pond) == (WaterState{0x8000, 4, false}));
  e->SetActive_TempItem(false);
  ExpectRestored("no prefab");
}

TEST_F(AlphaStatic, AWaterThatWentIsForgottenAndTheOthersComeBack) {
  VAlphaStaticEntity_cl* e = Make();
  e->SetActive(true);
  // Drops the fixture's reference; the prefab's is weak. The entity must not rely on the water
  // still being there when it switches off.
  lake = nullptr;  // the water is destroyed while switched
  e->SetActive(false);
  EXPECT_EQ(e->GetWaterCount(), 0);
  // Only the pond is checked, because ExpectRestored would read the lake, which is null now.
  EXPECT_TRUE(StateOf(pond) == (WaterState{0x8000, 4, false}));
}

TEST_F(AlphaStatic, ItsValuesAreKeptAndItThinksOnce) {
  VTestHandle<VAlphaStaticEntity_cl> e = Make(false);
  EXPECT_EQ(e->GetAlpha(), 1.0f);
  // 0.25 and 0.5 are exact in binary floating point, so comparing with EXPECT_EQ is sound.
  e->SetAlpha(0.25f);
  EXPECT_EQ(e->GetAlpha(), 0.25f);
  e->SetAdditivecolor(hkvVec3(1, 0.5f, 0));
  EXPECT_EQ(e->GetAdditivecolor().y, 0.5f);
  e->SetCollisionLayer(7);
  EXPECT_EQ(e->GetCollisionLayer(), 7u);
  EXPECT_EQ(e->GetKindValue(), 0);
  EXPECT_EQ(VAlphaStaticEntity_cl::g_iWaterRenderHook, 32);
  Vision::RunFrame(0.016f);
  Vision::RunFrame(0.016f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FALSE(e->GetThinkFunctionStatus());
}

// Two entities made from one prefab share the mesh's surfaces and the prefab's
// waters: each surface and each water keeps the state it had before the first switch,
// and gets it back only when the last entity lets go, by whatever road.
TEST_F(AlphaStatic, EntitiesOfOnePrefabPutBackTheSharedStateWhenTheLastLetsGo) {
  struct Order {
    const char* name;
    // Lets go of the first entity while the second stays on, then of the second.
    std::function<void(VAlphaStaticEntity_cl*, Switch)> first, second;
  } orders[] = {
      {"A off, then B off", [](VAlphaStaticEntity_cl* a, Switch s) { Turn(a, s, false); },
       [](VAlphaStaticEntity_cl* b, Switch s) { Turn(b, s, false); }},
      {"A disposed, then B off",
       [](VAlphaStaticEntity_cl* a, Switch) {
         // The second entity stays switched on through this frame, so the disposal of the first
         // must leave the shared surfaces and waters switched.
         a->Remove();
         Vision::RunFrame(0.016f);
       },
       [](VAlphaStaticEntity_cl* b, Switch s) { Turn(b, s, false); }},
      {"B left on, A off, then the scene unloaded", [](VAlphaStaticEntity_cl* a, Switch s) { Turn(a, s, false); },
       [](VAlphaStaticEntity_cl*, Switch) { Vision::UnloadScene(); }},
      {"A destroyed while held elsewhere, then B disposed",
       [](VAlphaStaticEntity_cl* a, Switch) {
         VSmartPtr<VisBaseEntity_cl> keep = a;
         a->Remove();
         Vision::RunFrame(0.016f);
       },
       [](VAlphaStaticEntity_cl* b, Switch) {
         b->Remove();
         Vision::RunFrame(0.016f);
       }},
  };
  // Three switches, four orders and both sequences make 24 rounds.
  for (Switch s : {ALPHA, TEMPITEM, DEPTH})
    for (const Order& order : orders)
      for (bool secondFirst : {false, true}) {
        SCOPED_TRACE(std::string(order.name) + (secondFirst ? " (B let go first)" : "") + " switch " + std::to_string((int)s));
        VTestHandle<VAlphaStaticEntity_cl> a = Make();
        // Made without the prefab because Make would overwrite the instance list and drop the
        // first entity from it; the prefab is joined by hand in the next two lines.
        VTestHandle<VAlphaStaticEntity_cl> b = Make(false);
        b->SetFrom(&prefab);
        prefab.m_Instances.emplace_back(b);
        Turn(a, s, true);
        // The surfaces and waters are already changed when the second entity switches on. If it
        // took what it finds for the original state, the pond would come back as {32, 1, true}
        // instead of {0x8000, 4, false}.
        Turn(b, s, true);
        ExpectSwitched(s);
        // Swapping the handles lets the entity that switched on last go first, so neither the
        // first nor the last to switch on may be the sole owner of the kept state.
        if (secondFirst) std::swap(a, b);
        order.first(a, s);
        QV_SKIP_IF_TAKEN(b);
        ExpectSwitched(s);  // the other one still holds every surface and water
        order.second(b, s);
        ExpectRestored(order.name);
        // Some orders have already taken an entity out of the game, so a handle may be empty here.
        for (VAlphaStaticEntity_cl* e : {a.Get(), b.Get()})
          if (e && Vision::Game.IsEntityInGame(e)) e->Remove();
        Vision::RunFrame(0.016f);
      }
}

// A switch that takes effects away puts back what was there, also where the effect
// cannot be made again by name: an effect without a source resource, or a technique
// without an effect.
TEST_F(AlphaStatic, AnEffectWithoutASourceOrATechniqueWithoutAnEffectComesBack) {
  VCompiledEffectPtr sourceless = new VCompiledEffect(nullptr, "Soft=1", 7);
  VCompiledTechniquePtr bareTechnique = new VCompiledTechnique("Bare");
  mesh->GetSurface(1)->SetEffect(sourceless, toonTechnique);
  mesh->GetSurface(2)->SetEffect(nullptr, bareTechnique);
  // The set-up's snapshot no longer fits the two surfaces just changed, so it is taken again.
  before.clear();
  for (const auto& s : mesh->GetSurfaces()) before.push_back(StateOf(s));
  for (Switch s : {ALPHA, DEPTH, TEMPITEM}) {
    SCOPED_TRACE((int)s);
    VAlphaStaticEntity_cl* e = Make(false);
    Turn(e, s, true);
    // Only ALPHA clears these two surfaces. DEPTH leaves them because neither has a fullbright
    // effect, and TEMPITEM takes no effects.
    if (s == ALPHA) {
      EXPECT_EQ(mesh->GetSurface(1)->GetEffect(), nullptr);
      EXPECT_EQ(mesh->GetSurface(2)->GetTechnique(), nullptr);
    }
    Turn(e, s, false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Now(i), before[(size_t)i]) << "surface " << i;
    // Compares the object itself: with no name to make it from, the very same effect has to
    // return. A look-alike with equal parameters and flags would pass the state comparison above.
    EXPECT_EQ(mesh->GetSurface(1)->GetEffect(), sourceless.GetPtr());
    EXPECT_EQ(mesh->GetSurface(2)->GetEffect(), nullptr);
    EXPECT_EQ(mesh->GetSurface(2)->GetTechnique(), bareTechnique.GetPtr());
    EXPECT_EQ(VKeepSurfaces::GetInstance()->GetCount(), 0);
    e->Remove();
    Vision::RunFrame(0.016f);
  }
}

