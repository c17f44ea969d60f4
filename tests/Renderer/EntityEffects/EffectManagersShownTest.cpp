// The managers that are shown rather than timed (boss death, screen focusing), the
// sway and the window effect; an entity disposed while every manager holds it; and
// the lock switch of the pre-pass loops.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/EntityEffects/VPostProcessSway.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Renderer/ScreenEffects/VWindowEffectManager.h"
#include "Support/EffectTestSupport.h"
#include "Support/EngineScopes.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/VisCamera_cl.h"

namespace {
using Entities = std::vector<VisBaseEntity_cl*>;
const VColorRef kRed(255, 0, 0, 255);

// Two skinned entities serve all the tests. Only character has its effect flags declared here, so
// flag checks go through it, while weapon stands for a plain entity that is listed without being a
// mover.
struct ShownFixture : EffectFixture {
  VTestHandle<VisBaseEntity_cl> character;
  VTestHandle<VisBaseEntity_cl> weapon;
  void SetUp() override {
    EffectFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    character = MakeSkinnedEntity();
    weapon = MakeSkinnedEntity();
    CharacterFlags::Declare(character);
  }
  void TearDown() override {
    // The particle manager is global, so groups left by one test would still be there for the
    // next. The groups go before the resources they were made from, and both go before the base
    // fixture takes down the rest.
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
    EffectFixture::TearDown();
  }
  VisParticleEffect_cl* MakeEffect() { return MakeRingEffect(); }
  // Reads character only. The flag comes back as an int, which is why the tests compare with 1 and
  // 0 instead of using a boolean check.
  int Flag(ePostEffectFlag f) const { return CharacterFlags::Get(character, f); }
};
}  // namespace

// Boss death

TEST_F(ShownFixture, BossDeathIsShownWithOnePostProcessorAndHiddenWithEmptyLists) {
  VBossDeathDirectionManager m;
  EXPECT_TRUE(m.Show(frs));
  VBossDeathPostProcess* pp = m.GetPostProcess();
  ASSERT_NE(pp, nullptr);
  // Showing an effect that is already shown succeeds and keeps the same post-processor. The
  // pointer comparison and the count on the node together rule out a second one that was made but
  // not returned.
  EXPECT_TRUE(m.Show(frs));
  EXPECT_EQ(m.GetPostProcess(), pp);
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VBossDeathPostProcess)), 1);
  EXPECT_TRUE(pp->IsActive());
  EXPECT_EQ(m.GetState(), 3);
  // Both priorities are whole numbers below 2^24 (16777216), so a float holds them exactly and
  // EXPECT_EQ is enough. The pre-pass sits 1 below the sway pass, which the sway test expects at
  // 9999990.
  EXPECT_EQ(pp->GetPrePassContext()->GetPriority(), 9999989.0f);
  EXPECT_EQ(pp->GetTargetContext()->GetPriority(), 10003000.0f);
  // The mover brings its two listed entities and the separate add brings weapon a second time: 2 +
  // 1 = 3.
  m.AddMover(character, Entities{character, weapon});
  m.AddEntity(weapon);  // duplicates are kept
  EXPECT_EQ(m.GetEntityCount(), 3);
  EXPECT_EQ(Flag(POSTEFFECT_BOSSDEATHDIRECTION), 1);
  // Takes out one of the two weapon entries, not both, so the count goes from 3 to 2.
  m.RemoveEntity(weapon);
  EXPECT_EQ(m.GetEntityCount(), 2);
  // The list handed in is empty, yet the count drops from 2 to 0. What is removed therefore comes
  // from what the manager has stored, and a caller need not repeat the list it gave to AddMover.
  m.RemoveMover(character, Entities{});
  EXPECT_EQ(m.GetEntityCount(), 0);
  EXPECT_EQ(Flag(POSTEFFECT_BOSSDEATHDIRECTION), 0);
  // Gives Hide something to drop, so that the record count of 0 below shows it emptying the lists
  // as well as switching off. Hide keeps the post-processor object, which is why pp may still be
  // read after it.
  m.AddEntity(weapon);
  m.Hide();
  EXPECT_FALSE(pp->IsActive());
  EXPECT_EQ(m.GetState(), 1);
  EXPECT_EQ(m.GetRecordCount(), 0);
  // A world de-initialisation takes the post-processor; the next show makes a new one.
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  // From here on pp points at an object the manager has given up, so the remaining checks ask the
  // manager again instead of using the old pointer.
  EXPECT_EQ(m.GetPostProcess(), nullptr);
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VBossDeathPostProcess)), 0);
  EXPECT_TRUE(m.Show(frs));
  EXPECT_NE(m.GetPostProcess(), nullptr);
  EXPECT_TRUE(m.GetPostProcess()->IsActive());
}

