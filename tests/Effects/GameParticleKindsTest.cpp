// The three game particle kinds: effect, mesh and prefab. Loading, Show, the fades,
// Hide, IsDead and looping, and the animation starter of the mesh kind.
#include "ParticleTestSupport.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Base/VResourceSystem.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/StartEntityAnimation.h"
#include "Effects/VParticleEffectUtil.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Support/ActAtCallOut.h"
#include "Support/ActOnLeaving.h"
#include "Support/MoveHook.h"
#include "Windows/VWindows.h"

namespace {
VisParticleGroupManager_cl& Groups() { return VisParticleGroupManager_cl::GlobalManager(); }

GameParticleEffect_cl* EffectOf(const char* file, VisBaseEntity_cl* anchor = nullptr, const char* bone = nullptr) {
  VTestHandle<GameParticleEffect_cl> p = ParticleFixture::Make<GameParticleEffect_cl>("GameParticleEffect_cl");
  p->SetParticleObjectFile(file, false);
  if (anchor && bone) p->AttachToBone(anchor, bone);
  else if (anchor) p->AttachToEntity(anchor);
  return p;
}
}  // namespace

// ---------------------------------------------------------------- effect kind

TEST_F(ParticleFixture, EffectFileLoadsOnDemandOnceAndMarksTheObjectDeadWhenMissing) {
  VTestHandle<GameParticleEffect_cl> p = Make<GameParticleEffect_cl>("GameParticleEffect_cl");
  EXPECT_EQ(p->GetType(), PARTICLEOBJECT_EFFECT);
  p->SetParticleObjectFile("Particles\\Finite.xml", false);
  EXPECT_EQ(p->GetParticleEffectFile(), nullptr);  // only the name until asked
  p->SetParticleObjectFile("Particles\\Finite.xml", true);
  VisParticleEffectFile_cl* file = p->GetParticleEffectFile();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->HasResourceFlag(0x0F00));
  // The same name is not loaded again, even when the manager would now give another file.
  Groups().RemoveResource(file);
  p->SetParticleObjectFile("Particles\\Finite.xml", true);
  EXPECT_EQ(p->GetParticleEffectFile(), file);
  // Another name drops the loaded file; the preload switch loads it at once.
  p->SetParticleObjectFile("Particles\\Loop.xml", false);
  EXPECT_EQ(p->GetParticleEffectFile(), nullptr);
  GameParticle_cl::ms_bPreloadResource = true;
  p->SetParticleObjectFile("Particles\\Forever.xml", false);
  GameParticle_cl::ms_bPreloadResource = false;
  EXPECT_NE(p->GetParticleEffectFile(), nullptr);
  EXPECT_FALSE(p->IsDead());
  p->SetParticleObjectFile("Particles\\Missing.xml", true);
  EXPECT_TRUE(p->IsDead());
  // Shown with a missing file: no effect, dead.
  auto* q = EffectOf("Particles\\Missing.xml");
  q->Show();
  EXPECT_EQ(q->GetParticleEffect(), nullptr);
  EXPECT_TRUE(q->IsDead());
}

TEST_F(ParticleFixture, EffectShowPlacesTheEffectAndItFollowsTheObject) {
  VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
  anchor->SetOrientation(90, 0, 0);
  VTestHandle<GameParticleEffect_cl> p = EffectOf("Particles\\Forever.xml", anchor);
  p->SetParticleScale(hkvVec3(2, 5, 5));
  p->SetParticleLength(3.0f);
  p->SetRemoveWhenFinished(false);
  WinCRT::srand(1);
  p->Show();
  QV_SKIP_IF_TAKEN(anchor, p);
  // The effect's placing is heard: the host may hide the particle, disposing of its effect.
  const VTestHandle<VisParticleEffect_cl> e = p->GetParticleEffect();
  ASSERT_NE(e.Get(), nullptr);
  EXPECT_TRUE(Groups().IsLive(e));
  EXPECT_EQ(e->GetScaling(), 2.0f);
  EXPECT_EQ(p->GetParticleScale(), hkvVec3(2, 2, 2));
  EXPECT_EQ(e->GetParticleLen(), 3.0f);
  EXPECT_FALSE(e->GetRemoveWhenFinished());
  EXPECT_EQ(e->GetRandomSeed(), 41u % 255u);  // the run-time's first rand() after srand(1) is 41
  EXPECT_TRUE(e->GetPosition().isEqual(hkvVec3(100, 0, 0), 1e-4f));
  p->Show();  // an effect already plays: nothing
  QV_SKIP_IF_TAKEN(anchor, p, e);
  EXPECT_EQ(p->GetParticleEffect(), e.Get());
  p->SetUpdateRot(0);
  anchor->SetPosition(hkvVec3(0, 50, 0));
  QV_SKIP_IF_TAKEN(p, e);
  Frame();
  QV_SKIP_IF_TAKEN(p, e);
  EXPECT_TRUE(e->GetPosition().isEqual(hkvVec3(0, 50, 0), 1e-4f));
  EXPECT_TRUE(e->GetRotationMatrix().isEqual(hkvMat3(), 1e-5f));
  p->SetUpdateRot(7);
  Frame();
  QV_SKIP_IF_TAKEN(p, e);
  EXPECT_TRUE(e->GetRotationMatrix().isEqual(EulerMatrix(0, 0, 90), 1e-4f));
  p->UpdateRotation(10, 0, 0);
  QV_SKIP_IF_TAKEN(p, e);
  EXPECT_NEAR(e->GetOrientation().x, 100.0f, 1e-3f);
  p->SetParticleScale(0.5f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->GetScaling(), 0.5f);
}

