#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Support/ActAtCallOut.h"
#include "Support/EngineScopes.h"
#include "Support/MakesMoreAsItComesOff.h"
#include "Components/DecalParticle/DecalParticleComponent.h"
#include "Components/DecalParticle/DecalParticlePostProcess.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Base/VFileAccessManager.h"
#include "Base/VManagedResource.h"
#include "Base/VTrace.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/Destruction/VDestructionComponentManager.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "Physics/hkBaseSystem.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Components/CollisionAnimation/CollisionAnimation_ComponentManager.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "Components/EntityTrail/VTrailRenderer.h"
#include "Components/OutlineThick/VOutlineThickManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Capture/VRenderTargetObjectRenderLoop.h"
#include "Renderer/EntityEffects/VBossDeathDirectionRenderLoop.h"
#include "Renderer/EntityEffects/VFakeHDRRenderLoop.h"
#include "Renderer/EntityEffects/VMotionBlurRenderLoop.h"
#include "Renderer/EntityEffects/VMovementRenderLoop.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLightingRenderLoop.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusingRenderLoop.h"
#include "Renderer/EntityEffects/VSwayRenderLoop.h"
#include "Script/QuenvarelScriptManager.h"
#include "Support/TestSupport.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Vision.h"

namespace {
// Records every callback registration as one trace line, next to the physics and
// module lines, so the whole start-up and shut-down order reads as one list.
void ObserveRegistration(VCallback* cb, IVisCallbackHandler_cl* h, bool registered) {
  std::string who = h == &QuenvarelScriptManager::GlobalManager()                          ? "QuenvarelScriptManager"
                    : h == &VisXmlSequenceSetManager_cl::GlobalManager()              ? "XmlSequenceSetManager"
                    : h == VQuenvarelSceneManager::GetInstance()                        ? "SceneManager"
                    : h == &AnimationTriggerDetectorComponentManager::GlobalManager() ? "AnimationTriggerDetectorComponentManager"
                    : h == &VCharacterParticleComponentManager::GlobalManager()       ? "VCharacterParticleComponentManager"
                    : h == &VScopeVisualizer::GlobalManager()                           ? "VScopeVisualizer"
                    : h == &VDirectingOfEntityComponentManager::GlobalManager()         ? "DirectingOfEntityManager"
                    : h == &VDirectingOfDropMeshComponentManager::GlobalManager()       ? "DirectingOfDropMeshManager"
                    : h == &VDestructionComponentManager::GlobalManager()               ? "DestructionManager"
                    : h == &VDirectingOfPrefabComponentManager::GlobalManager()         ? "DirectingOfPrefabManager"
                    : h == &VTimeOfDayDependendLightComponentManager::GlobalManager()   ? "TimeOfDayLightManager"
                    : h == &CollisionAnimation_ComponentManager::GlobalManager()        ? "CollisionAnimationManager"
                    : h == &WeaponTrajectory_ComponentManager::GlobalManager()          ? "WeaponTrajectoryManager"
                    : h == &VOutlineThickManager::GlobalManager()                       ? "OutlineThickManager"
                    : h == &VTrailRenderer::GlobalManager()                             ? "TrailRenderer"
                                                                                        : typeid(*h).name();
  VTrace::Addf("callback", "%s %s %s", registered ? "register" : "deregister", who.c_str(), cb->GetName());
}

struct PluginLifecycle : ::testing::Test {
  // The plug-in started by hand or loaded through the engine, and not yet shut down or
  // unloaded by the test: however the test ends (an assertion returns early), TearDown
  // leaves the engine as the test found it.
  bool m_bStarted = false;
  IVisPlugin_cl* m_pLoaded = nullptr;

  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    VTrace::Clear();
    VCallback::SetRegistrationObserver(&ObserveRegistration);
  }
  void TearDown() override {
    if (m_bStarted) ShutDown();
    if (m_pLoaded) Unload();
    VCallback::SetRegistrationObserver(nullptr);
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void StartUp() {
    m_bStarted = true;
    GetEnginePlugin()->OnInitEnginePlugin();
  }
  void ShutDown() {
    m_bStarted = false;
    GetEnginePlugin()->OnDeInitEnginePlugin();
  }
  IVisPlugin_cl* Load() { return m_pLoaded = Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY); }
  bool Unload() { return Vision::Plugins.UnloadEnginePlugin(std::exchange(m_pLoaded, nullptr)); }
};

std::vector<VisCallback_cl*> AllEngineCallbacks() {
  std::vector<VisCallback_cl*> all;
  for (auto& [name, cb] : Vision::Callbacks.GetAll()) all.push_back(cb);
  all.push_back(&IVScriptManager::OnRegisterScriptFunctions);
  all.push_back(&IVScriptManager::OnScriptProxyCreation);
  return all;
}
}  // namespace

TEST_F(PluginLifecycle, EntriesReturnTheSameNamedObject) {
  IVisPlugin_cl* a = GetEnginePlugin();
  IVisPlugin_cl* b = GetEnginePlugin_DawnReaverQuenvarel();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, &g_DawnReaverQuenvarelPlugin);
  EXPECT_STREQ(a->GetPluginName(), "Quenvarels");
  EXPECT_EQ(a->IsEnginePlugin(), 1);
}

TEST_F(PluginLifecycle, ModuleRecordFields) {
  EXPECT_EQ(g_DawnReaverGameModule.m_iVersion, 0x01010100u);
  EXPECT_STREQ(g_DawnReaverGameModule.m_szName, "DawnReaverGameModule");
  EXPECT_STREQ(g_DawnReaverGameModule.m_szVendor, "Tarnfield");
  EXPECT_STREQ(g_DawnReaverGameModule.m_szDescription, "Game Engine additions");
  EXPECT_EQ(g_DawnReaverGameModule.m_pPlugin, GetEnginePlugin());
}