TEST_F(ShownFixture, BossDeathHoldsAParticleEffectOnceWithOneReference) {
  VBossDeathDirectionManager m;
  // The effect's making and the adds are heard: the host may remove every particle effect there.
  const VTestHandle<VisParticleEffect_cl> effect = MakeEffect();
  ASSERT_NE(effect.Get(), nullptr);
  // The count is compared with this starting value because the effect already has other holders.
  // Two adds must raise it by 1 in total, and one removal must bring it back.
  const int before = effect->GetRefCount();
  m.AddObject(effect);
  m.AddObject(effect);
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_EQ(m.GetObjectCount(), 1);
  EXPECT_EQ(effect->GetRefCount(), before + 1);
  m.RemoveObject(effect);
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_EQ(m.GetObjectCount(), 0);
  EXPECT_EQ(effect->GetRefCount(), before);
  // A disposed effect leaves the list.
  m.AddObject(effect);
  QV_SKIP_IF_TAKEN(effect);
  // RemoveObject is deliberately not called: the manager has to notice the disposal by itself, or
  // its list would keep a pointer to a dead effect.
  effect->DisposeObject();
  EXPECT_EQ(m.GetObjectCount(), 0);
  EXPECT_TRUE(m.GetObjects().empty());
}

// Screen focusing

TEST_F(ShownFixture, ScreenFocusingRecordsEntitiesAndParticleEffectsOnce) {
  VScreenFocusingManager m;
  EXPECT_TRUE(m.AddEntity(weapon, 0.5f, kRed));
  // False means that no new record was made, not that the call was ignored: the blur value of the
  // existing record changes from 0.5 to 0.25.
  EXPECT_FALSE(m.AddEntity(weapon, 0.25f, kRed));
  EXPECT_EQ(m.Find(weapon)->m_fBlurValue, 0.25f);
  // Held: the host may remove every particle effect at a line it hears (the first add's).
  const VisParticleEffectPtr effect = MakeEffect();
  m.AddParticleEffect(effect);
  m.AddParticleEffect(effect);
  // One record for weapon and one for the effect; the repeated adds of both count for nothing.
  EXPECT_EQ(m.GetRecordCount(), 2);
  EXPECT_EQ(LogCount("add particle Particles\\Ring.xml"), 1);
  m.RemoveParticleEffect(effect);
  EXPECT_EQ(LogCount("delete particle Particles\\Ring.xml"), 1);
  m.RemoveParticleEffect(effect);  // nothing left to delete: no line
  // The shorter text would also match a delete line with another name or an empty one, so a total
  // of 1 shows that the second removal logged nothing at all.
  EXPECT_EQ(LogCount("delete particle"), 1);
  m.AddMover(character, Entities{character}, 1.0f, kRed);
  EXPECT_EQ(Flag(POSTEFFECT_SCREENFOCUSING), 1);
  m.RemoveMover(character, Entities{});
  EXPECT_EQ(Flag(POSTEFFECT_SCREENFOCUSING), 0);
  EXPECT_EQ(m.Find(character), nullptr);
}

