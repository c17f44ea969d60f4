// The prefab clip: instantiation with skeletal, vertex and morph entities, effects and
// lights; the start, speed, pause, seek and end; the load task on the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Base/VOnExit.h"
#include "Base/VThreadedTask.h"
#include "Base/VTrace.h"
#include "CutScene/Clips/CutSceneClip_OrientationActor.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Clips/VCutscenePrefabLoadTask.h"
#include "EnginePlugin/VSimpleAnimationComponent.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Physics/hkBaseSystem.h"
#include "CutScene/SceneClipSupport.h"
#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Support/MoveHook.h"

namespace {
class PrefabClips : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    // A walker whose Walk sequence lives in "Walker_Walk.anim", a flag with a vertex
    // animation, a banner with a morph target, and a prefab of them with an effect and a light.
    WriteModel("Walker.model", 3, "<sequenceset file=\"Walker.anim\"/>");
    Write("Walker.anim", "<sequenceset><sequence name=\"Idle\" length=\"1\"/></sequenceset>");
    Write("Walker_Walk.anim",
          "<sequenceset><sequence name=\"Walk\" length=\"2\"><track bone=\"B1\"><key time=\"0\" pos=\"0 0 10\"/><key time=\"2\" pos=\"0 0 20\"/>"
          "</track></sequence></sequenceset>");
    WriteModel("Flag.model", 1, "<sequenceset file=\"Flag.anim\"/>");
    Write("Flag.anim", "<sequenceset><sequence name=\"Flutter\" type=\"vertex\" length=\"1.5\"/><sequence name=\"Fold\" type=\"vertex\" length=\"0\"/></sequenceset>");
    WriteEffect("Sparks.xml", 3.0f);
    Write("Parade.vprefab",
          "<Prefab><Entity key=\"Walker\" model=\"Walker.model\" animation=\"Walk\" pos=\"10,0,0\"/>"
          "<Entity key=\"Flag\" model=\"Flag.model\" animation=\"Flutter\"/>"
          "<Entity key=\"Banner\" model=\"Flag.model\" animation=\"Fold\"/>"
          "<Entity key=\"Post\" model=\"Flag.model\"/>"
          "<Effect file=\"Sparks.xml\" pos=\"0,0,5\"/><Light key=\"Torch\" radius=\"100\"/></Prefab>");
    m_Scene.SetTime(10.0f);
    m_Scene.CreateGroup();
  }
  CutSceneClip_PlayPrefab* MakeClip(const char* prefab = "Parade.vprefab", float start = 0.0f) {
    auto* c = static_cast<CutSceneClip_PlayPrefab*>(m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::PlayPrefab, start, start + 5.0f));
    c->SetPrefabName(prefab);
    return c;
  }
  static const CutSceneClip_PlayPrefab::InstanceAnimation* Record(CutSceneClip_PlayPrefab* c, const char* key) {
    for (const auto& r : c->GetInstanceAnimations())
      if (r.m_sKey == key) return &r;
    return nullptr;
  }
  CutScene m_Scene;
};
}  // namespace