TEST_F(PluginLifecycle, StartUpOrder) {
  StartUp();
  std::vector<std::string> expected = {
      "physics: memory system start (free list, default allocator, frame size 0, flags 5)",
      "physics: base system start",
      "physics: product features registered",
      "physics: version patches registered",
      "engine: module registered: DawnReaverGameModule",
      "callback: register AnimationTriggerDetectorComponentManager OnPerFrameSceneUpdate",
      "callback: register AnimationTriggerDetectorComponentManager OnBeforeSceneLoaded",
      "callback: register AnimationTriggerDetectorComponentManager OnSceneLoadFinished",
      "callback: register AnimationTriggerDetectorComponentManager OnWorldDeInit",
      "callback: register VCharacterParticleComponentManager OnPerFrameSceneUpdate",
      "callback: register VCharacterParticleComponentManager OnSceneLoadFinished",
      "callback: register VCharacterParticleComponentManager OnWorldDeInit",
      "callback: register VScopeVisualizer OnPerFrameSceneUpdate",
      "callback: register VScopeVisualizer OnWorldDeInit",
      "callback: register VScopeVisualizer OnEngineInit",
      "callback: register VScopeVisualizer OnRenderPassHook",
      "callback: register DirectingOfEntityManager OnPerFrameSceneUpdate",
      "callback: register DirectingOfEntityManager OnSceneLoadFinished",
      "callback: register DirectingOfEntityManager OnWorldDeInit",
      "callback: register DirectingOfEntityManager QuenvarelCallbackManager_cl::OnBatchLayer",
      "callback: register DestructionManager OnPerFrameSceneUpdate",
      "callback: register DestructionManager OnSceneLoadFinished",
      "callback: register DestructionManager OnWorldDeInit",
      "callback: register DirectingOfDropMeshManager OnPerFrameSceneUpdate",
      "callback: register DirectingOfDropMeshManager OnSceneLoadFinished",
      "callback: register DirectingOfDropMeshManager OnWorldDeInit",
      "callback: register DirectingOfPrefabManager OnPerFrameSceneUpdate",
      "callback: register DirectingOfPrefabManager OnSceneLoadFinished",
      "callback: register DirectingOfPrefabManager OnWorldDeInit",
      "callback: register DirectingOfPrefabManager OnEditorModeChanged",
      "callback: register TimeOfDayLightManager OnPerFrameSceneUpdateLate",
      "callback: register TimeOfDayLightManager OnSceneLoadFinished",
      "callback: register TimeOfDayLightManager OnWorldDeInit",
      "callback: register CollisionAnimationManager OnPerFrameSceneUpdateLate",
      "callback: register CollisionAnimationManager OnWorldDeInit",
      "callback: register WeaponTrajectoryManager OnPerFrameSceneUpdateLate",
      "callback: register WeaponTrajectoryManager OnWorldDeInit",
      "callback: register OutlineThickManager OnPerFrameSceneUpdate",
      "callback: register QuenvarelScriptManager IVScriptManager::OnRegisterScriptFunctions",
      "callback: register QuenvarelScriptManager IVScriptManager::OnScriptProxyCreation",
      "callback: register XmlSequenceSetManager OnWorldDeInit",
      "resources: register manager XmlSequenceSetManager (colour 255,200,100,255)",
  };
  for (const char* pc : {"A", "B", "C", "D", "E", "F"}) {
    expected.push_back(std::string("resources: preload Character\\Player\\PC_") + pc + "\\PC_" + pc + ".xml");
    expected.push_back(std::string("resources: preload Character\\Player\\PC_") + pc + "\\PC_" + pc + "_District.xml");
  }
  // Last, the scene manager's Init hooks it (and its fog helper) on the engine.
  std::vector<std::string> lines = VTrace::GetLines();
  ASSERT_GT(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + (long)expected.size()), expected);
  EXPECT_EQ(lines[expected.size()].rfind("callback: register SceneManager ", 0), 0u) << lines[expected.size()];
  for (size_t i = expected.size(); i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("callback: register ", 0), 0u) << lines[i];
  EXPECT_TRUE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  ShutDown();
}

TEST_F(PluginLifecycle, ShutDownOrder) {
  StartUp();
  VTrace::Clear();
  ShutDown();
  // First the scene manager's Destroy unhooks it and its fog helper.
  std::vector<std::string> lines = VTrace::GetLines();
  size_t first = 0;
  while (first < lines.size() && lines[first].find("XmlSequenceSetManager") == std::string::npos) {
    EXPECT_EQ(lines[first].rfind("callback: deregister ", 0), 0u) << lines[first];
    ++first;
  }
  EXPECT_GT(first, 0u);
  lines.erase(lines.begin(), lines.begin() + (long)first);
  std::vector<std::string> expected = {
      "callback: deregister XmlSequenceSetManager OnWorldDeInit",
      "resources: unregister manager XmlSequenceSetManager",
  };
  for (const char* pc : {"A", "B", "C", "D", "E", "F"}) {
    expected.push_back(std::string("resources: release Character\\Player\\PC_") + pc + "\\PC_" + pc + ".xml");
    expected.push_back(std::string("resources: release Character\\Player\\PC_") + pc + "\\PC_" + pc + "_District.xml");
  }
  for (const char* line : {
      "callback: deregister QuenvarelScriptManager IVScriptManager::OnScriptProxyCreation",
      "callback: deregister QuenvarelScriptManager IVScriptManager::OnRegisterScriptFunctions",
      "callback: deregister OutlineThickManager OnPerFrameSceneUpdate",
      "callback: deregister CollisionAnimationManager OnPerFrameSceneUpdateLate",
      "callback: deregister CollisionAnimationManager OnWorldDeInit",
      "callback: deregister TimeOfDayLightManager OnPerFrameSceneUpdateLate",
      "callback: deregister TimeOfDayLightManager OnSceneLoadFinished",
      "callback: deregister TimeOfDayLightManager OnWorldDeInit",
      "callback: deregister WeaponTrajectoryManager OnPerFrameSceneUpdateLate",
      "callback: deregister WeaponTrajectoryManager OnWorldDeInit",
      "callback: deregister DirectingOfPrefabManager OnPerFrameSceneUpdate",
      "callback: deregister DirectingOfPrefabManager OnSceneLoadFinished",
      "callback: deregister DirectingOfPrefabManager OnWorldDeInit",
      "callback: deregister DirectingOfPrefabManager OnEditorModeChanged",
      "callback: deregister DirectingOfDropMeshManager OnPerFrameSceneUpdate",
      "callback: deregister DirectingOfDropMeshManager OnSceneLoadFinished",
      "callback: deregister DirectingOfDropMeshManager OnWorldDeInit",
      "callback: deregister DestructionManager OnPerFrameSceneUpdate",
      "callback: deregister DestructionManager OnSceneLoadFinished",
      "callback: deregister DestructionManager OnWorldDeInit",
      "callback: deregister DirectingOfEntityManager OnPerFrameSceneUpdate",
      "callback: deregister DirectingOfEntityManager OnSceneLoadFinished",
      "callback: deregister DirectingOfEntityManager OnWorldDeInit",
      "callback: deregister DirectingOfEntityManager QuenvarelCallbackManager_cl::OnBatchLayer",
      "callback: deregister VScopeVisualizer OnPerFrameSceneUpdate",
      "callback: deregister VScopeVisualizer OnWorldDeInit",
      "callback: deregister VScopeVisualizer OnEngineInit",
      "callback: deregister VScopeVisualizer OnRenderPassHook",
      "callback: deregister AnimationTriggerDetectorComponentManager OnPerFrameSceneUpdate",
      "callback: deregister AnimationTriggerDetectorComponentManager OnBeforeSceneLoaded",
      "callback: deregister AnimationTriggerDetectorComponentManager OnSceneLoadFinished",
      "callback: deregister AnimationTriggerDetectorComponentManager OnWorldDeInit",
      "callback: deregister VCharacterParticleComponentManager OnPerFrameSceneUpdate",
      "callback: deregister VCharacterParticleComponentManager OnSceneLoadFinished",
      "callback: deregister VCharacterParticleComponentManager OnWorldDeInit",
      "engine: module unregistered: DawnReaverGameModule",
      "physics: base system stop",
      "physics: memory system stop"})
    expected.push_back(line);
  EXPECT_EQ(lines, expected);
  EXPECT_FALSE(hkBaseSystem::isInitialized());
  EXPECT_FALSE(hkMemoryInitUtil::isRunning());
}