TEST_F(ShownFixture, ScreenFocusingStrengthFadesAndAFinishedFadeOutDropsEveryRecord) {
  VScreenFocusingManager m;
  m.CreatePostProcess(frs);
  VPostProcessScreenFocusing* pp = m.GetPostProcess();
  ASSERT_TRUE(pp->IsInitialized());
  // Creating the post-processor leaves it switched off; ShowEffect is what turns it on further
  // down.
  EXPECT_FALSE(pp->IsActive());
  EXPECT_EQ(pp->GetDownSampleContext()->GetPriority(), 10002030.0f);
  EXPECT_STREQ(pp->GetCopyContext()->GetName(), "VPostProcessScreenFocusingCopyContext");
  EXPECT_EQ(pp->GetTargetContext()->GetRenderTarget(0), pp->GetCompositeTexture());
  m.AddEntity(weapon, 1.0f, kRed);
  m.ShowEffect(SCREENFOCUSING_ANIPLUS, 0.5f);
  EXPECT_TRUE(pp->IsActive());
  EXPECT_TRUE(pp->GetCopyContext()->GetRenderingEnabled());
  // Each step adds time times speed, 0.5 * 0.5 = 0.25, so four steps reach 1. A fifth would give
  // 1.25 and is held at 1.
  for (int i = 0; i < 4; ++i) pp->AnimateStrength(0.5f);
  EXPECT_FLOAT_EQ(pp->GetStrength(), 1.0f);
  pp->AnimateStrength(0.5f);
  EXPECT_FLOAT_EQ(pp->GetStrength(), 1.0f);  // stays full
  m.ShowEffect(SCREENFOCUSING_ANIMINUS, 0.5f);
  // The same four steps of 0.25 lead from 1 down to 0. These values are exact in binary, so the
  // strength lands on 0 itself, which still counts as running and keeps the record. Only the next
  // step, 0.001 * 0.5 = 0.0005 below 0, returns false and ends the fade.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pp->AnimateStrength(0.5f));
  EXPECT_EQ(m.GetRecordCount(), 1);
  EXPECT_FALSE(pp->AnimateStrength(0.001f));  // below 0: stopped, records dropped
  EXPECT_EQ(pp->GetState(), SCREENFOCUSING_STOP);
  EXPECT_EQ(m.GetRecordCount(), 0);
  m.Tick(0.1f);
  EXPECT_FALSE(pp->IsActive());
  EXPECT_FALSE(pp->GetCopyContext()->GetRenderingEnabled());
  // Loop at speed 2 rises to 1 in half a second and starts again from 0.
  m.ShowEffect(SCREENFOCUSING_LOOP, 2.0f);
  pp->OnVariableValueChanged("m_eState", "Loop");
  pp->AnimateStrength(0.5f);
  EXPECT_FLOAT_EQ(pp->GetStrength(), 1.0f);
  // The step would lead to 1.02, but the restart goes to exactly 0 and does not carry the 0.02
  // over.
  pp->AnimateStrength(0.01f);
  EXPECT_EQ(pp->GetStrength(), 0.0f);
  // The editor's state texts.
  pp->AnimateStrength(0.1f);
  pp->OnVariableValueChanged("m_eState", "Stop");
  EXPECT_FLOAT_EQ(pp->GetStrength(), 0.2f);
  pp->OnVariableValueChanged("m_eState", "Full");
  EXPECT_EQ(pp->GetStrength(), 1.0f);
  pp->OnVariableValueChanged("m_eState", "Maybe");
  EXPECT_EQ(pp->GetState(), SCREENFOCUSING_FULL);
}

TEST_F(ShownFixture, ScreenFocusingEmptiesAtWorldDeInit) {
  VScreenFocusingManager m;
  m.CreatePostProcess(frs);
  m.AddEntity(weapon, 1.0f, kRed);
  m.AddParticleEffect(MakeEffect());
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(m.GetPostProcess(), nullptr);
  EXPECT_EQ(m.GetRecordCount(), 0);
  // The node held nothing but what this manager attached, so both counts must reach 0. A context
  // left in the container would still be there after its owner had gone.
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
}

// Sway

TEST_F(ShownFixture, SwayKeepsOneRecordPerEntityAndWrapsItsPhaseAtThePeriod) {
  VSwayObjectManager m;
  m.CreatePostProcess(frs);
  VPostProcessSway* pp = m.GetPostProcess();
  ASSERT_NE(pp, nullptr);
  // Unlike screen focusing, sway is active as soon as its post-processor exists; no separate show
  // call is needed.
  EXPECT_TRUE(pp->IsActive());
  EXPECT_EQ(pp->GetSwayContext()->GetPriority(), 9999990.0f);
  EXPECT_TRUE(m.AddEntity(weapon));
  EXPECT_FALSE(m.AddEntity(weapon));
  // weapon is already recorded, so the mover adds only character and the total is 2, not 3.
  m.AddMover(character, Entities{character, weapon});
  EXPECT_EQ(m.GetRecordCount(), 2);
  EXPECT_EQ(Flag(POSTEFFECT_SWAY), 1);
  // This points into the manager's own record, whose phase the ticks below advance. It must not be
  // used once weapon has been removed.
  VSwayObject* o = m.Find(weapon);
  // The phase grows by the tick time: 0.5, 1.0, 1.5. The fourth tick would make it 2.0, and
  // reaching the period is already enough to wrap.
  for (int i = 0; i < 3; ++i) m.Tick(0.5f);
  EXPECT_FLOAT_EQ(o->m_fPhase, 1.5f);
  m.Tick(0.5f);  // reaches the period: back to 0
  EXPECT_EQ(o->m_fPhase, 0.0f);
  m.RemoveEntity(character);
  EXPECT_EQ(Flag(POSTEFFECT_SWAY), 0);
  m.RemoveEntity(weapon);
  m.Tick(0.1f);  // the sway pass goes off, the composite stays on
  EXPECT_FALSE(pp->GetSwayContext()->GetRenderingEnabled());
  EXPECT_TRUE(pp->GetTargetContext()->GetRenderingEnabled());
  // A character listing no entity still gets its flag; RemoveAll clears it.
  m.AddMover(character, Entities{});
  EXPECT_EQ(Flag(POSTEFFECT_SWAY), 1);
  EXPECT_EQ(m.GetRecordCount(), 0);
  m.AddEntity(character);
  m.RemoveAll();
  EXPECT_EQ(Flag(POSTEFFECT_SWAY), 0);
  EXPECT_EQ(VPostProcessSway::QuarterSize(1280), 320);
  // 722 / 4 is 180.5, and the fraction is dropped.
  EXPECT_EQ(VPostProcessSway::QuarterSize(722), 180);
}

