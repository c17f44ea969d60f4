#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Components/DecalParticle/DecalParticleComponent.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "Base/VDispatch.h"
#include "Effects/CreateLODParticleEffect.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/SystemOption.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Support/ActAtCallOut.h"
#include "Support/LeakCheck.h"
#include "Support/SweepHostException.h"
#include "Support/SystemOptionScope.h"

namespace {
class LODParticleTest : public ::testing::Test {
 protected:
  SystemOptionScope m_Options;
  void TearDown() override { VisParticleGroupManager_cl::GlobalManager().RemoveAll(); }
  VisParticleEffectFilePtr MakeFile(std::initializer_list<const char*> groups) {
    VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
    for (const char* g : groups) file->AddDescriptor(g, "Particles", 1.0f)->m_fFadeStart = 50.0f;
    return file;
  }
};
}  // namespace

TEST(LODParticleLevel, TableByQualityRow) {
  struct { int row; float d; int lod; } cases[] = {
      {1, 2000, 1}, {1, 2500, 2}, {1, 1499.9f, 0}, {2, 1999, 0}, {2, 2000, 1}, {0, 0, 1}, {0, 1500, 2}, {2, NAN, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(GetLODParticleLevel(c.row, c.d), c.lod) << c.row << " " << c.d;
}

TEST_F(LODParticleTest, ChecksAndGroupSetUp) {
  VLODParticleSettings s;
  s.m_iQualityRow = 1;
  s.m_fVisibleDistance = 5000.0f;
  VisParticleEffectFilePtr file = MakeFile({"fx_a", "fx_b"});
  file->GetDescriptor(1)->m_fFarDistance = 700.0f;
  EXPECT_EQ(CreateLODParticleEffect(hkvVec3(0, 0, 0), nullptr, hkvVec3(), 0, true, true, s), nullptr);
  EXPECT_EQ(CreateLODParticleEffect(hkvVec3(5001, 0, 0), file, hkvVec3(), 0, true, false, s), nullptr);
  VisParticleEffect_cl* edge = CreateLODParticleEffect(hkvVec3(5000, 0, 0), file, hkvVec3(), 0, true, false, s);
  ASSERT_TRUE(edge);  // equal distance still creates
  EXPECT_EQ(edge->GetLOD(), 2);
  VisParticleEffect_cl* far = CreateLODParticleEffect(hkvVec3(1e6f, 0, 0), file, hkvVec3(), 3, false, false, s);
  ASSERT_TRUE(far);
  ParticleGroupBase_cl* a = far->GetParticleGroup(0);
  ParticleGroupBase_cl* b = far->GetParticleGroup(1);
  EXPECT_EQ(a->GetFadeMode(), FADEMODE_CUSTOM);
  EXPECT_EQ(a->GetFadeStart(), 50.0f);
  EXPECT_EQ(a->GetFadeEnd(), 5000.0f);
  EXPECT_EQ(a->m_fFarClipDistance, 5000.0f);
  EXPECT_EQ(b->m_fFarClipDistance, 700.0f);
  EXPECT_EQ(a->m_iClipFlags & 0xE0u, 0x40u);
}

TEST_F(LODParticleTest, GroupCapAndLife) {
  VLODParticleSettings s;
  VisParticleEffectFilePtr file = MakeFile({"g"});
  VisParticleGroupManager_cl& manager = VisParticleGroupManager_cl::GlobalManager();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, true, s));
  EXPECT_EQ(manager.GetParticleGroupCount(), 1000);
  ASSERT_TRUE(CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, true, s));  // exactly 1000 still allowed
  EXPECT_EQ(CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, true, s), nullptr);
  EXPECT_TRUE(CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, false, s));
  // Groups live one second; effects marked remove-when-finished leave the manager then.
  manager.GetEffect(0)->SetRemoveWhenFinished(true);
  manager.Tick(0.5f);
  EXPECT_EQ(manager.GetEffectCount(), 1002);
  manager.Tick(0.5f);
  EXPECT_EQ(manager.GetEffectCount(), 1001);
  EXPECT_EQ(manager.GetParticleGroupCount(), 0);
}

TEST_F(LODParticleTest, DecalWordGivesADecalComponent) {
  VLODParticleSettings s;
  struct { const char* name; bool decal; } cases[] = {{"fx_decal", true}, {"decal_fx", false}, {"decalfx", false}, {"FX Decal", true}};
  for (const auto& c : cases) {
    VisParticleEffectFilePtr file = MakeFile({c.name});
    VisParticleEffect_cl* e = CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, false, s);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetComponentOfType<DecalParticleComponent>() != nullptr, c.decal) << c.name;
  }
}

#ifdef QV_CALL_OUT_SWEEP
namespace {
// The host removes every particle effect at the next call out of a component joining an
// object (heard where the engine marks it); the hook in place before goes on hearing all.
class RemoveEffectsAsAComponentJoins {
 public:
  RemoveEffectsAsAComponentJoins() : m_Previous(VCallOutSweep::GetHook()) {
    s_pActive = this;
    VCallOutSweep::SetHook(&Heard);
  }
  ~RemoveEffectsAsAComponentJoins() {
    VCallOutSweep::SetHook(m_Previous);
    s_pActive = nullptr;
  }
  RemoveEffectsAsAComponentJoins(const RemoveEffectsAsAComponentJoins&) = delete;
  RemoveEffectsAsAComponentJoins& operator=(const RemoveEffectsAsAComponentJoins&) = delete;
  int Runs() const { return m_iRuns; }