TEST_F(PluginLifecycle, ShutDownRightAfterStartUpLeavesNothingRegistered) {
  StartUp();
  ShutDown();
  for (VisCallback_cl* cb : AllEngineCallbacks()) EXPECT_EQ(cb->GetCallbackCount(), 0) << cb->GetName();
  EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnBatchLayer.GetCallbackCount(), 0);
  EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  // The script manager stays on hub member 6 for the library's lifetime.
  EXPECT_TRUE(QuenvarelCallbacks::Callbacks.OnCameraRightOffset.IsRegistered(&QuenvarelScriptManager::GlobalManager()));
}

TEST_F(PluginLifecycle, NothingIsHookedAtLoad) {
  for (VisCallback_cl* cb : AllEngineCallbacks()) EXPECT_EQ(cb->GetCallbackCount(), 0) << cb->GetName();
  EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
}

TEST_F(PluginLifecycle, EventObjectListActionFlipsItsSwitch) {
  VType* type = Vision::GetEngineModule().FindScriptAction("EventObjectList");
  ASSERT_EQ(type, V_RUNTIME_CLASS(EventObjectListAction));
  EXPECT_EQ(type->m_pBaseClass, V_RUNTIME_CLASS(VAction));
  EXPECT_EQ(type->m_pModule, &Vision::GetEngineModule());
  EXPECT_FALSE(EventObjectListAction::IsPrintoutOn());
  // The switch is the game's: off again however the test ends (a host's exception at the
  // second action's call out leaves it on).
  struct SwitchOff {
    ~SwitchOff() {
      if (EventObjectListAction::IsPrintoutOn()) VExecuteScriptAction("EventObjectList");
    }
  } switchOff;
  bool result = false;
  ASSERT_TRUE(VExecuteScriptAction("EventObjectList", VArgList(), &result));
  EXPECT_TRUE(result);
  EXPECT_TRUE(EventObjectListAction::IsPrintoutOn());
  ASSERT_TRUE(VExecuteScriptAction("EventObjectList"));
  EXPECT_FALSE(EventObjectListAction::IsPrintoutOn());
}

TEST_F(PluginLifecycle, ScriptRegistrationWithoutALuaStateWarns) {
  struct NoStateManager : IVScriptManager {
    lua_State* GetMasterState() override { return nullptr; }
  } manager;
  // The engine's script manager as the test found it, also when a call out throws.
  struct ManagerScope {
    IVScriptManager* const m_pFound = Vision::GetScriptManager();
    ~ManagerScope() { Vision::SetScriptManager(m_pFound); }
  } managerScope;
  StartUp();
  IVisCallbackDataObject_cl data;
  IVScriptManager::OnRegisterScriptFunctions.TriggerCallbacks(&data);  // no script manager: silent
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());
  Vision::SetScriptManager(&manager);
  IVScriptManager::OnRegisterScriptFunctions.TriggerCallbacks(&data);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_EQ(Vision::Error.GetWarnings()[0], "Unable to create Lua Quenvarel Module, lua_State is NULL!");
  Vision::SetScriptManager(nullptr);
  ShutDown();
}

TEST_F(PluginLifecycle, CameraRightOffsetFromTheHostReachesTheSceneManager) {
  // Works from library load on, before the plug-in starts or a scene loads.
  VCameraRightOffsetDataObject_cl data(nullptr, 42.5f);
  QuenvarelCallbacks::Callbacks.OnCameraRightOffset.TriggerCallbacks(&data);
  EXPECT_FLOAT_EQ(VQuenvarelSceneManager::GetInstance()->GetCameraRightOffset(), 42.5f);
}