TEST_F(PrefabClips, PreloadInstantiatesHeldAndTheStartShowsEverything) {
  VisBaseEntity_cl* target = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
  target->SetEntityKey("Stage");
  m_Scene.SetCutSceneSpeed(2.0f);
  CutSceneClip_PlayPrefab* clip = MakeClip();
  clip->SetTargetName("Stage");
  clip->SetOffset(hkvVec3(0, 0, 1));
  clip->PreLoad();
  EXPECT_EQ(clip->GetLoadState(), CutSceneClip_PlayPrefab::LOAD_DONE);
  EXPECT_FALSE(Vision::Animations.IsInstantiating());
  EXPECT_EQ(clip->GetInstanceInfo().m_iInstanceCount, 6);
  EXPECT_EQ(clip->GetInstanceInfo().m_vInstancePos, hkvVec3(100, 0, 1));
  // Walker: skeletal from its own sequence-set file; Flag: vertex; Banner: morph (no record); Post: nothing.
  ASSERT_EQ(clip->GetInstanceAnimations().size(), 2u);
  const auto* walker = Record(clip, "Walker");
  const auto* flag = Record(clip, "Flag");
  ASSERT_TRUE(walker && flag);
  EXPECT_EQ(walker->m_iKind, 2);
  EXPECT_EQ(flag->m_iKind, 1);
  VTestHandle<VisBaseEntity_cl> walkerEntity = walker->m_wpEntity.Get();
  const VSmartPtr<VisAnimConfig_cl> config = walkerEntity->GetAnimConfig();  // held across the calls out below
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->IsHeld());
  EXPECT_EQ(config->GetSkinningMode(), VIS_SKINNINGMODE_HARDWARE);
  EXPECT_EQ(config->GetSkinningBoneSet(), -1);
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetSpeed(), 2.0f);
  EXPECT_TRUE(walker->m_spSkeletalControl->HasEventListener(walkerEntity));
  EXPECT_TRUE(walkerEntity->GetCastShadows());
  EXPECT_FALSE(walkerEntity->IsObjectFlagSet(0x20));
  EXPECT_EQ(flag->m_spVertexControl->GetEventListenerCount(), 1);
  EXPECT_FLOAT_EQ(flag->m_spVertexControl->GetSpeed(), 2.0f);
  VisBaseEntity_cl* banner = Vision::Game.SearchEntity("Banner");
  ASSERT_TRUE(banner->GetAnimConfig() && banner->GetAnimConfig()->GetMorphingDeformer());
  EXPECT_EQ(banner->GetAnimConfig()->GetMorphingDeformer()->GetMorphTargetCount(), 1);
  EXPECT_EQ(Vision::Game.SearchEntity("Post")->GetAnimConfig(), nullptr);
  ASSERT_EQ(clip->GetEffectCount(), 1);
  EXPECT_TRUE(clip->GetEffect(0)->GetFinishFlag());
  EXPECT_FLOAT_EQ(clip->GetEffect(0)->GetSpeed(), 2.0f);
  VTestHandle<VisLightSource_cl> torch = Vision::Game.SearchLightSource("Torch");
  ASSERT_TRUE(torch);
  EXPECT_EQ(torch->GetAttachedObjectFlag(), 0);
  // Held until the start: a frame does not move the walker's animation. The clip's record is
  // read again after each call out: the host's code may have let the clip's records go.
  Frame(0.5f);
  QV_SKIP_IF_TAKEN(walkerEntity, torch);
  walker = Record(clip, "Walker");
  QV_SKIP_IF_GONE(!walker);
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetCurrentSequenceTime(), 0.0f);

  torch->SetStatus(0);
  walkerEntity->SetVisibleBitmask(0);
  QV_SKIP_IF_GONE(!clip->GetEffect(0));
  clip->GetEffect(0)->SetPause(true);
  clip->Call(nullptr);
  QV_SKIP_IF_TAKEN(walkerEntity, torch);
  walker = Record(clip, "Walker");
  QV_SKIP_IF_GONE(!walker || !clip->GetEffect(0));
  EXPECT_FALSE(config->IsHeld());
  EXPECT_TRUE(walker->m_spSkeletalControl->IsPlaying());
  EXPECT_EQ(walkerEntity->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_TRUE(walkerEntity->IsAlwaysInForeGround());
  EXPECT_TRUE(walkerEntity->IsObjectFlagSet(0x10));
  EXPECT_FALSE(clip->GetEffect(0)->IsPaused());
  EXPECT_TRUE(clip->GetEffect(0)->GetFinishFlag());
  EXPECT_EQ(torch->GetStatus(), 1);
  Frame(0.5f);
  walker = Record(clip, "Walker");
  QV_SKIP_IF_GONE(!walker);
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetCurrentSequenceTime(), 1.0f);  // at twice the speed
}