 private:
  static void Heard(const VCallOutPlace& place) {
    RemoveEffectsAsAComponentJoins* self = s_pActive;
    if (self->m_Previous) self->m_Previous(place);
    if (self->m_iRuns > 0 || std::string(place.m_szFunction) != "AddComponent") return;
    ++self->m_iRuns;
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  }
  static inline RemoveEffectsAsAComponentJoins* s_pActive = nullptr;
  VCallOutSweep::Hook m_Previous;
  int m_iRuns = 0;
};
}  // namespace
#endif

// The decal component joins the effect as it is made: a host that removes every particle
// effect there gets none (before, the effect freed under it was answered).
TEST_F(LODParticleTest, AnEffectRemovedAsItsDecalComponentJoinsIsNotAnswered) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VLODParticleSettings s;
  for (bool removed : {true, false}) {
    VisParticleEffectFilePtr file = MakeFile({"fx_decal"});
    VisParticleEffect_cl* e = nullptr;
    int runs = 0;
    if (removed) {
      RemoveEffectsAsAComponentJoins host;
      e = CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, false, s);
      runs = host.Runs();
    } else {
      e = CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, false, s);
    }
    EXPECT_EQ(runs, removed ? 1 : 0);
    if (removed) {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), 0);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_NE(e->GetComponentOfType<DecalParticleComponent>(), nullptr);
      EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), 1);
    }
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  }
#endif
}

// A host's exception at any call out of the making (the decal component joining the effect)
// goes on to the caller, who never had the effect: the effect is taken out of the world (no
// live effect is left in the manager) and the component it made goes with it.
TEST_F(LODParticleTest, AnExceptionAsTheDecalComponentJoinsLeavesNothingMadeBehind) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VLODParticleSettings s;
  VisParticleEffectFilePtr file = MakeFile({"fx_decal"});
  int thrown = 0;
  for (int n = 1;; ++n) {
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      try {
        CreateLODParticleEffect(hkvVec3(), file, hkvVec3(), 0, false, false, s);
      } catch (const VSweepHostException&) {
        ++thrown;
        auto& manager = VisParticleGroupManager_cl::GlobalManager();
        int live = 0;
        for (int i = 0; i < manager.GetEffectCount(); ++i)
          if (VisParticleEffect_cl* e = manager.GetEffect(i); e && !e->IsDisposed()) ++live;
        EXPECT_EQ(live, 0) << "call out " << n;
      }
      acted = host.Acted();
    }
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    if (!acted) break;
  }
  EXPECT_GE(thrown, 1);
  EXPECT_FALSE(LeaksFound());
#endif
}

TEST_F(LODParticleTest, SettingsFollowTheGraphicsOptionsAndTheMainCamera) {
  SystemOption* options = SystemOption::GetInstance();
  VLODParticleSettings s = GetLODParticleSettings();
  EXPECT_EQ(s.m_iQualityRow, 0);  // particle visibility 0, no forced level
  EXPECT_EQ(s.m_fVisibleDistance, 5000.0f);  // the smaller of particle (5000) and object (10000) distances
  EXPECT_EQ(s.m_vCameraPos, hkvVec3(0, 0, 0));  // no main camera: the origin
  options->SetParticleVisibility(2);
  options->SetObjectVisibility(1);
  VisRenderContextPtr context = new VisRenderContext_cl(true);
  VSmartPtr<VisContextCamera_cl> camera = new VisContextCamera_cl();
  camera->SetPosition(hkvVec3(1000, 0, 0));
  context->SetCamera(camera);
  VisRenderContext_cl::SetMainRenderContext(context);
  s = GetLODParticleSettings();
  EXPECT_EQ(s.m_iQualityRow, 2);
  EXPECT_EQ(s.m_fVisibleDistance, 10000.0f);
  EXPECT_EQ(s.m_vCameraPos, hkvVec3(1000, 0, 0));
  // Level of detail by the distance to the camera: 1999 away with row 2 is full detail.
  VisParticleEffectFilePtr file = MakeFile({"g"});
  VisParticleEffect_cl* near = CreateLODParticleEffect(hkvVec3(2999, 0, 0), file, hkvVec3(), 0, true, false);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->GetLOD(), 0);
  // A forced quality level overrides the per-option levels.
  options->SetForceOption(1);
  s = GetLODParticleSettings();
  EXPECT_EQ(s.m_iQualityRow, 1);
  EXPECT_EQ(s.m_fVisibleDistance, 10000.0f);
  EXPECT_EQ(CreateLODParticleEffect(hkvVec3(1000, 0, 10001), file, hkvVec3(), 0, true, false), nullptr);  // beyond D
  options->SetForceOption(-1);
  VisRenderContext_cl::SetMainRenderContext(nullptr);
}