// The host locks the off-screen render loops, then the engine unloads the plug-in and
// loads it again: the plug-in starts again with every loop drawing.
TEST_F(PluginLifecycle, AReloadStartsWithEveryRenderLoopUnlocked) {
  const struct {
    const char* name;
    int* lock;
  } locks[] = {
      {"movement", &VMovementRenderLoop::ms_iRenderLoopLock},
      {"rim lighting", &VPostProcessCustomRimLightingRenderLoop::ms_iRenderLoopLock},
      {"fake HDR", &VFakeHDRRenderLoop::ms_iRenderLoopLock},
      {"motion blur", &VMotionBlurRenderLoop::ms_iRenderLoopLock},
      {"boss death", &VBossDeathDirectionRenderLoop::ms_iRenderLoopLock},
      {"screen focusing", &VPostProcessScreenFocusingRenderLoop::ms_iRenderLoopLock},
      {"sway", &VSwayRenderLoop::ms_iRenderLoopLock},
      {"render-target capture", &VRenderTargetObjectRenderLoop::ms_iRenderLoopLock},
  };
  ASSERT_NE(Load(), nullptr) << Vision::Plugins.GetLastError();
  for (const auto& l : locks) EXPECT_EQ(*l.lock, 0) << l.name;
  VQuenvarelSceneManager::GetInstance()->SetRenderLoopLock(1);
  for (const auto& l : locks) EXPECT_EQ(*l.lock, 1) << l.name;
  ASSERT_TRUE(Unload());
  ASSERT_NE(Load(), nullptr) << Vision::Plugins.GetLastError();
  for (const auto& l : locks) EXPECT_EQ(*l.lock, 0) << l.name;
  // Locked again, they stay locked while the plug-in runs; the unload unlocks them.
  VQuenvarelSceneManager::GetInstance()->SetRenderLoopLock(1);
  for (const auto& l : locks) EXPECT_EQ(*l.lock, 1) << l.name;
  ASSERT_TRUE(Unload());
  for (const auto& l : locks) EXPECT_EQ(*l.lock, 0) << l.name;
}

// A host that lets every manager go of all its resources between the plug-in's start-up and
// its shut-down (an ordinary manager operation; docs/engine/base-library.md) takes the
// preloaded animation lists out of their manager while the plug-in still holds them. The
// shut-down lets go of what it holds all the same: no resource lives on without a manager.
TEST_F(PluginLifecycle, AShutDownAfterEveryManagerDeletedAllItsResourcesLeavesNoneWithoutAManager) {
  ASSERT_EQ(VManagedResource::GetDetachedCount(), 0) << "the program begins with none";
  StartUp();
  ASSERT_EQ(VisXmlSequenceSetManager_cl::GlobalManager().GetResourceCount(), VisXmlSequenceSetManager_cl::PRELOAD_COUNT)
      << "the start-up preloads the player lists";
  DeleteAllResourcesEverywhere();
  ShutDown();
  std::vector<VManagedResource::DetachedEntry> left;
  const int count = VManagedResource::GetDetached(left, VisXmlSequenceSetManager_cl::PRELOAD_COUNT);
  std::string names;
  for (const VManagedResource::DetachedEntry& e : left) names += "\n  " + e.m_sFilename.str() + " (was in " + e.m_sFormerManager.str() + ")";
  EXPECT_EQ(count, 0) << "resources without a manager after the shut-down:" << names;
}

namespace {
// Counts the registrations; throws at the one numbered (from 1), once.
int g_iRegistrations = 0;
int g_iThrowAtRegistration = 0;
void CountRegistration(VCallback*, IVisCallbackHandler_cl*, bool registered) {
  if (!registered) return;
  if (++g_iRegistrations == g_iThrowAtRegistration) throw std::runtime_error("host failure");
}
}  // namespace

// The plug-in's start-up is interrupted by an exception as it goes on the callbacks (at the
// first registration, a middle one, the last): the exception goes on to the host, the plug-in
// undoes what it began and is not loaded: nothing is registered, its module and the physics
// systems are down. It loads again afterwards, whole.
TEST_F(PluginLifecycle, AStartUpInterruptedAtARegistrationLeavesNothingAndLoadsAgain) {
  VCallback::SetRegistrationObserver(&CountRegistration);
  g_iRegistrations = 0;
  g_iThrowAtRegistration = 0;
  StartUp();
  ShutDown();
  const int all = g_iRegistrations;
  ASSERT_GT(all, 2);
  const int plugins = Vision::Plugins.GetPluginCount();
  for (int at : {1, all / 2, all}) {
    SCOPED_TRACE(at);
    g_iRegistrations = 0;
    g_iThrowAtRegistration = at;
    EXPECT_THROW(Load(), std::runtime_error);
    m_pLoaded = nullptr;
    EXPECT_EQ(Vision::Plugins.GetPluginCount(), plugins);
    for (VisCallback_cl* cb : AllEngineCallbacks()) EXPECT_EQ(cb->GetCallbackCount(), 0) << cb->GetName();
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnBatchLayer.GetCallbackCount(), 0);
    EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
    EXPECT_FALSE(hkBaseSystem::isInitialized());
    EXPECT_FALSE(hkMemoryInitUtil::isRunning());
  }
  g_iThrowAtRegistration = 0;
  ASSERT_NE(Load(), nullptr) << Vision::Plugins.GetLastError();
  EXPECT_TRUE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  EXPECT_TRUE(Unload());
}

#ifdef QV_CALL_OUT_SWEEP
// The plug-in's unload is interrupted by the host's exception at one of its calls out (the
// first, a middle one, the last one that allows a throw): the unload is carried out whole all
// the same (nothing stays registered, its module and the physics systems are down, it is no
// longer loaded) and then the exception goes on to the host. It loads again afterwards, whole.
TEST_F(PluginLifecycle, AnUnloadInterruptedAtACallOutIsCarriedOutWholeAndLoadsAgain) {
  const int plugins = Vision::Plugins.GetPluginCount();
  ASSERT_NE(Load(), nullptr) << Vision::Plugins.GetLastError();
  // The calls out (numbered from 1) where a throw is allowed, once the de-initialisation began
  // (a throw where it would begin leaves the plug-in loaded: PluginManager's tests).
  static std::vector<int> s_Throwable;
  static int s_iHeard;
  static bool s_bBegun;
  s_Throwable.clear();
  s_iHeard = 0;
  s_bBegun = false;
  {
    const VCallOutSweep::Hook previous = VCallOutSweep::GetHook();
    VCallOutSweep::SetHook([](const VCallOutPlace& place) {
      ++s_iHeard;
      if (s_bBegun && place.m_bThrowAllowed) s_Throwable.push_back(s_iHeard);
      if (std::strcmp(place.m_szFunction, "UnloadEnginePlugin") == 0) s_bBegun = true;
    });
    const bool unloaded = Unload();
    VCallOutSweep::SetHook(previous);
    ASSERT_TRUE(unloaded);
  }
  const std::vector<int> throwable = s_Throwable;
  ASSERT_GT(throwable.size(), 2u);
  for (int at : {throwable.front(), throwable[throwable.size() / 2], throwable.back()}) {
    SCOPED_TRACE(at);
    ASSERT_NE(Load(), nullptr) << Vision::Plugins.GetLastError();
    {
      ActAtCallOut host(at, [](const VCallOutPlace&) { throw std::runtime_error("host failure"); });
      EXPECT_THROW(Unload(), std::runtime_error);
      EXPECT_TRUE(host.Acted());
    }
    EXPECT_EQ(Vision::Plugins.GetPluginCount(), plugins);
    for (VisCallback_cl* cb : AllEngineCallbacks()) EXPECT_EQ(cb->GetCallbackCount(), 0) << cb->GetName();
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnBatchLayer.GetCallbackCount(), 0);
    EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
    EXPECT_FALSE(hkBaseSystem::isInitialized());
    EXPECT_FALSE(hkMemoryInitUtil::isRunning());
  }
  ASSERT_NE(Load(), nullptr) << Vision::Plugins.GetLastError();
  EXPECT_TRUE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  EXPECT_TRUE(Unload());
}
#endif

