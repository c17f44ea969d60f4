// The whole library in the host's orders: the plug-in loaded by the engine, a maze
// scene loaded three times with its screen effects alive, characters (the
// library's own CMover among them, in every per-entity effect) set up and removed
// each time, others left for the next scene load or the shut-down, then shut-down and
// unload. Every character leaves every effect at its de-initialisation; afterwards
// nothing of the library may be left on an engine callback, a renderer node, a
// resource manager or in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Characters/VAnimationEntity_cl.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VBossDeathDirectionManager.h"
#include "Renderer/VFakeHDRManager.h"
#include "Renderer/VMotionBlurManager.h"
#include "Renderer/VMotionBlurPostProcess.h"
#include "Renderer/VRadialBlur.h"
#include "Renderer/VScreenBlur.h"
#include "Renderer/VScreenFocusingManager.h"
#include "Renderer/VSpecialEffectRecord.h"
#include "Renderer/VPostProcessScreenFilter.h"
#include "Support/EffectTestSupport.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
// A character the way the sample host's player is made: an engine entity with the
// animation entity beside it, set up from the player's animation list at init.
class LifecycleCharacter : public VisBaseEntity_cl, public VAnimationEntity_cl {
 public:
  void InitFunction() override {
    int ok = SetupAnim("Character\\Player\\PC_A\\PC_A.anim", "Character\\Player\\PC_A\\PC_A.vTransition", this);
    SetupAnimInput(1, this, 255);
    m_bSetUp = ok == 1 && ReadAnimationXMLDatas("Character\\Player\\PC_A\\PC_A.xml") && RegisterAnimationListXML(0) >= 0;
  }
  bool m_bSetUp = false;
  V_DECLARE_DYNCREATE(LifecycleCharacter)
};

// Whether a screen-effect manager holds the entity.
bool InAnEffect(VisBaseEntity_cl* e) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, e)) return true;
  if (sm->GetFakeHDRManager() && sm->GetFakeHDRManager()->Contains(e)) return true;
  if (VBossDeathDirectionManager* boss = sm->GetBossDeathDirectionManager())
    for (VisBaseEntity_cl* listed : boss->GetEntities())
      if (listed == e) return true;
  return false;
}

// Counts the characters the library reports gone (hub member 2), each with what its
// de-initialisation left: a flag still set, a manager still holding it.
struct GoneCharacters : IVisCallbackHandler_cl {
  GoneCharacters() { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this); }
  ~GoneCharacters() override { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    VisBaseEntity_cl* e = static_cast<VGameObjectDeletedDataObject_cl*>(d)->m_pObject;
    m_Gone.push_back(e);
    if (CMover* mover = vdynamic_cast<CMover>(e))
      for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i)
        if (mover->GetScreenEffectFlag((CMover::eScreenEffect)i)) ++m_iFlagsLeft;
    if (InAnEffect(e)) ++m_iStillInAnEffect;
  }
  std::vector<VisBaseEntity_cl*> m_Gone;
  int m_iFlagsLeft = 0, m_iStillInAnEffect = 0;
};

// A character of the library, set up the way the host sets up its player.
CMover* CreateMover(const hkvVec3& pos) {
  auto* mover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", pos));
  if (!mover) return nullptr;
  mover->SetType(1);
  mover->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
  mover->ChangeSequence("B_Run", 1);
  return mover;
}