TEST_F(ParticleFixture, EffectFadesOnlyReportTheFadeIn) {
  GameParticleEffect_cl* p = EffectOf("Particles\\Forever.xml", Posed());
  p->Show();
  p->SetFadeOutTime(1.0f);
  p->DoFadeOut();
  EXPECT_EQ(p->GetFadeMode(), GameParticle_cl::FADE_NONE);
  EXPECT_FALSE(p->IsFadeActive());
  p->DoFadeIn();
  EXPECT_TRUE(p->NowFadeInMode());
  EXPECT_FALSE(p->IsFadeActive());
}

TEST_F(ParticleFixture, EffectHideByKindOfEffectAndAttachment) {
  struct Case {
    const char* name;
    const char* file;
    bool onBone;
    bool finishFirst;
    bool result;
    bool keeps;
    bool disposed;
  };
  const Case cases[] = {
      {"finite on an entity: plays out in the engine", "Particles\\Finite.xml", false, false, true, false, false},
      {"finite on a bone: kept", "Particles\\Finite.xml", true, false, false, true, false},
      {"never ending: disposed", "Particles\\Forever.xml", true, false, true, false, true},
      {"loop mark: disposed", "Particles\\Loop.xml", true, false, true, false, true},
      {"finished: disposed", "Particles\\Finite.xml", true, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisBaseEntity_cl* anchor = Posed();
    GameParticleEffect_cl* p = EffectOf(c.file, anchor, c.onBone ? "Bip01 Head" : nullptr);
    p->Show();
    VisParticleEffectPtr e = p->GetParticleEffect();
    ASSERT_NE(e, nullptr);
    if (c.finishFirst) e->Finish();
    EXPECT_EQ(p->Hide(), c.result);
    EXPECT_TRUE(p->IsDead() || c.keeps);
    EXPECT_EQ(p->GetParticleEffect() != nullptr, c.keeps);
    EXPECT_EQ(e->IsDisposed(), c.disposed);
    if (c.disposed) {
      EXPECT_FALSE(e->GetHandleWhenVisible());
      EXPECT_TRUE(e->IsDead());
    }
    EXPECT_EQ(e->GetRemoveWhenFinished(), !c.keeps);
    if (!c.keeps && !c.disposed) {
      EXPECT_TRUE(Groups().IsLive(e));  // the engine removes it at its end
      Frames(12);
      EXPECT_FALSE(Groups().IsLive(e));
    }
  }
  // Without an effect Hide only marks the object dead.
  GameParticleEffect_cl* idle = EffectOf("Particles\\Finite.xml");
  EXPECT_TRUE(idle->Hide());
  EXPECT_TRUE(idle->IsDead());
}

TEST_F(ParticleFixture, EffectIsDeadAndIsLoopParticle) {
  struct { const char* file; bool loop; } cases[] = {
      {"Particles\\Finite.xml", false}, {"Particles\\Forever.xml", true}, {"Particles\\Loop.xml", true}, {"Particles\\Timed.xml", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    VTestHandle<GameParticleEffect_cl> p = EffectOf(c.file, Posed());
    EXPECT_FALSE(p->IsLoopParticle());  // no effect yet
    p->Show();
    EXPECT_EQ(p->IsLoopParticle(), c.loop);
    EXPECT_FALSE(p->IsDead());
  }
  // A finite effect: alive while a group lives, dead when all have ended.
  VTestHandle<GameParticleEffect_cl> p = EffectOf("Particles\\Finite.xml", Posed());
  p->Show();
  Frames(5);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_FALSE(p->IsDead());
  Frames(6);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->IsDead());
  // An effect handed to the engine: the object lets go of it and stays as it was.
  GameParticleEffect_cl* handed = EffectOf("Particles\\Forever.xml", Posed());
  handed->Show();
  VisParticleEffectPtr e = handed->GetParticleEffect();
  handed->SetRemoveWhenFinished(true);
  EXPECT_EQ(handed->GetParticleEffect(), nullptr);
  EXPECT_TRUE(e->GetRemoveWhenFinished());
  EXPECT_TRUE(handed->GetRemoveWhenFinished());
  EXPECT_FALSE(handed->IsDead());
  e->Finish();
}

TEST_F(ParticleFixture, EffectLetsGoOfAFinishedEffectMarkedRemoveWhenFinished) {
  VTestHandle<GameParticleEffect_cl> p = EffectOf("Particles\\Finite.xml", Posed(), "Bip01 Head");
  p->Show();
  EXPECT_FALSE(p->Hide());  // kept on the bone
  VisParticleEffectPtr e = p->GetParticleEffect();
  QV_SKIP_IF_GONE(!e);  // the host removed the particle (its effect with it) at a call out of its show
  e->SetRemoveWhenFinished(true);
  e->SetFinished();
  EXPECT_TRUE(p->IsDead());
  Frame();
  QV_SKIP_IF_TAKEN(p);
  EXPECT_EQ(p->GetParticleEffect(), nullptr);
}

TEST_F(ParticleFixture, AnEffectParticleDestroyedWithItsEffectLetsItGo) {
  VTestHandle<GameParticleEffect_cl> endless = EffectOf("Particles\\Forever.xml", Posed(), "Bip01 Head");
  VTestHandle<GameParticleEffect_cl> finite = EffectOf("Particles\\Finite.xml", Posed(), "Bip01 Head");
  endless->Show();
  QV_SKIP_IF_TAKEN(endless, finite);
  finite->Show();
  QV_SKIP_IF_TAKEN(endless, finite);
  VisParticleEffectPtr a = endless->GetParticleEffect();
  VisParticleEffectPtr b = finite->GetParticleEffect();
  // The host may have removed a particle as it showed: on its way out it made no effect.
  QV_SKIP_IF_GONE(!a || !b);
  endless->Remove();
  finite->Remove();
  Frame();
  EXPECT_TRUE(a->IsDisposed());  // a never-ending effect is disposed with the object
  EXPECT_FALSE(b->IsDisposed());  // a finite one plays out
  EXPECT_TRUE(b->GetRemoveWhenFinished());
}

// The particle places its effect every frame (ApplyAttachmentRotation): the effect's move is
// heard by what it carries, where the host may hide the particle or hand the effect to the
// engine (SetRemoveWhenFinished(true)); both let the particle's effect go. The particle then
// neither turns nor stretches the effect it no longer has, and the frame goes on. A show
// asked for while the effect is placed at the show finds the effect made once.
TEST_F(ParticleFixture, AnEffectLetGoOfWhileItIsPlacedIsTouchedNoMore) {
  struct Case {
    const char* name;
    std::function<void(GameParticleEffect_cl*)> act;
    bool disposed;  // what becomes of the effect the particle let go of
  } cases[] = {
      {"the particle hidden", [](GameParticleEffect_cl* p) { p->Hide(); }, true},
      {"the effect handed to the engine", [](GameParticleEffect_cl* p) { p->SetRemoveWhenFinished(true); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
    VTestHandle<GameParticleEffect_cl> p = EffectOf("Particles\\Forever.xml", anchor);
    p->SetParticleLength(3.0f);
    p->Show();
    const VisParticleEffectPtr e = p->GetParticleEffect();
    ASSERT_NE(e, nullptr);
    e->SetParticleLen(1.0f);
    const hkvMat3 turned = e->GetRotationMatrix();
    anchor->SetOrientation(90, 0, 0);
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until the effect has it
    e->AddComponent(hook);
    bool acted = false;
    hook->m_OnMove = [&] {
      acted = true;
      k.act(p);  // the hook goes with the effect's disposal
    };
    Frame();
    EXPECT_TRUE(acted);
    EXPECT_EQ(e->IsDisposed(), k.disposed);
    EXPECT_TRUE(e->GetRotationMatrix().isEqual(turned, 1e-5f));  // not turned with the anchor
    EXPECT_EQ(e->GetParticleLen(), 1.0f);                         // nor stretched
    VParticleEffectUtil::DisposeEffect(e.GetPtr());  // what the engine was handed goes here
    QV_SKIP_IF_TAKEN(p, anchor);
    EXPECT_EQ(p->GetParticleEffect(), nullptr);
    p->Remove();
    anchor->Remove();
    Frame();
  }
}

// The host hides the particle at each call out of a frame that places it, the placing's own
// mark among them (heard where its first callee would run, an operation of the particle's
// under way): whatever the think was doing then, it touches no effect the particle let go of,
// the effect goes (it never ends of itself) and the frame goes on.
TEST_F(ParticleFixture, AnEffectParticleHiddenAtAnyCallOutOfItsFrameIsTouchedNoMore) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  bool placingHeard = false;
  for (int n = 1; n < 1000; ++n) {
    SCOPED_TRACE("hidden at call out " + std::to_string(n));
    VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
    VTestHandle<GameParticleEffect_cl> p = EffectOf("Particles\\Forever.xml", anchor);
    p->Show();
    const VisParticleEffectPtr e = p->GetParticleEffect();
    ASSERT_NE(e, nullptr);
    anchor->SetOrientation(90, 0, 0);
    bool acted = false;
    {
      ActAtCallOut host(n, [&](const VCallOutPlace& place) {
        if (std::string(place.m_szFunction).find("ApplyAttachmentRotation") != std::string::npos) placingHeard = true;
        if (GameParticleEffect_cl* shown = p.Get()) shown->Hide();  // unless the host took it before
      });
      Frame();
      acted = host.Acted();
    }
    QV_SKIP_IF_TAKEN(p, anchor);
    if (acted) {
      EXPECT_EQ(p->GetParticleEffect(), nullptr);
      EXPECT_TRUE(e->IsDisposed());
    }
    p->Remove();
    anchor->Remove();
    Frame();
    if (!acted) break;
  }
  EXPECT_TRUE(placingHeard);
#endif
}

// ---------------------------------------------------------------- mesh kind

TEST_F(ParticleFixture, MeshLoadsTheModelTheShaderSetAndPlaysItsOwnAnimationWhenShown) {
  VTestHandle<GameParticleMesh_cl> p = Make<GameParticleMesh_cl>("GameParticleMesh_cl");
  EXPECT_EQ(p->GetType(), PARTICLEOBJECT_MESH);
  p->SetParticleObjectFile("Particles\\Mesh\\Spark.model", true);
  ASSERT_NE(p->GetMesh(), nullptr);
  EXPECT_STREQ(p->GetPendingAnimation().AsChar(), "Spark");
  VisShaderSetPtr set = p->GetActiveShaderSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSurfaceCount(), 2);
  ASSERT_NE(set->GetTechnique(0), nullptr);
  EXPECT_STREQ(set->GetTechnique(0)->GetName(), "MeshParticleObject");
  // Loading again clones the set the object has.
  p->SetParticleObjectFile("Particles\\Mesh\\Spark.model", true);
  EXPECT_NE(p->GetActiveShaderSet(), set);
  EXPECT_EQ(p->GetActiveShaderSet()->GetTechnique(1), set->GetTechnique(1));
  p->AttachToEntity(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(3, 0, 0)));
  p->SetVisibleBitmask(0);
  p->Show();
  EXPECT_TRUE(p->GetPendingAnimation().IsEmpty());
  ASSERT_NE(p->GetAnimConfig(), nullptr);
  auto* control = static_cast<VisSkeletalAnimControl_cl*>(p->GetAnimConfig()->GetFinalResult()->GetSkeletalAnimInput());
  ASSERT_NE(control, nullptr);
  EXPECT_STREQ(control->GetAnimSequence()->GetName(), "Spark");
  EXPECT_EQ(control->GetFlags(), 0);  // played once
  EXPECT_EQ(p->GetVisibleBitmask(), 1u);
  EXPECT_EQ(p->GetAlpha(), 1.0f);
  EXPECT_EQ(p->GetScaling(), hkvVec3(0, 0, 0));  // no scale was set
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(3, 0, 0), 1e-5f));
  // A missing model: dead.
  VTestHandle<GameParticleMesh_cl> missing = Make<GameParticleMesh_cl>("GameParticleMesh_cl");
  missing->SetParticleObjectFile("Particles\\Mesh\\Missing.model", true);
  EXPECT_TRUE(missing->IsDead());
  EXPECT_EQ(missing->GetActiveShaderSet(), nullptr);
  missing->SetAlpha(0.3f);  // no shader set: not taken
  EXPECT_EQ(missing->GetAlpha(), 1.0f);
}