// A host may hold a resource of one of the plug-in's managers across the plug-in's shut-down:
// an animation list it loaded, one of the player lists the start-up preloads, an event batch.
// The shut-down takes the managers out of the resource system; the resource lives on whole
// with its holder and goes when the holder lets go: nothing stays behind in a manager that
// nobody purges any more, and nothing lives on without a manager.
TEST_F(PluginLifecycle, AResourceHeldAcrossTheShutDownGoesWhenItsHolderLetsGo) {
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("anim").c_str(), false);
  VisXmlSequenceSetManager_cl& lists = VisXmlSequenceSetManager_cl::GlobalManager();
  const struct {
    const char* name;
    std::function<VManagedResource*()> load;
  } cases[] = {
      {"an animation list", [&lists] { return lists.LoadSequenceSetFile("list3.xml"); }},
      {"a preloaded animation list", [&lists] { return lists.LoadSequenceSetFile(VisXmlSequenceSetManager_cl::GetPreloadFileName(0)); }},
      {"an event batch", [] { return VEventObjectResourceManager::GlobalManager().LoadEventObjectFile("Maps\\Sample\\Lever.vbatch"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(lists.GetResourceCount(), 0) << "the manager begins empty";
    const int live = VManagedResource::GetLiveCount();
    StartUp();
    VSmartPtr<VManagedResource> held = c.load();
    ASSERT_NE(held, nullptr);
    ShutDown();
    EXPECT_TRUE(held->IsLoaded()) << "whole, for its holder";
    held = nullptr;
    EXPECT_EQ(lists.GetResourceCount(), 0);
    EXPECT_EQ(VManagedResource::GetDetachedCount(), 0);
    EXPECT_EQ(VManagedResource::GetLiveCount(), live);
  }
}

namespace {
// A host component that throws the first time it hears that it came off its object (the
// count is shared: the component may outlive the test, a host's action keeping its object).
struct ThrowsAsItComesOff : IVObjectComponent {
  explicit ThrowsAsItComesOff(std::shared_ptr<int> pThrown) : m_pThrown(std::move(pThrown)) {}
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner && (*m_pThrown)++ == 0) throw std::runtime_error("host failure");
  }
  std::shared_ptr<int> m_pThrown;
};
}  // namespace

// The library's plug-in and the engine's test plug-in loaded (the test plug-in last), an
// entity of the test plug-in's class carrying a host component that throws once as it comes
// off: unloading every plug-in is carried out whole. The test plug-in's unload throws once
// its de-initialisation began (its entity goes with it), the library's plug-in is unloaded
// all the same, its shut-down run to its end, and then the host's exception goes on.
TEST(PluginUnloading, UnloadingEveryPluginGoesOnPastAnUnloadThatThrew) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;  // what the test did not unload goes at its end
  const int found = Vision::Plugins.GetPluginCount();
  VTrace::Clear();
  ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY), nullptr) << Vision::Plugins.GetLastError();
  ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN), nullptr) << Vision::Plugins.GetLastError();
  ASSERT_TRUE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  const VisBaseEntityWeakRef entity = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3());
  QV_SKIP_IF_GONE(!entity.Get());
  const auto thrown = std::make_shared<int>(0);
  const IVObjectComponentPtr component = new ThrowsAsItComesOff(thrown);
  ASSERT_TRUE(entity->AddComponent(component));
  EXPECT_THROW(Vision::Plugins.UnloadAllEnginePlugins(), std::runtime_error);
  EXPECT_EQ(*thrown, 1);
  EXPECT_EQ(entity.Get(), nullptr);
  EXPECT_EQ(component->GetOwner(), nullptr);
  EXPECT_EQ(Vision::Plugins.GetPluginCount(), found);
  const std::vector<std::string> testPlugin = VTrace::GetLines("testplugin");
  EXPECT_EQ(testPlugin, (std::vector<std::string>{"init", "deinit"}));
  // The library's shut-down ran to its end.
  EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  EXPECT_FALSE(hkBaseSystem::isInitialized());
  EXPECT_FALSE(hkMemoryInitUtil::isRunning());
  EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnBatchLayer.GetCallbackCount(), 0);
}

namespace {
// The test plug-in's own exception thrower (its class and what() are that library's).
using ThrowFunction = void (*)();
ThrowFunction TestPluginThrower(const char* szLibrary = QV_TEST_PLUGIN) {
  void* testLibrary = dlopen(szLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (!testLibrary) return nullptr;
  const auto throwIt = reinterpret_cast<ThrowFunction>(dlsym(testLibrary, "ThrowTestPluginFailure"));
  dlclose(testLibrary);  // the engine's own opening keeps it
  return throwIt;
}
// A host component that throws the test plug-in's exception the first time it comes off.
struct ThrowsThePluginsOwn : IVObjectComponent {
  ThrowFunction m_pfnThrow = nullptr;
  bool m_bThrown = false;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner && !std::exchange(m_bThrown, true)) m_pfnThrow();
  }
};
// Whether the test plug-in's library (or a copy of it) is still mapped.
bool TestPluginMapped(const char* szLibrary = QV_TEST_PLUGIN) {
  void* testLibrary = dlopen(szLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (testLibrary) dlclose(testLibrary);
  return testLibrary != nullptr;
}
}  // namespace