// Window effect

TEST_F(ShownFixture, WindowEffectShattersBeforeTheCameraUntilItsAnimationHasPlayed) {
  // Without a rendering system the manager can still be constructed, but Activate refuses.
  VWindowEffectManager none(nullptr);
  EXPECT_FALSE(none.Activate());
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  camera->Set(hkvMat3(), hkvVec3(100, 0, 0));
  VWindowEffectManager m(frs);
  ASSERT_TRUE(m.Activate());
  ASSERT_TRUE(m.Activate());  // two in one frame leave one model
  int models = 0;
  // A removed entity can stay in the list until it is disposed of, and slots may be null. Both are
  // skipped, so the model replaced by the second Activate is not counted.
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    models += e && !e->IsDisposing() && std::string(e->GetMeshFileName()) == "Character/Object/Fracture/Fracture.model" ? 1 : 0;
  EXPECT_EQ(models, 1);
  const VTestHandle<VisBaseEntity_cl> shards = m.GetObject().GetEntity();
  ASSERT_NE(shards, nullptr);
  EXPECT_EQ(shards->GetParent(), camera);
  // The camera stands at x = 100, so 100 + 50 gives 150, and 0 - 23.5 gives the second coordinate.
  EXPECT_EQ(shards->GetPosition(), hkvVec3(150, -23.5f, 0));  // 50 along the view, 23.5 against its second axis
  EXPECT_EQ(shards->GetScaling(), hkvVec3(0.03025f, 0.03025f, 0.03025f));
  ASSERT_NE(m.GetObject().GetEffectTexture(), nullptr);
  EXPECT_STREQ(m.GetObject().GetEffectTexture()->GetFilename(), "Effect");
  EXPECT_EQ(m.GetObject().GetEffectTexture()->GetTextureWidth(), 1280);
  // The elapsed time runs 0.5, 1.0, 1.5 and the effect is still running. The fourth tick brings it
  // to 2.0, which is past the length: the shards are removed and the time returns to 0 for the
  // next start.
  for (int tick = 1; tick <= 3; ++tick) {
    m.Tick(0.5f);
    EXPECT_TRUE(m.IsRunning()) << tick;  // 1.5 is not past the length
  }
  m.Tick(0.5f);
  EXPECT_FALSE(m.IsRunning());
  EXPECT_TRUE(shards->IsDisposing());
  EXPECT_EQ(m.GetElapsed(), 0.0f);
}

TEST_F(ShownFixture, WindowEffectThatCannotStartLeavesNothingInTheScene) {
  // Taken before either attempt, so that anything a failed start leaves behind shows up in the
  // final count.
  const int before = Vision::Game.GetEntityCount();
  {
    VWindowEffectManager m(frs);
    VFileAccessManager::GetInstance().ClearDataRoots();  // no model, no animation
    EXPECT_FALSE(m.Activate());
    EXPECT_FALSE(m.IsRunning());
  }
  // Files have to be found again here; otherwise the second attempt would fail for the same reason
  // as the first and the lack of a scene colour would go untested.
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
  VSmartPtr<VForwardRenderingSystem> uninitialised = new VForwardRenderingSystem();  // no scene colour to capture
  ASSERT_EQ(uninitialised->GetRendererNodeTexture(0), nullptr);
  VWindowEffectManager m(uninitialised);
  EXPECT_FALSE(m.Activate());
  EXPECT_FALSE(m.IsRunning());
  // Removal is deferred, so an entity that a failed start created and removed would still be
  // counted without this call.
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), before);
}