// 62 bones and more are skinned on the processor, with the log line.
namespace {
// A host's entity whose InitFunction runs the host's code: here, while a prefab makes it.
class HostPrefabEntity : public VisBaseEntity_cl {
 public:
  V_DECLARE_DYNCREATE(HostPrefabEntity)
  static std::function<void()>& OnInit() {
    static std::function<void()> s;
    return s;
  }
  void InitFunction() override {
    VisBaseEntity_cl::InitFunction();
    if (const std::function<void()> init = std::exchange(OnInit(), nullptr)) init();
  }
};
}  // namespace
V_IMPLEMENT_DYNCREATE(HostPrefabEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

// The animations' flag of an instantiation stands while a clip's prefab makes its objects
// and is back as the clip found it however the making ends: a host's entity made by the
// prefab that plays another clip's prefab (a nested instantiation) finds it standing again
// afterwards, and one that throws leaves it as it was before the clip began.
TEST_F(PrefabClips, TheInstantiationsFlagIsBackAsFoundHoweverTheMakingEnds) {
  Write("Host.vprefab", "<Prefab><Entity key=\"Host\" class=\"HostPrefabEntity\"/><Entity key=\"Post\" model=\"Flag.model\"/></Prefab>");
  struct Case {
    const char* name;
    std::function<void(CutSceneClip_PlayPrefab* other, bool& flagAfter)> init;
    bool throws;
  } cases[] = {
      {"another clip's prefab made inside",
       [](CutSceneClip_PlayPrefab* other, bool& flagAfter) {
         other->PreLoad();
         flagAfter = Vision::Animations.IsInstantiating();
       },
       false},
      {"the host's exception", [](CutSceneClip_PlayPrefab*, bool&) { throw std::runtime_error("host failure"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutSceneClip_PlayPrefab* clip = MakeClip("Host.vprefab");
    CutSceneClip_PlayPrefab* other = MakeClip("Parade.vprefab");
    bool flagAfter = false;
    HostPrefabEntity::OnInit() = [&c, other, &flagAfter] { c.init(other, flagAfter); };
    const VOnExit noHook([] { HostPrefabEntity::OnInit() = nullptr; });
    if (c.throws) {
      EXPECT_THROW(clip->PreLoad(), std::runtime_error);
    } else {
      clip->PreLoad();
      EXPECT_TRUE(flagAfter);
    }
    EXPECT_FALSE(Vision::Animations.IsInstantiating());
  }
}

TEST_F(PrefabClips, TooManyBonesRule) {
  for (int bones : {61, 62}) {
    WriteModel("Giant.model", bones, "<sequenceset file=\"Giant.anim\"/>");
    Write("Giant.anim", "<sequenceset><sequence name=\"Stomp\" length=\"1\"/></sequenceset>");
    Write("Giant.vprefab", "<Prefab><Entity key=\"Giant\" model=\"Giant.model\" animation=\"Stomp\"/></Prefab>");
    VMeshManager::GlobalManager().DeleteAllResources();
    CutSceneClip_PlayPrefab* clip = MakeClip("Giant.vprefab");
    Vision::Error.ClearRecords();
    ASSERT_EQ(clip->Instantiate(true), 1);
    VisAnimConfig_cl* config = Vision::Game.SearchEntity("Giant")->GetAnimConfig();
    ASSERT_TRUE(config) << bones;
    EXPECT_EQ(config->GetSkinningMode(), bones >= 62 ? VIS_SKINNINGMODE_SOFTWARE : VIS_SKINNINGMODE_HARDWARE) << bones;
    EXPECT_EQ(LogContains("Too many bones(Giant.model)"), bones >= 62) << bones;
    EXPECT_FALSE(config->IsHeld());
    clip->End(false);
  }
}

TEST_F(PrefabClips, PauseSpeedAndSeekFollowTheCutScene) {
  CutSceneClip_PlayPrefab* clip = MakeClip("Parade.vprefab", 1.0f);
  // An orientation clip of the walker before the seek time is taken again.
  auto* turn = static_cast<CutSceneClip_OrientationActor*>(m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::OrientationActor, 0.2f, 0.3f));
  turn->SetEntityName("Walker");
  turn->SetOrientation(hkvVec3(45, 0, 0));
  clip->Call(nullptr);
  // The clip's records are read again after each call out: the host may have stopped the cut
  // scene there, which ends the clip and lets its records go.
  const CutSceneClip_PlayPrefab::InstanceAnimation* walker = nullptr;
  const CutSceneClip_PlayPrefab::InstanceAnimation* flag = nullptr;
  auto records = [&] {
    walker = Record(clip, "Walker");
    flag = Record(clip, "Flag");
    return walker && flag;
  };
  ASSERT_TRUE(records());
  clip->Paused();
  QV_SKIP_IF_GONE(!records());
  EXPECT_TRUE(walker->m_spSkeletalControl->IsPaused());
  EXPECT_TRUE(flag->m_spVertexControl->IsPaused());
  m_Scene.SetCutSceneSpeed(3.0f);
  QV_SKIP_IF_GONE(!records());
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetSpeed(), 3.0f);
  EXPECT_FLOAT_EQ(flag->m_spVertexControl->GetSpeed(), 3.0f);
  clip->SetCurrentTime(-0.5f);  // before the clip: nothing
  QV_SKIP_IF_GONE(!records());
  EXPECT_TRUE(walker->m_spSkeletalControl->IsPaused());
  clip->SetCurrentTime(0.75f);
  QV_SKIP_IF_GONE(!records());
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetCurrentSequenceTime(), 0.75f);
  EXPECT_FALSE(walker->m_spSkeletalControl->IsPaused());
  EXPECT_FLOAT_EQ(flag->m_spVertexControl->GetCurrentSequenceTime(), 0.75f);
  QV_SKIP_IF_GONE(!walker->m_wpEntity.Get());
  EXPECT_EQ(walker->m_wpEntity.Get()->GetOrientation(), hkvVec3(45, 0, 0));
  clip->SetCurrentTime(1.75f);  // past the flag's length: the flag stays where it was
  QV_SKIP_IF_GONE(!records());
  EXPECT_FLOAT_EQ(flag->m_spVertexControl->GetCurrentSequenceTime(), 0.75f);
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetCurrentSequenceTime(), 1.75f);
  // The resume seeks to the cut scene's play head, not the clip's own time.
  m_Scene.SetCurrentTime(0.5f);
  QV_SKIP_IF_GONE(!records());
  clip->Resume();
  QV_SKIP_IF_GONE(!records());
  EXPECT_FLOAT_EQ(walker->m_spSkeletalControl->GetCurrentSequenceTime(), 0.5f);
}