TEST_F(ParticleFixture, MeshFadesThroughItsAlphaAndAFadeOutEndsHidden) {
  VTestHandle<GameParticleMesh_cl> p = Make<GameParticleMesh_cl>("GameParticleMesh_cl");
  p->SetParticleObjectFile("Particles\\Mesh\\Spark.model", true);
  p->AttachToEntity(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
  p->SetParticleScale(2.0f);
  p->Show();
  EXPECT_EQ(p->GetScaling(), hkvVec3(2, 2, 2));
  p->SetFadeInTime(0.4f);
  p->DoFadeIn();
  EXPECT_TRUE(p->NowFadeInMode());
  EXPECT_EQ(p->GetAlpha(), 0.0f);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_NEAR(p->GetAlpha(), 0.5f, 1e-5f);  // the cosine curve's middle
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_EQ(p->GetFadeMode(), GameParticle_cl::FADE_NONE);
  EXPECT_EQ(p->GetAlpha(), 1.0f);  // the completing think takes the fade's end value
  EXPECT_FALSE(p->IsDead());
  p->SetFadeOutTime(0.4f);
  p->DoFadeOut();
  EXPECT_TRUE(p->NowFadeOutMode());
  EXPECT_EQ(p->GetAlpha(), 1.0f);
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(p);
  const float early = p->GetAlpha();
  EXPECT_LT(early, 1.0f);
  EXPECT_GT(early, 0.5f);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_LT(p->GetAlpha(), early);
  EXPECT_EQ(p->GetVisibleBitmask(), 1u);
  Frame(0.1f);  // the think that completes the fade hides it
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->IsDead());
  EXPECT_EQ(p->GetVisibleBitmask(), 0u);
  EXPECT_EQ(p->GetAnimConfig(), nullptr);
  // A fade time that is not a number ends at the next think instead of never.
  p->Show();
  p->SetFadeOutTime(NAN);
  p->DoFadeOut();
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->IsDead());
}