// An entity in every manager is dropped by each, whatever road disposes of it.
TEST_F(ShownFixture, AnEntityDisposedWhileListedInEveryManagerLeavesThemAll) {
  // The shut-down road ignores its argument and disposes of every entity in the game. An ASSERT
  // that fails inside one of these lambdas leaves only the lambda, and the loop over the roads
  // goes on.
  struct Road {
    const char* name;
    std::function<void(VisBaseEntity_cl*)> dispose;
  } roads[] = {
      {"Remove", [](VisBaseEntity_cl* e) { e->Remove(); Vision::Game.DisposeRemovedEntities(); }},
      {"frame end", [](VisBaseEntity_cl* e) { e->Remove(); ASSERT_TRUE(Vision::RunFrame(0.02f)); }},
      {"shut-down", [](VisBaseEntity_cl*) { Vision::Game.DisposeAllEntities(); }},
  };
  // The engine stops after the managers went, however the test ends.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  {
    VMotionBlurManager blur;
    VMovementManager movement;
    VCustomRimLightingManager rim;
    VFakeHDRManager hdr;
    VScreenFocusingManager focusing;
    VSwayObjectManager sway;
    VBossDeathDirectionManager boss;
    // The boss manager is not in this list because Show makes its post-processor, and the HDR
    // manager is used here without a CreatePostProcess call.
    for (auto* m : std::initializer_list<VEntityEffectManagerBase*>{&blur, &movement, &rim, &focusing, &sway}) m->CreatePostProcess(frs);
    boss.Show(frs);
    // The HDR manager is given an entity of its own, with a mesh whose surface names
    // GlowToonEffect, while the other six share e. The mesh is made once, and this pointer keeps
    // it alive from one road to the next.
    VSmartPtr<VDynamicMesh> glow = new VDynamicMesh("Glow.model");
    glow->AddSurface("Body", "GlowToonEffect");
    for (const Road& road : roads) {
      SCOPED_TRACE(road.name);
      const VTestHandle<VisBaseEntity_cl> e = MakeSkinnedEntity();
      VTestHandle<VisBaseEntity_cl> glowing = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
      glowing->SetMesh(glow);
      // The entity is both the mover and the only one in its list, and must still make a single
      // record in each manager.
      const Entities both = {e};
      blur.AddMover(e, "E", both, 10.0f, 1.0f);
      movement.AddMover(e, both, 10.0f, 0.1f, 1.0f, kRed);
      rim.AddMover(e, both, 10.0f, 1.0f, kRed, 0.0f);
      hdr.AddEntity(glowing);
      focusing.AddMover(e, both, 1.0f, kRed);
      sway.AddMover(e, both);
      boss.AddMover(e, both);
      // Checked before the disposal, since a count of 0 afterwards proves nothing for a manager
      // that never took the entity.
      for (auto* m : std::initializer_list<VEntityEffectManagerBase*>{&blur, &movement, &rim, &hdr, &focusing, &sway, &boss})
        ASSERT_EQ(m->GetRecordCount(), 1);
      road.dispose(e);
      // Shut-down has already taken the glowing entity along with e, so only the other two roads
      // need a second call.
      if (std::string(road.name) != "shut-down") {
        QV_SKIP_IF_TAKEN(glowing);  // gone with the first road only by a level change of the host's
        road.dispose(glowing);
      }
      for (auto* m : std::initializer_list<VEntityEffectManagerBase*>{&blur, &movement, &rim, &hdr, &focusing, &sway, &boss})
        EXPECT_EQ(m->GetRecordCount(), 0);
      // Nothing that is gone is touched by the ticks or the pre-passes.
      for (auto* m : std::initializer_list<VEntityEffectManagerBase*>{&blur, &movement, &rim, &focusing, &sway}) m->Tick(0.1f);
      Vision::Renderer.RenderFrame();
      // The plain lists are checked next to the record counts, because a stale pointer could
      // remain in one of them while the count reads 0.
      EXPECT_EQ(blur.GetObjects().size(), 0u);
      EXPECT_EQ(boss.GetEntities().size(), 0u);
      EXPECT_EQ(hdr.GetEntities().size(), 0u);
    }
  }
}