// The seek gives the walker the orientation of the clips before it again; the turn is heard
// by the host, which may change the time line meanwhile: the seek goes on with what stands.
TEST_F(PrefabClips, ASeekSurvivesWhatTheHostDoesWhenAnEntityTurns) {
  enum class Act { NOTHING, CLIPS_ADDED, TURN_CLIP_REMOVED, TIME_LINE_RELEASED, GROUP_REMOVED };
  struct Case {
    const char* name;
    Act act;
    bool secondTurnHeard;  // the later orientation clip of the walker was called too
  } cases[] = {
      {"nothing", Act::NOTHING, true},
      {"clips added to the group", Act::CLIPS_ADDED, true},
      {"the turning clip removed", Act::TURN_CLIP_REMOVED, true},
      {"the time line released", Act::TIME_LINE_RELEASED, false},
      {"the group removed", Act::GROUP_REMOVED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutSceneClip_PlayPrefab* clip = MakeClip("Parade.vprefab", 1.0f);
    auto* first = static_cast<CutSceneClip_OrientationActor*>(m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::OrientationActor, 0.2f, 0.3f));
    first->SetEntityName("Walker");
    first->SetOrientation(hkvVec3(45, 0, 0));
    auto* second = static_cast<CutSceneClip_OrientationActor*>(m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::OrientationActor, 0.4f, 0.5f));
    second->SetEntityName("Walker");
    second->SetOrientation(hkvVec3(90, 0, 0));
    clip->Call(nullptr);
    VisBaseEntity_cl* walker = Vision::Game.SearchEntity("Walker");
    ASSERT_TRUE(walker);
    walker->SetOrientation(hkvVec3(0, 0, 0));
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
    walker->AddComponent(hook);
    hook->m_OnMove = [&] {
      switch (c.act) {
        case Act::NOTHING: break;
        case Act::CLIPS_ADDED:
          for (int i = 0; i < 40; ++i) m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::MuteBGM, 8.0f + 0.01f * (float)i, 8.005f + 0.01f * (float)i);
          break;
        case Act::TURN_CLIP_REMOVED: m_Scene.RemoveClip("0,1"); break;
        case Act::TIME_LINE_RELEASED: m_Scene.Release(); break;
        case Act::GROUP_REMOVED: m_Scene.RemoveGroup("0"); break;
      }
    };
    clip->SetCurrentTime(0.75f);
    EXPECT_EQ(walker->GetOrientation(), c.secondTurnHeard ? hkvVec3(90, 0, 0) : hkvVec3(45, 0, 0));
    walker->RemoveComponent(hook);
    m_Scene.Release();
    m_Scene.CreateGroup();
    Frame();
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}

TEST_F(PrefabClips, ASeekMakesThePrefabAgainWhenItsEntitiesAreGone) {
  CutSceneClip_PlayPrefab* clip = MakeClip();
  clip->Call(nullptr);
  VisBaseEntityWeakRef first = Record(clip, "Walker")->m_wpEntity;
  for (const char* key : {"Walker", "Flag"}) Vision::Game.SearchEntity(key)->Remove();
  Frame();
  EXPECT_EQ(first.Get(), nullptr);
  clip->SetCurrentTime(0.5f);
  ASSERT_TRUE(Record(clip, "Walker"));
  EXPECT_TRUE(Record(clip, "Walker")->m_wpEntity.Get());
  // The earlier instance's other objects went with the new instantiation: one of each.
  std::vector<VisBaseEntity_cl*> posts;
  EXPECT_EQ(Vision::Game.SearchEntity("Post", posts), 1);
  EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), 1);
}