// The host's answer to the maze query: every level is a maze.
struct MazeHost : IVisCallbackHandler_cl {
  MazeHost() { QuenvarelCallbacks::Callbacks.OnMazeQuery.RegisterCallback(this); }
  ~MazeHost() override { QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override { static_cast<VMaze_cl*>(d)->m_iAnswer = 1; }
};

enum class ShutDown { AfterTheSceneUnload, WithTheMazeSceneLoaded };

struct LibraryLifecycle : ::testing::Test {
  VSmartPtr<VForwardRenderingSystem> frs;
  IVisPlugin_cl* plugin = nullptr;

  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    ASSERT_TRUE(Vision::Init());
    Vision::Video.Initialize(1280, 720);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, frs);
  }
  void TearDown() override {
    Vision::Renderer.RemoveRendererNode(0);
    frs = nullptr;
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }

  int CountOnNode(const VType* type) const {
    int n = 0;
    for (int i = 0; i < frs->GetComponentCount(); ++i) n += frs->GetComponent(i)->IsOfType(type) ? 1 : 0;
    return n;
  }

  void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      VQuenvarelSceneManager::GetInstance()->Tick(1.0f / 30.0f, hkvVec3());
      ASSERT_TRUE(Vision::RunFrame(1.0f / 30.0f));
    }
  }

  // Every screen effect and per-entity effect alive, with the character in every manager.
  static void EveryEffectOn(VisBaseEntity_cl* character) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    EntitiesAsCharacter lifecycle({character}, true, "Lifecycle");
    const VEffectCharacter_t& c = lifecycle.c;
    const VColorRef white(255, 255, 255, 255);
    sm->ShowCriticalShotedBlur(true, 0);
    sm->ShowScreenTextureAnimation(true);
    sm->ShowPostProcessDepthOfField(true);
    sm->ShowPostProcessDebug(true);
    sm->ShowPostProcessScreenFilter(true);
    sm->SetPostProcessScreenFilterType(SCREENFILTER_VINTAGE);
    sm->ShowBossDeathDirection(true);
    sm->AddBossDepthDirection(c);
    sm->AddMotionBlurMover(c, 10.0f, 1.0f);
    sm->AddFakeHDRMover(c);
    sm->AddPostProcessCustomRimLightingMover(c, 10.0f, 1.0f, white, 0.0f);
    sm->ShowScreenFocusing(SCREENFOCUSING_FULL, 1.0f);
    sm->AddScreenFocusing(c, 1.0f, white);
    sm->MovementObject(c, 10.0f, 0.1f, 1.0f, white, false);
    sm->AddSwayObject(c);
    sm->WindowEffectActive();
  }

  // Every per-entity effect on a character of the library, through the operations that
  // take the character itself. The library's CMover is not the own player: motion blur
  // takes it attached, and the after-images (own player only) are given to it as one.
  static void EveryEffectOn(CMover* mover) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    const VColorRef white(255, 255, 255, 255);
    sm->AddBossDepthDirection(*mover);
    sm->AttachMotionBlurMover(*mover, 1.0f);
    sm->AddFakeHDRMover(mover);
    sm->AddPostProcessCustomRimLightingMover(mover, 10.0f, 1.0f, white, 0.0f);
    sm->AddScreenFocusing(mover, 1.0f, white);
    EntitiesAsCharacter own({mover}, true, "Mover");
    sm->MovementObject(own.c, 10.0f, 0.1f, 1.0f, white, false);
    sm->AddSwayObject(mover);
    for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i)
      EXPECT_EQ(mover->GetScreenEffectFlag((CMover::eScreenEffect)i), i != CMover::SCREEN_EFFECT_SKILL_QUARTER) << i;
  }

  void Run(ShutDown order) {
    plugin = Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY);
    ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    const VisLibraryCensus_cl started = LibraryCensus();
    int handlersInAMaze = -1, contextsInAMaze = -1;
    std::vector<VisBaseEntity_cl*> movers;
    std::vector<VisBaseEntity_cl*> gone;
    {
      MazeHost host;
      GoneCharacters reports;
      for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(testing::Message() << "scene load " << load);
        ASSERT_TRUE(Vision::LoadScene("Scenes\\Sample.vscene"));
        ASSERT_EQ(sm->LoadBatch("Maps\\Sample\\Sample", 0, 18), 1);
        Frames(1);  // the deferred set-up asks the maze query and makes the effects
        ASSERT_NE(sm->GetScreenBlur(), nullptr);
        ASSERT_NE(sm->GetRadialBlur(), nullptr);
        ASSERT_NE(sm->GetMotionBlurManager(), nullptr);
        EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VScreenBlur)), 1);
        EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VRadialBlur)), 1);
        EXPECT_EQ(frs->GetComponentCount(), 5);
        const VisLibraryCensus_cl now = LibraryCensus();
        if (handlersInAMaze < 0) handlersInAMaze = now.m_iCallbackHandlers;
        if (contextsInAMaze < 0) contextsInAMaze = frs->GetContextContainer()->GetLength();
        EXPECT_EQ(now.m_iCallbackHandlers, handlersInAMaze) << now.Describe();
        EXPECT_EQ(frs->GetContextContainer()->GetLength(), contextsInAMaze);

        // The effects run while a character comes and goes.
        sm->GetScreenBlur()->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
        sm->GetRadialBlur()->ShowEffect();
        sm->GetMotionBlurManager()->GetPostProcess()->Enable();
        auto* character = static_cast<LifecycleCharacter*>(Vision::Game.CreateEntity("LifecycleCharacter", hkvVec3(-300, 0, 50),
                                                                                      "Character\\Player\\PC_A\\PC_A.model"));
        ASSERT_NE(character, nullptr);
        ASSERT_TRUE(character->m_bSetUp);
        character->ChangeAnimation(character, "B_Run", 1);
        sm->AddHighlightEntity(character);
        SystemOption::GetInstance()->SetOwner(character);
        EveryEffectOn(character);
        CMover* mover = CreateMover(hkvVec3(-200, 0, 50));
        ASSERT_NE(mover, nullptr);
        ASSERT_NE(mover->GetStateMachine(), nullptr);
        EveryEffectOn(mover);
        movers.push_back(mover);
        Frames(5);
        EXPECT_GT(mover->GetCurrentSequenceTime(), 0.0f);
        character->Remove();
        mover->Remove();
        Frames(1);
        EXPECT_EQ(reports.m_Gone.size(), movers.size());  // the ones left by the last load went with it
        EXPECT_EQ(sm->GetHighlightEntityCount(), 0);
        EXPECT_EQ(SystemOption::GetInstance()->GetOwner(), nullptr);
        // Second characters stay: the next scene load or the shut-down disposes them.
        sm->AddHighlightEntity(Vision::Game.CreateEntity("LifecycleCharacter", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model"));
        movers.push_back(CreateMover(hkvVec3(0, 100, 50)));
        ASSERT_NE(movers.back(), nullptr);
        EveryEffectOn(static_cast<CMover*>(movers.back()));
        Frames(2);
      }
      if (order == ShutDown::AfterTheSceneUnload) Vision::UnloadScene();
      ASSERT_TRUE(Vision::Plugins.UnloadEnginePlugin(plugin));
      gone = reports.m_Gone;
      // Each left every effect at its de-initialisation, whatever took it.
      EXPECT_EQ(reports.m_iFlagsLeft, 0);
      EXPECT_EQ(reports.m_iStillInAnEffect, 0);
    }
    // Every character of the library reported itself gone once, whatever took it.
    EXPECT_EQ(gone.size(), movers.size());
    for (VisBaseEntity_cl* m : movers) EXPECT_EQ(std::count(gone.begin(), gone.end(), m), 1);

    const VisLibraryCensus_cl left = LibraryCensus();
    EXPECT_EQ(left.GetTotal(), 0) << left.Describe();
    EXPECT_GT(started.GetTotal(), 0);  // the census does see the library while it runs
    EXPECT_EQ(frs->GetComponentCount(), 0);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    EXPECT_EQ(DecalParticleManager::GlobalManager().GetCount(), 0);
    EXPECT_EQ(sm->GetScreenBlur(), nullptr);
    EXPECT_EQ(sm->GetRadialBlur(), nullptr);
    EXPECT_EQ(sm->GetMotionBlurManager(), nullptr);
    EXPECT_EQ(sm->GetCustomRimLightingManager(), nullptr);
    EXPECT_EQ(sm->GetMovementManager(), nullptr);
    EXPECT_EQ(sm->GetHighlightEntityCount(), 0);
    EXPECT_EQ(sm->GetGateEntityCount(), 0);
    EXPECT_EQ(sm->GetEventObjectCount(), 0);

    // The engine goes on without the library: a scene comes and goes, frames run.
    ASSERT_TRUE(Vision::LoadScene("Scenes\\Sample.vscene"));
    ASSERT_TRUE(Vision::RunFrame(1.0f / 30.0f));
    Vision::UnloadScene();
    EXPECT_EQ(frs->GetComponentCount(), 0);
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(LifecycleCharacter, VisBaseEntity_cl, &Vision::GetEngineModule())

TEST_F(LibraryLifecycle, ShutDownAfterTheSceneUnloadLeavesNothing) { Run(ShutDown::AfterTheSceneUnload); }

TEST_F(LibraryLifecycle, ShutDownWithAMazeSceneLoadedLeavesNothing) { Run(ShutDown::WithTheMazeSceneLoaded); }