// The lock switch stops every pre-pass at once; the composites go on.
TEST_F(ShownFixture, RenderLoopLockStopsEveryPrePass) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3());
  EntitiesAsCharacter hero({character});
  // A reference into hero, which therefore has to live as long as c is used.
  const VEffectCharacter_t& c = hero.c;
  sm->AddMotionBlurMover(c, 10.0f, 1.0f);
  sm->MovementObject(c, 10.0f, 0.1f, 1.0f, kRed, false);
  sm->AddPostProcessCustomRimLightingMover(c, 10.0f, 1.0f, kRed, 0.0f);
  sm->AddScreenFocusing(c, 1.0f, kRed);
  sm->ShowScreenFocusing(SCREENFOCUSING_FULL, 1.0f);
  sm->AddSwayObject(c);
  sm->ShowBossDeathDirection(true);
  sm->AddBossDepthDirection(c);
  // Each call renders one new frame and counts the clears of that frame alone, so the figures
  // before, during and after the lock can be compared directly.
  auto clears = [] {
    Vision::Renderer.RenderFrame();
    return Vision::Renderer.GetLastFrameRecord().Count("clear");
  };
  const int running = clears();
  EXPECT_EQ(running, 6);  // motion blur, movement, rim lighting, screen focusing, sway, boss death
  sm->SetRenderLoopLock(1);
  EXPECT_EQ(clears(), 0);
  // The lock leaves the post-processors active and their records in place, which is why releasing
  // it brings back the same number of clears with nothing added again.
  EXPECT_TRUE(sm->GetMotionBlurManager()->GetPostProcess()->IsActive());
  sm->SetRenderLoopLock(0);
  EXPECT_EQ(clears(), running);
  // The scene manager is a singleton, so what this test put into it must be undone here. The
  // checks above are all EXPECTs, and a failed one does not skip this call.
  sm->Destroy();
}

// Every manager empties at scene unload and at world de-initialisation; the second also
// takes its post-processor off the renderer with its contexts.
TEST_F(ShownFixture, EveryManagerEmptiesAtSceneUnloadAndWorldDeInit) {
  // The managers are made inside the loop, so each callback meets a fresh set and nothing recorded
  // in the first pass can hide a fault in the second.
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnWorldDeInit}) {
    SCOPED_TRACE(cb->GetName());
    VMotionBlurManager blur;
    VMovementManager movement;
    VCustomRimLightingManager rim;
    VFakeHDRManager hdr;
    VScreenFocusingManager focusing;
    VSwayObjectManager sway;
    VBossDeathDirectionManager boss;
    const std::initializer_list<VEntityEffectManagerBase*> all = {&blur, &movement, &rim, &hdr, &focusing, &sway, &boss};
    for (VEntityEffectManagerBase* m : all) m->CreatePostProcess(frs);
    boss.Show(frs);
    VSmartPtr<VDynamicMesh> glow = new VDynamicMesh("Glow.model");
    glow->AddSurface("Body", "GlowToonEffect");
    const VTestHandle<VisBaseEntity_cl> shining = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    shining->SetMesh(glow);
    blur.AddEntity(weapon, 5.0f, 1.0f);
    movement.AddEntity(weapon, 5.0f, 0.1f, 1.0f, kRed);
    rim.AddEntity(weapon, 5.0f, 1.0f, kRed, 0.0f);
    hdr.AddEntity(shining);
    focusing.AddEntity(weapon, 1.0f, kRed);
    focusing.AddParticleEffect(MakeEffect());
    sway.AddEntity(weapon);
    boss.AddEntity(weapon);
    boss.AddObject(MakeEffect());
    // Only more than 0 is asked for, because the counts differ: screen focusing and boss death
    // hold an effect besides weapon.
    for (VEntityEffectManagerBase* m : all) ASSERT_GT(m->GetRecordCount(), 0);
    TriggerEngine(*cb);
    for (VEntityEffectManagerBase* m : all) EXPECT_EQ(m->GetRecordCount(), 0);
    const bool deInit = cb == &Vision::Callbacks.OnWorldDeInit;
    // One comparison covers both passes: after a scene unload the components must still be there,
    // after a world de-initialisation there must be none.
    EXPECT_EQ(frs->GetComponentCount() == 0, deInit);
    EXPECT_EQ(frs->GetContextContainer()->GetLength() == 0, deInit);
    EXPECT_FALSE(VQuenvarelSceneManager::GetInstance()->IsSpecialEffectsProcessing(weapon));  // its skinning given back
  }
}