// An exception kept while every plug-in is unloaded may be of a class of a plug-in unloaded
// after it: here the library's plug-in is unloaded first and a host component on an entity of
// its classes throws the test plug-in's own exception as it comes off. The test plug-in is
// unloaded all the same, but its library stays mapped: the host reads the exception (its
// what() and its type are that library's) once the unload returned. So it does when, as the
// test plug-in's entity goes, a host component on it asks for every plug-in's unload (a
// nested call, from inside a call out, that stops at its refusal): the nested call leaves
// the outer one's note of the exception as it found it. (The test plug-in is loaded from a
// copy of its own: a library kept mapped by an earlier unload would hide a closing.)
TEST(PluginUnloading, AnExceptionOnItsWayKeepsTheLibrariesUnloadedAfterItMapped) {
  struct AsksForEveryUnload : IVObjectComponent {
    int m_iAsked = 0;
    void SetOwner(VisTypedEngineObject_cl* pOwner) override {
      IVObjectComponent::SetOwner(pOwner);
      if (pOwner || m_iAsked++ > 0) return;
      Vision::Plugins.UnloadAllEnginePlugins();
    }
  };
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "an unload of every plug-in asked for as the test plug-in's entity goes" : "no nested unload");
    const TempDir dir;
    const std::string copy = dir.File("libqv_test_plugin_copy.so");
    ASSERT_TRUE(std::filesystem::copy_file(QV_TEST_PLUGIN, copy));
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    const PluginScope plugins;  // what the test did not unload goes at its end
    const int found = Vision::Plugins.GetPluginCount();
    ASSERT_NE(Vision::Plugins.LoadEnginePlugin(copy.c_str()), nullptr) << Vision::Plugins.GetLastError();
    ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY), nullptr) << Vision::Plugins.GetLastError();
    const ThrowFunction throwIt = TestPluginThrower(copy.c_str());
    ASSERT_NE(throwIt, nullptr);
    const VisBaseEntityWeakRef entity = Vision::Game.CreateEntity("VRigidBodyEntity", hkvVec3());
    QV_SKIP_IF_GONE(!entity.Get());
    const VSmartPtr<ThrowsThePluginsOwn> component = new ThrowsThePluginsOwn;
    component->m_pfnThrow = throwIt;
    ASSERT_TRUE(entity->AddComponent(component));
    const VSmartPtr<AsksForEveryUnload> asking = new AsksForEveryUnload;
    const VisBaseEntityWeakRef testEntity = nested ? Vision::Game.CreateEntity("TestPluginEntity", hkvVec3()) : nullptr;
    if (nested) {
      QV_SKIP_IF_GONE(!testEntity.Get());
      ASSERT_TRUE(testEntity->AddComponent(asking));
    }
    std::string text, type;
    try {
      Vision::Plugins.UnloadAllEnginePlugins();
      ADD_FAILURE() << "the host's exception did not go on";
    } catch (const std::exception& e) {
      // Mapped still, or the next lines read what the library took along.
      ASSERT_TRUE(TestPluginMapped(copy.c_str()));
      text = e.what();
      type = typeid(e).name();
    }
    EXPECT_EQ(text, "the test plug-in's failure");
    EXPECT_NE(type.find("TestPluginFailure"), std::string::npos) << type;
    EXPECT_TRUE(component->m_bThrown);
    EXPECT_EQ(asking->m_iAsked, nested ? 1 : 0);
    EXPECT_EQ(entity.Get(), nullptr);
    EXPECT_EQ(testEntity.Get(), nullptr);
    EXPECT_EQ(Vision::Plugins.GetPluginCount(), found);
    EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
  }
}

// A scene unload asked for from a report callback waits for the next safe point: the test
// plug-in's unload carries it out first, while the plug-in's classes are there, and a host
// handler of the world's end throws there. The unload goes on all the same: the plug-in is
// de-initialised and no longer loaded, its entity gone; then the host's exception goes on.
// (The plug-in's library stays mapped: the exception might have been of its classes.)
TEST(PluginUnloading, AnUnloadWhoseWaitingLevelChangeThrowsIsCarriedOutWhole) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;  // what the test did not unload goes at its end
  VTrace::Clear();
  IVisPlugin_cl* p = Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN);
  ASSERT_NE(p, nullptr) << Vision::Plugins.GetLastError();
  const VisBaseEntityWeakRef entity = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3());
  QV_SKIP_IF_GONE(!entity.Get());
  struct UnloadAsked {
    static BOOL Call(const char* message, VisApiMessageType_e, void* heard) {
      if (!strstr(message, "the host asks for the scene's unload")) return TRUE;
      ++*static_cast<int*>(heard);
      Vision::UnloadScene();
      return TRUE;
    }
  };
  int asked = 0;
  Vision::Error.AddReportCallback(&UnloadAsked::Call, &asked);
  const VOnExit noCallback([&asked] { Vision::Error.RemoveReportCallback(&UnloadAsked::Call, &asked); });
  Vision::Error.Warning("the host asks for the scene's unload");
  ASSERT_EQ(asked, 1);
  QV_SKIP_IF_GONE(!entity.Get());  // the unload waits (a host's action of a sweep may not)
  struct WorldEnd : IVisCallbackHandler_cl {
    int m_iHeard = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      if (m_iHeard++ == 0) throw std::runtime_error("host failure");
    }
  } worldEnd;
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(&worldEnd);
  EXPECT_THROW(Vision::Plugins.UnloadEnginePlugin(p), std::runtime_error);
  EXPECT_EQ(worldEnd.m_iHeard, 1);
  EXPECT_EQ(entity.Get(), nullptr);
  EXPECT_EQ(Vision::Plugins.FindPlugin("TestPlugin"), nullptr);
  const std::vector<std::string> heard = VTrace::GetLines("testplugin");
  EXPECT_EQ(heard, (std::vector<std::string>{"init", "deinit"}));
  EXPECT_EQ(VModuleManager::FindModule("TestPlugin"), nullptr);
}