TEST_F(PrefabClips, EndRemovesWhatThePrefabMadeAndTwiceDoesNothing) {
  CutSceneClip_PlayPrefab* clip = MakeClip();
  clip->Call(nullptr);
  clip->Enable();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 4);
  clip->End(true);
  Frame();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), 0);
  EXPECT_EQ(Vision::Game.SearchLightSource("Torch"), nullptr);
  EXPECT_FALSE(clip->IsEnable());
  EXPECT_TRUE(clip->GetInstanceAnimations().empty());
  clip->End(true);
  // A start after the end makes the prefab again.
  clip->Call(nullptr);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 4);
  m_Scene.Release();  // the clip goes: so does what it made
  Frame();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0);
}

TEST_F(PrefabClips, APrefabThatDoesNotLoadLeavesTheClipEmpty) {
  CutSceneClip_PlayPrefab* clip = MakeClip("Missing.vprefab");
  EXPECT_EQ(clip->Instantiate(true), 0);
  clip->Call(nullptr);
  clip->Paused();
  clip->SetCurrentTime(1.0f);
  clip->End(true);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

TEST_F(PrefabClips, InsideTheEditorThePreloadOnlyLoadsThePrefab) {
  Vision::Editor.SetInEditor(true);
  CutSceneClip_PlayPrefab* clip = MakeClip();
  clip->PreLoad();
  EXPECT_EQ(clip->GetLoadState(), CutSceneClip_PlayPrefab::LOAD_NONE);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_TRUE(VPrefabManager::GlobalManager().GetResourceByName("Parade.vprefab"));
  clip->UpdateTimeStamp();  // nothing held yet: nothing to stamp
  clip->Call(nullptr);
  Frame(0.25f);
  clip->UpdateTimeStamp();
  EXPECT_FLOAT_EQ(clip->GetPrefab()->GetLastTimeUsed(), Vision::GetTimer()->GetTime());
}

// The load task runs on the worker thread; the state it writes is read through the clip.
TEST_F(PrefabClips, LoadTaskLoadsThePrefabOnTheWorkerThread) {
  CutSceneClip_PlayPrefab* clip = MakeClip();
  VCutscenePrefabLoadTaskPtr task = static_cast<VCutscenePrefabLoadTask*>(VCutscenePrefabLoadTask::CreateObject());
  EXPECT_TRUE(task->IsOfType(V_RUNTIME_CLASS(VThreadedTask)));
  EXPECT_EQ(task->GetClip(), nullptr);
  task->SetClip(clip);
  clip->SetLoadTask(task);
  m_Scene.SetCurrentPlayEvent(CutScene::CUTSCENE_PRELOADING);
  VTrace::Clear();
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  VThreadManager::GetManager().WaitForTask(task, true);
  EXPECT_TRUE(task->RanOnWorkerThread());
  EXPECT_EQ(task->GetThreadMask(), 1u);
  EXPECT_EQ(clip->GetLoadState(), CutSceneClip_PlayPrefab::LOAD_DONE);
  EXPECT_EQ(clip->GetLoadStateTrail(), 0x012u);
  EXPECT_TRUE(VPrefabManager::GlobalManager().GetResourceByName("Parade.vprefab"));
  // The worker's registration with the physics kit, delivered when the task was waited for.
  EXPECT_EQ(VTrace::GetLines("physics"),
            (std::vector<std::string>{"thread registered with the memory system (vCutscenePrefabLoadTask, flags 3, stack 32768)",
                                      "thread deregistered from the memory system (vCutscenePrefabLoadTask, flags 3)"}));
  EXPECT_EQ(hkMemorySystem::getRegisteredThreadCount(), 0);
  // The preload test now passes; the start makes the prefab the task loaded.
  Frame();
  m_Scene.OnUpdate(0.1f);
  EXPECT_EQ(m_Scene.GetCurrentPlayEvent(), CutScene::CUTSCENE_READY);
  clip->Call(nullptr);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 4);
  clip->End(true);
  EXPECT_EQ(clip->GetLoadTask(), nullptr);
  EXPECT_EQ(task->GetClip(), nullptr);
}