// ---------------------------------------------------------------- prefab kind

TEST_F(ParticleFixture, PrefabInstancesComeAtShowAndGoLastToFirstAtHide) {
  VTestHandle<GameParticlePrefab_cl> p = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  EXPECT_EQ(p->GetType(), PARTICLEOBJECT_PREFAB);
  p->SetParticleObjectFile("Particles\\Prefab\\Recorded.prefab", false);
  EXPECT_EQ(p->GetPrefab(), nullptr);
  VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 100, 0));
  p->AttachToEntity(anchor);
  p->Show();
  ASSERT_NE(p->GetPrefab(), nullptr);
  const VPrefabInstanceInfo& info = p->GetInstanceInfo();
  ASSERT_EQ(info.m_iInstanceCount, 4);
  auto* first = dynamic_cast<VisBaseEntity_cl*>(info.m_Instances[0].Get());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->GetPosition().isEqual(hkvVec3(0, 100, 10), 1e-4f));
  EXPECT_EQ(first->GetParent(), p);  // the instances follow the particle
  VisParticleEffectPtr effect = dynamic_cast<VisParticleEffect_cl*>(info.m_Instances[3].Get());
  ASSERT_NE(effect, nullptr);
  // One instance went already; the rest go last first.
  static_cast<VisBaseEntity_cl*>(info.m_Instances[1].Get())->Remove();
  Frame();
  QV_SKIP_IF_TAKEN(p);
  DisposalRecorder::Order().clear();
  EXPECT_TRUE(p->Hide());
  EXPECT_TRUE(p->IsDead());
  EXPECT_TRUE(effect->IsDisposed());
  EXPECT_EQ(p->GetInstanceInfo().m_iInstanceCount, 0);
  EXPECT_TRUE(p->GetInstanceInfo().m_Instances.empty());
  Frame();
  EXPECT_EQ(DisposalRecorder::Order(), (std::vector<std::string>{"C", "A"}));
}