// A plug-in unloaded while the host holds an entity of its classes stays mapped, and so does a
// copy of it loaded and unloaded the same way after it: loaded again, the plug-in makes its own
// classes by name, those of its module, not those of the copy that went (whose records are the
// newest). Without any such copy, a class of a plug-in kept mapped is still made by its name.
TEST(PluginUnloading, APluginLoadedAgainMakesItsOwnClassesNotThoseOfACopyThatWent) {
  const TempDir dir;
  const std::string copy = dir.File("libqv_test_plugin_again.so");
  ASSERT_TRUE(std::filesystem::copy_file(QV_TEST_PLUGIN, copy));
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;  // what the test did not unload goes at its end
  VisBaseEntityPtr heldOriginal, heldCopy;  // the host's own holds keep both libraries mapped
  // Each held entity is disposed of as its plug-in goes; the holds go at the test's end.
  const VOnExit letGo([&] {
    heldOriginal = nullptr;
    heldCopy = nullptr;
  });
  const auto loadAndHold = [](const char* szFile, VisBaseEntityPtr& held) {
    IVisPlugin_cl* p = Vision::Plugins.LoadEnginePlugin(szFile);
    ASSERT_NE(p, nullptr) << Vision::Plugins.GetLastError();
    held = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetTypeId()->m_pModule, VModuleManager::FindModule("TestPlugin"));
    Vision::Plugins.UnloadEnginePlugin(p);
    EXPECT_EQ(VModuleManager::FindModule("TestPlugin"), nullptr);
  };
  loadAndHold(QV_TEST_PLUGIN, heldOriginal);
  loadAndHold(copy.c_str(), heldCopy);
  ASSERT_NE(heldOriginal->GetTypeId(), heldCopy->GetTypeId());  // two libraries, two records of the class
  IVisPlugin_cl* again = Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN);
  ASSERT_NE(again, nullptr) << Vision::Plugins.GetLastError();
  const VModule* module = VModuleManager::FindModule("TestPlugin");
  ASSERT_NE(module, nullptr);
  const VisBaseEntityWeakRef made = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3());
  QV_SKIP_IF_GONE(!made.Get());
  EXPECT_EQ(made->GetTypeId(), heldOriginal->GetTypeId());
  EXPECT_EQ(made->GetTypeId()->m_pModule, module);
  // The plug-in's unload takes its entity along: it is of its classes.
  Vision::Plugins.UnloadEnginePlugin(again);
  EXPECT_EQ(made.Get(), nullptr);
}

#ifdef QV_CALL_OUT_SWEEP
namespace {
// The host throws where a plug-in's de-initialisation would begin, the first times it begins.
int g_iBeginnings = 0;
int g_iThrowAtFirstBeginnings = 0;
VCallOutSweep::Hook g_pHookBefore = nullptr;
void ThrowAsUnloadsBegin(const VCallOutPlace& place) {
  if (g_pHookBefore) g_pHookBefore(place);
  if (place.m_szFunction && std::strcmp(place.m_szFunction, "UnloadEnginePlugin") == 0 && ++g_iBeginnings <= g_iThrowAtFirstBeginnings)
    throw std::runtime_error("host failure");
}
}  // namespace

// The library's plug-in and the test plug-in loaded (the test plug-in last), the host throws
// where the test plug-in's unload begins, which leaves it loaded: unloading every plug-in asks
// again. Thrown at once, the next unload takes it whole. Thrown at every beginning, the
// unloading asks at most VNoThrow::MAX_RUNS times, ends, and leaves only that plug-in loaded:
// the library's plug-in goes all the same. The first exception goes on, the later ones are
// warnings.
TEST(PluginUnloading, APluginWhoseUnloadThrowsAsItBeginsIsAskedAgainAndNeverForEver) {
  struct Case {
    int throwsAtBeginning;
    bool testPluginStays;
  } cases[] = {{1, false}, {VNoThrow::MAX_RUNS, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.throwsAtBeginning);
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    const PluginScope plugins;  // what the test did not unload goes at its end
    const int found = Vision::Plugins.GetPluginCount();
    VTrace::Clear();
    ASSERT_NE(Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY), nullptr) << Vision::Plugins.GetLastError();
    IVisPlugin_cl* testPlugin = Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN);
    ASSERT_NE(testPlugin, nullptr) << Vision::Plugins.GetLastError();
    Vision::Error.ClearRecords();
    g_iBeginnings = 0;
    g_iThrowAtFirstBeginnings = c.throwsAtBeginning;
    g_pHookBefore = VCallOutSweep::GetHook();
    VCallOutSweep::SetHook(&ThrowAsUnloadsBegin);
    {
      const VOnExit hookBack([] { VCallOutSweep::SetHook(g_pHookBefore); });
      EXPECT_THROW(Vision::Plugins.UnloadAllEnginePlugins(), std::runtime_error);
    }
    EXPECT_EQ(g_iBeginnings, c.throwsAtBeginning + (c.testPluginStays ? 1 : 2));
    size_t warned = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) warned += w.find("host failure") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warned, (size_t)c.throwsAtBeginning - 1);
    EXPECT_FALSE(VModuleManager::IsRegistered(&g_DawnReaverGameModule));
    EXPECT_FALSE(hkBaseSystem::isInitialized());
    EXPECT_EQ(Vision::Plugins.GetPluginCount(), found + (c.testPluginStays ? 1 : 0));
    EXPECT_EQ(Vision::Plugins.FindPlugin("TestPlugin"), c.testPluginStays ? testPlugin : nullptr);
    const std::vector<std::string> heard = c.testPluginStays ? std::vector<std::string>{"init"} : std::vector<std::string>{"init", "deinit"};
    EXPECT_EQ(VTrace::GetLines("testplugin"), heard);
    if (c.testPluginStays) {
      EXPECT_TRUE(Vision::Plugins.UnloadEnginePlugin(testPlugin));
    }
  }
}
#endif

namespace {
// A host's report callback that makes one of the library's particles (by name) when it hears
// that one of the library's entities goes with its plug-in, while its count allows.
BOOL MakesAParticleOnTheWarning(const char* message, VisApiMessageType_e, void* pLeft) {
  int& left = **static_cast<std::shared_ptr<int>*>(pLeft);
  if (!strstr(message, "disposed with its plug-in") || left <= 0) return TRUE;
  --left;
  Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3());
  return TRUE;
}
int CountWarnings(const char* text) {
  int n = 0;
  for (const std::string& w : Vision::Error.GetWarnings()) n += w.find(text) != std::string::npos ? 1 : 0;
  return n;
}
}  // namespace