// A start while the task loads waits for it at that point.
TEST_F(PrefabClips, AStartWhileTheTaskLoadsWaitsForIt) {
  CutSceneClip_PlayPrefab* clip = MakeClip();
  VCutscenePrefabLoadTaskPtr task = new VCutscenePrefabLoadTask();
  clip->SetLoadTask(task);
  EXPECT_EQ(task->GetClip(), clip);
  clip->SetLoadState(CutSceneClip_PlayPrefab::LOAD_RUNNING);
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  clip->Call(nullptr);
  EXPECT_EQ(task->GetState(), TASKSTATE_UNASSIGNED);  // waited for
  EXPECT_EQ(clip->GetLoadState(), CutSceneClip_PlayPrefab::LOAD_DONE);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 4);
}

// A start right after the task was scheduled (the worker may not have begun, may be loading
// or may be done) waits for it: what the start makes and what reaches the log is the same
// whatever the worker's timing.
TEST_F(PrefabClips, AStartRightAfterTheScheduleIsTheSameWhateverTheWorkerHasDone) {
  const std::vector<std::string> registration = {
      "thread registered with the memory system (vCutscenePrefabLoadTask, flags 3, stack 32768)",
      "thread deregistered from the memory system (vCutscenePrefabLoadTask, flags 3)"};
  for (int round = 0; round < 30; ++round) {
    VPrefabManager::GlobalManager().DeleteAllResources();
    CutSceneClip_PlayPrefab* clip = MakeClip();
    VCutscenePrefabLoadTaskPtr task = new VCutscenePrefabLoadTask();
    clip->SetLoadTask(task);
    VTrace::Clear();
    ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
    // Some rounds let the worker run first, others start at once.
    if (round % 3 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    clip->Call(nullptr);
    EXPECT_EQ(task->GetState(), TASKSTATE_UNASSIGNED) << round;
    EXPECT_EQ(clip->GetLoadState(), CutSceneClip_PlayPrefab::LOAD_DONE) << round;
    EXPECT_EQ(clip->GetLoadStateTrail(), 0x012u) << round;
    EXPECT_EQ(VTrace::GetLines("physics"), registration) << round;
    EXPECT_EQ(Vision::Game.GetEntityCount(), 4) << round;
    m_Scene.Release();
    m_Scene.CreateGroup();
    Frame();
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << round;
  }
}

// The clip goes while its task is scheduled: it waits for the task, which then has no clip.
TEST_F(PrefabClips, AClipThatGoesWaitsForItsTaskAndATaskWithoutClipDoesNothing) {
  for (int round = 0; round < 20; ++round) {
    CutSceneClip_PlayPrefab* clip = MakeClip();
    VCutscenePrefabLoadTaskPtr task = new VCutscenePrefabLoadTask();
    clip->SetLoadTask(task);
    ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
    m_Scene.Release();
    m_Scene.CreateGroup();
    EXPECT_FALSE(task->IsPendingOrRunning());
    EXPECT_EQ(task->GetClip(), nullptr);
  }
  VCutscenePrefabLoadTaskPtr orphan = new VCutscenePrefabLoadTask();
  VTrace::Clear();
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(orphan));
  VThreadManager::GetManager().WaitForTask(orphan, true);
  EXPECT_EQ(orphan->GetThreadMask(), 0xFFFFFFFFu);  // no clip: only the registration pair ran
  EXPECT_EQ(VTrace::GetLines("physics").size(), 2u);
}

// The main thread loads prefabs of its own while the task loads: the loads take turns.
TEST_F(PrefabClips, MainThreadLoadsBesideTheTask) {
  Write("Other.vprefab", "<Prefab><Entity key=\"Other\"/></Prefab>");
  for (int round = 0; round < 10; ++round) {
    VPrefabManager::GlobalManager().DeleteAllResources();
    CutSceneClip_PlayPrefab* clip = MakeClip();
    VCutscenePrefabLoadTaskPtr task = new VCutscenePrefabLoadTask();
    clip->SetLoadTask(task);
    ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
    EXPECT_TRUE(VPrefabManager::GlobalManager().LoadPrefab("Other.vprefab"));
    WriteEffect("Main.xml", 1.0f);
    EXPECT_TRUE(VisParticleGroupManager_cl::GlobalManager().LoadFromFile("Main.xml"));
    const int state = clip->GetLoadState();
    EXPECT_TRUE(state == 0 || state == 1 || state == 2);
    VThreadManager::GetManager().WaitForTask(task, true);
    EXPECT_EQ(clip->GetLoadState(), CutSceneClip_PlayPrefab::LOAD_DONE);
    m_Scene.Release();
    m_Scene.CreateGroup();
  }
}