TEST_F(ParticleFixture, APrefabParticleTakesItsInstancesWithItAndReportsAMissingFile) {
  VTestHandle<GameParticlePrefab_cl> p = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  p->SetParticleObjectFile("Particles\\Prefab\\Recorded.prefab", true);
  p->Show();
  p->Remove();
  Frame();
  EXPECT_EQ(DisposalRecorder::Order(), (std::vector<std::string>{"C", "B", "A"}));
  VTestHandle<GameParticlePrefab_cl> missing = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  missing->SetParticleObjectFile("Particles\\Prefab\\Missing.prefab", false);
  missing->Show();
  EXPECT_EQ(missing->GetInstanceInfo().m_iInstanceCount, 0);
  EXPECT_TRUE(LogHas("Prefab File is missing. Please check the 'Particles\\Prefab\\Missing.prefab' Prefab file."));
}

// A prefab particle that someone still holds when it is disposed of takes its objects with it
// all the same: none is left in the scene, nor counted as left by its maker.
TEST_F(ParticleFixture, APrefabParticleHeldPastItsDisposalLeavesNoObjectBehind) {
  const int left = VisGame_cl::GetEntitiesLeftByMakers();
  const VSmartPtr<GameParticlePrefab_cl> p = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  p->SetParticleObjectFile("Particles\\Prefab\\Recorded.prefab", true);
  p->Show();
  ASSERT_EQ(p->GetInstanceInfo().m_iInstanceCount, 4);
  p->Remove();
  Frame();
  EXPECT_EQ(DisposalRecorder::Order(), (std::vector<std::string>{"C", "B", "A"}));
  Vision::Game.DisposeAllEntities();
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), left);
}