// A plug-in's unload takes the entities of its classes away again until none is left: a host
// component on the library's character that makes one of the library's particles as it comes
// off, or a report callback that makes one as it hears the unload's warning about an entity,
// leaves none in the game (its library is closed: a particle left would think with its code
// gone). A host that makes one more every round does not keep the unload going for ever: after
// VNoThrow::MAX_RUNS rounds it ends with a warning, and what is left keeps the library mapped
// (the test program links the library; tests/Plugin/plugin/UnloadRoad.cpp sees the mapping).
TEST(PluginUnloading, AnEntityMadeWhileAPluginUnloadsGoesWithItUntilNoneIsLeft) {
  const struct {
    const char* name;
    int makes;      // how many particles the host makes in all
    bool callback;  // made by a report callback (else by a component on the character)
    int left;       // of the library's entities in the game after the unload
  } cases[] = {
      {"a component that makes a particle as it comes off", 1, false, 0},
      {"a report callback that makes a particle as it hears the warning", 1, true, 0},
      {"a component that makes one more every round", VNoThrow::MAX_RUNS + 8, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    const PluginScope plugins;  // what the test did not unload goes at its end
    IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY);
    ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
    const auto left = std::make_shared<int>(c.makes);
    // However the test ends, the host makes nothing more and its callback goes.
    const VOnExit noMore([&left] {
      *left = 0;
      Vision::Error.RemoveReportCallback(&MakesAParticleOnTheWarning, const_cast<std::shared_ptr<int>*>(&left));
    });
    const VTestHandle<VisBaseEntity_cl> character = Vision::Game.CreateEntity("CMover", hkvVec3());
    ASSERT_TRUE(character);
    if (c.callback) Vision::Error.AddReportCallback(&MakesAParticleOnTheWarning, const_cast<std::shared_ptr<int>*>(&left));
    const IVObjectComponentPtr maker = new MakesMoreAsItComesOff("GameParticleEffect_cl", left);  // held until its owner has it
    if (!c.callback) {
      ASSERT_TRUE(character->AddComponent(maker));
    }
    Vision::Error.ClearRecords();
    EXPECT_TRUE(Vision::Plugins.UnloadEnginePlugin(plugin));
    EXPECT_EQ(Vision::Plugins.FindPlugin(plugin->GetPluginName()), nullptr);
    EXPECT_EQ(character.Get(), nullptr);
    EXPECT_EQ(*left, c.left > 0 ? c.makes - VNoThrow::MAX_RUNS : 0);
    const VisLibraryCensus_cl census = VisLibraryCensus_cl::Take(reinterpret_cast<const void*>(&GetEnginePlugin));
    EXPECT_EQ(census.m_iEntities, c.left) << census.Describe();
    EXPECT_EQ(CountWarnings("its library mapped until the process ends"), c.left > 0 ? 1 : 0);
    EXPECT_EQ(CountWarnings("some are still left after"), c.left > 0 ? 1 : 0);
    // What the host left goes with the engine's stop (the host makes nothing more).
    *left = 0;
  }
}

// A host that removes each of the library's entities it makes as the others go does not keep the
// plug-in's unload going for as long as it makes more either: after VNoThrow::MAX_RUNS rounds
// the unload ends with its warnings ("Until none is left").
TEST(PluginUnloading, AnUnloadEndsAfterItsBoundWhenTheHostRemovesWhatItMakes) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;  // what the test did not unload goes at its end
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY);
  ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
  const auto left = std::make_shared<int>(64 * VNoThrow::MAX_RUNS);
  const int makes = *left;
  const VOnExit noMore([&left] { *left = 0; });
  const VTestHandle<VisBaseEntity_cl> character = Vision::Game.CreateEntity("CMover", hkvVec3());
  ASSERT_TRUE(character);
  const IVObjectComponentPtr maker = new MakesMoreAsItComesOff("GameParticleEffect_cl", left, MakesMoreAsItComesOff::REMOVES_WHAT_IT_MAKES);  // held until its owner has it
  ASSERT_TRUE(character->AddComponent(maker));
  Vision::Error.ClearRecords();
  EXPECT_TRUE(Vision::Plugins.UnloadEnginePlugin(plugin));
  EXPECT_LE(makes - *left, VNoThrow::MAX_RUNS + 1) << "the library's entities the unload had the host make";
  EXPECT_EQ(CountWarnings("some are still left after"), 1);
  *left = 0;
}

// A plug-in's unload takes the components of the library's classes off the objects that stay
// (docs/engine-core.md, "Plug-ins"): a decal component the host put on a particle effect of its
// own is one of them, and so is a post-process of the library's on the host's renderer node. Left on it, its code would go with the library while the effect still
// has it (and nothing would keep the library mapped for it).
TEST(PluginUnloading, AnUnloadTakesTheLibrarysComponentsOffTheHostsParticleEffects) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;  // what the test did not unload goes at its end
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY);
  ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
  const VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  file->AddDescriptor("ring", "DecalParticle");
  const VisParticleEffectPtr effect = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0, 0);
  ASSERT_NE(effect, nullptr);
  const VSmartPtr<DecalParticleComponent> decal = new DecalParticleComponent();
  ASSERT_TRUE(effect->AddComponent(decal));
  // So is a post-process of the library's on the host's renderer node.
  const VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  const VSmartPtr<DecalParticlePostProcess> post = new DecalParticlePostProcess();
  ASSERT_TRUE(node->AddComponent(post));
  EXPECT_TRUE(Vision::Plugins.UnloadEnginePlugin(plugin));
  EXPECT_EQ(effect->GetComponentCount(), 0) << "a component of the library's class is left on the effect";
  EXPECT_EQ(decal->GetOwner(), nullptr);
  EXPECT_EQ(node->GetComponentCount(), 0) << "a component of the library's class is left on the renderer node";
  effect->RemoveAllComponents();
  effect->DisposeObject();
  node->RemoveAllComponents();
}