// A prefab particle whose effect throws as it goes (a host component on it, taken off as the
// particle's disposal disposes of its objects last to first) takes the rest of its objects
// with it all the same, also while someone still holds it: none is left in the scene, nor
// counted as left by its maker; the exception goes on to the frame's caller.
TEST_F(ParticleFixture, APrefabParticleWhoseObjectThrowsAsItGoesLeavesNoObjectBehind) {
  // Counted by the host's component, which may outlive the test's objects (a host's action).
  const auto thrown = std::make_shared<int>(0);
  const int left = VisGame_cl::GetEntitiesLeftByMakers();
  const VSmartPtr<GameParticlePrefab_cl> p = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  p->SetParticleObjectFile("Particles\\Prefab\\Recorded.prefab", true);
  p->Show();
  QV_SKIP_IF_GONE(p->IsDisposing());
  ASSERT_EQ(p->GetInstanceInfo().m_iInstanceCount, 4);
  const VisParticleEffectPtr effect = dynamic_cast<VisParticleEffect_cl*>(p->GetInstanceInfo().m_Instances[3].Get());
  ASSERT_NE(effect, nullptr);
  const IVObjectComponentPtr host = new ActOnLeaving([thrown] {
    ++*thrown;
    throw std::runtime_error("host failure");
  });
  ASSERT_TRUE(effect->AddComponent(host));
  DisposalRecorder::Order().clear();
  p->Remove();
  EXPECT_THROW(Vision::RunFrame(0.1f), std::runtime_error);
  EXPECT_EQ(*thrown, 1);
  EXPECT_TRUE(effect->IsDisposed());
  Frame();  // what the particle removed goes at the next disposal
  EXPECT_EQ(DisposalRecorder::Order(), (std::vector<std::string>{"C", "B", "A"}));
  Vision::Game.DisposeAllEntities();
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), left);
}

// A prefab's lights are instances of the particle as its entities and effects are: the game
// keeps them while the particle shows, and the particle's Hide, its disposal and its
// destruction outside the game take them out of the game. A particle shown and hidden again
// and again leaves no light behind.
TEST_F(ParticleFixture, APrefabParticlesLightsGoWithItsOtherInstances) {
  enum class Way { HIDDEN, REMOVED, DESTROYED };
  const char* names[] = {"hidden (twice)", "removed", "destroyed outside the game"};
  const auto lightIn = [](const GameParticlePrefab_cl* p) -> VisLightSource_cl* {
    for (const VWeakRef<VisTypedEngineObject_cl>& made : p->GetInstanceInfo().m_Instances)
      if (auto* light = vdynamic_cast<VisLightSource_cl>(made.Get())) return light;
    return nullptr;
  };
  for (Way way : {Way::HIDDEN, Way::REMOVED, Way::DESTROYED}) {
    SCOPED_TRACE(names[(int)way]);
    const int gameLights = Vision::Game.GetLightSourceCount();
    const size_t lights = VisLightSource_cl::GetAllLights().size();
    const int effects = Groups().GetEffectCount();
    VSmartPtr<GameParticlePrefab_cl> held =
        way == Way::DESTROYED ? new GameParticlePrefab_cl() : Make<GameParticlePrefab_cl>("GameParticlePrefab_cl", hkvVec3(0, 100, 0));
    VTestHandle<GameParticlePrefab_cl> p = held.GetPtr();
    p->SetParticleObjectFile("Particles\\Prefab\\Lantern.prefab", true);
    for (int round = 0; round < (way == Way::HIDDEN ? 2 : 1); ++round) {
      p->Show();
      QV_SKIP_IF_TAKEN(p);
      ASSERT_EQ(p->GetInstanceInfo().m_iInstanceCount, 3);
      VTestHandle<VisLightSource_cl> light = lightIn(p);
      ASSERT_TRUE(light);
      EXPECT_EQ(Vision::Game.GetLightSourceCount(), gameLights + 1);
      if (way == Way::HIDDEN) {
        EXPECT_TRUE(p->Hide());
      }
      if (way == Way::REMOVED) p->Remove();
      if (way == Way::DESTROYED) held = nullptr;
      Frame();
      EXPECT_EQ(light.Get(), nullptr);
      EXPECT_EQ(Vision::Game.GetLightSourceCount(), gameLights);
      EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lights);
      EXPECT_EQ(Groups().GetEffectCount(), effects);
      if (way == Way::HIDDEN) {
        QV_SKIP_IF_TAKEN(p);  // a level change the host asked for at a call out took it with its scene
      }
    }
  }
}

TEST_F(ParticleFixture, PrefabFadesOnlyRunTheInterpolation) {
  VTestHandle<GameParticlePrefab_cl> p = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  p->AttachToEntity(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
  p->SetParticleObjectFile("Particles\\Prefab\\Torch.prefab", false);
  p->Show();
  EXPECT_EQ(p->GetAlpha(), 1.0f);
  p->SetFadeOutTime(0.4f);
  p->DoFadeOut();
  EXPECT_EQ(p->GetFadeMode(), GameParticle_cl::FADE_NONE);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_NEAR(p->GetAlpha(), 0.5f, 1e-5f);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_FALSE(p->IsFadeActive());
  EXPECT_FALSE(p->IsDead());  // a fade-out does not hide a prefab
  EXPECT_EQ(p->GetAlpha(), 1.0f);
  p->Hide();
  EXPECT_EQ(p->GetAlpha(), 0.0f);
  p->SetFadeInTime(0.0f);
  p->DoFadeIn();
  EXPECT_EQ(p->GetAlpha(), 0.0f);
  Frame();
  QV_SKIP_IF_TAKEN(p);
  EXPECT_FALSE(p->IsFadeActive());  // a fade of no time is over at the next think
}

// ---------------------------------------------------------------- the animation starter

TEST_F(ParticleFixture, StartEntityAnimationByTheKindsOfSequenceFound) {
  auto make = [](std::initializer_list<std::pair<const char*, float>> vertex, bool skeletal) {
    VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Particles\\Mesh\\Made.model");
    EXPECT_TRUE(mesh->LoadFromText("<model><skeleton><bone name='Root'/></skeleton><surface name='S'/></model>"));
    VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("made.anim");
    for (auto [name, length] : vertex) {
      VisAnimSequence_cl* v = new VisAnimSequence_cl(VIS_MODELANIM_VERTEX);
      v->SetName(name);
      v->SetLength(length);
      set->AddSequence(v);
    }
    if (skeletal) {
      VisSkeletalAnimSequence_cl* s = new VisSkeletalAnimSequence_cl();
      s->SetName("Move");
      s->SetLength(1.0f);
      set->AddSequence(s);
    }
    mesh->AddSequenceSet(set);
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    e->SetMesh(mesh);
    return e;
  };
  // Null entity, no mesh, no sequence sets.
  EXPECT_EQ(StartEntityAnimation(nullptr, "Move", 1), nullptr);
  VisBaseEntity_cl* bare = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  EXPECT_EQ(StartEntityAnimation(bare, "Move", 1), nullptr);
  VSmartPtr<VDynamicMesh> noSets = new VDynamicMesh("none.model");
  bare->SetMesh(noSets);
  EXPECT_EQ(StartEntityAnimation(bare, "Move", 1), nullptr);
  EXPECT_EQ(bare->GetAnimConfig(), nullptr);

  // Skeletal only: a skeletal config, its control looping with flag 1.
  VisBaseEntity_cl* e = make({}, true);
  VRefCounter* control = StartEntityAnimation(e, "Move", 1);
  ASSERT_NE(control, nullptr);
  VisAnimConfig_cl* config = e->GetAnimConfig();
  ASSERT_NE(config, nullptr);
  auto* skeletal = static_cast<VisSkeletalAnimControl_cl*>(config->GetFinalResult()->GetSkeletalAnimInput());
  EXPECT_EQ(control, skeletal);
  EXPECT_EQ(skeletal->GetFlags(), VANIMCTRL_LOOP);
  EXPECT_EQ(skeletal->GetSpeed(), 1.0f);
  EXPECT_TRUE(skeletal->GetAutoDelete());
  EXPECT_TRUE(skeletal->IsPlaying());
  EXPECT_EQ(config->GetVertexAnimDeformer(), nullptr);

  // Vertex only, with a length: a vertex config with one control of weight 1.
  e = make({{"Move", 2.0f}}, false);
  control = StartEntityAnimation(e, "Move", 0);
  config = e->GetAnimConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->GetFinalResult(), nullptr);
  ASSERT_EQ(config->GetVertexAnimDeformer()->GetVertexAnimControlCount(), 1);
  EXPECT_EQ(control, config->GetVertexAnimDeformer()->GetVertexAnimControl(0));
  EXPECT_EQ(config->GetVertexAnimDeformer()->GetVertexAnimControlWeight(0), 1.0f);
  EXPECT_EQ(config->GetVertexAnimDeformer()->GetVertexAnimControl(0)->GetFlags(), 0);

  // Vertex only, without length: a morph target, no control.
  e = make({{"Move", 0.0f}}, false);
  EXPECT_EQ(StartEntityAnimation(e, "Move", 1), nullptr);
  ASSERT_NE(e->GetAnimConfig(), nullptr);
  ASSERT_NE(e->GetAnimConfig()->GetMorphingDeformer(), nullptr);
  EXPECT_EQ(e->GetAnimConfig()->GetMorphingDeformer()->GetMorphTargetWeight(0), 1.0f);

  // Both: one combined config; the vertex control is made last and answered.
  e = make({{"Move", 2.0f}}, true);
  control = StartEntityAnimation(e, "Move", 1);
  config = e->GetAnimConfig();
  ASSERT_NE(config->GetFinalResult(), nullptr);
  ASSERT_NE(config->GetFinalResult()->GetSkeletalAnimInput(), nullptr);
  ASSERT_NE(config->GetVertexAnimDeformer(), nullptr);
  EXPECT_EQ(control, config->GetVertexAnimDeformer()->GetVertexAnimControl(0));

  // Both, the vertex one without length: combined config with a morph target; the skeletal control answers.
  e = make({{"Move", 0.0f}}, true);
  control = StartEntityAnimation(e, "Move", 1);
  config = e->GetAnimConfig();
  EXPECT_EQ(control, config->GetFinalResult()->GetSkeletalAnimInput());
  EXPECT_EQ(config->GetMorphingDeformer()->GetMorphTargetCount(), 1);

  // Neither: the first sequence of the first set decides.
  e = make({{"Pulse", 1.0f}}, true);
  control = StartEntityAnimation(e, "Unknown", 0);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control, e->GetAnimConfig()->GetVertexAnimDeformer()->GetVertexAnimControl(0));
  e = make({{"Flat", 0.0f}}, true);
  EXPECT_EQ(StartEntityAnimation(e, "Unknown", 0), nullptr);
  EXPECT_NE(e->GetAnimConfig()->GetMorphingDeformer(), nullptr);
  e = make({}, true);
  EXPECT_NE(StartEntityAnimation(e, "Unknown", 0), nullptr);
  EXPECT_NE(e->GetAnimConfig()->GetFinalResult()->GetSkeletalAnimInput(), nullptr);
  // The mesh kind's operation is the same one.
  e = make({}, true);
  EXPECT_NE(GameParticleMesh_cl::PlayAnimation(e, "Move", true), nullptr);
}

TEST_F(ParticleFixture, StartEntityAnimationLoadsTheModelsOwnAnimationFileOnce) {
  VTestHandle<GameParticleMesh_cl> p = Make<GameParticleMesh_cl>("GameParticleMesh_cl");
  p->SetParticleObjectFile("Particles\\Mesh\\Spark.model", true);
  VDynamicMesh* mesh = p->GetMesh();
  ASSERT_EQ(mesh->GetSequenceSetCount(), 1);
  VRefCounter* control = StartEntityAnimation(p, "Extra", 1);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(mesh->GetSequenceSetCount(), 2);  // "Particles\Mesh\Spark_Extra.anim"
  EXPECT_STREQ(static_cast<VisSkeletalAnimControl_cl*>(control)->GetAnimSequence()->GetName(), "Extra");
  StartEntityAnimation(p, "Extra", 1);
  EXPECT_EQ(mesh->GetSequenceSetCount(), 2);
  // A name with no file of its own falls back to the first sequence of the first set.
  control = StartEntityAnimation(p, "Nothing", 1);
  ASSERT_NE(control, nullptr);
  EXPECT_STREQ(static_cast<VisSkeletalAnimControl_cl*>(control)->GetAnimSequence()->GetName(), "Spark");
  EXPECT_EQ(mesh->GetSequenceSetCount(), 2);
}
