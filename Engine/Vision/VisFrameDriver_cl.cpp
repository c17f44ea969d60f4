#include "Vision/VisFrameDriver_cl.h"

#include "Base/VOnExit.h"
#include "Vision/VScriptResourceManager.h"

#include "Vision/Renderer/VisApiRenderer.h"

#include "Base/VBaseLog.h"
#include "Base/VDispatch.h"
#include "Base/VManagedResource.h"
#include "Base/VNoThrow.h"
#include "Base/VThreadedTask.h"
#include "Sound/VFmodManager.h"

#include <utility>
#include <vector>

#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/VisPath_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/VisSceneFile_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Vision.h"

bool VisFrameDriver_cl::Init() {
  if (m_bInitialized) return false;
  m_bInitialized = true;
  m_iFrame = 0;
  // Warnings of the base library go to the engine log while the engine runs.
  m_pfnPrevBaseLogHandler = VBaseLog::SetHandler([](const char* text) { Vision::Error.Warning("%s", text); });
  // A callee that throws interrupts the start (a handler of the start, a line's listener, a
  // manager's handler key as it goes on its callbacks): the engine stops again, so that the
  // start leaves nothing behind and the host may start again, and the exception goes on. A
  // throw in that stop is reported as a warning.
  try {
    // The thread that starts the engine is the engine's, unless a thread was before (the Lua
    // modules belong to it: docs/lua-module.md).
    if (!VLua::ClaimEngineThread())
      Vision::Error.Warning("Init: the engine starts on another thread than the engine's thread, to which its Lua modules belong");
    Vision::GetTimer()->Reset();
    // The engine's resource managers are in the resource system while it runs.
    VMeshManager::GlobalManager();
    VTransitionManager::GlobalManager();
    // The particle and wall-mark managers of an earlier run go back on their callbacks.
    VisParticleGroupManager_cl::OnEngineInit();
    VWallmarkManager::OnEngineInit();
    if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstanceForEngine()) physics->OnEngineInit();
    IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEngineInit);
    Vision::Callbacks.OnEngineInit.TriggerCallbacks(&data);
  } catch (...) {
    VNoThrow::Run("the stop of a start that a callee interrupted", [this] { DeInit(); });
    if (m_bInitialized) {
      // Started from inside a call out, where the engine cannot stop: what the start set goes back.
      VBaseLog::SetHandler(m_pfnPrevBaseLogHandler);
      m_pfnPrevBaseLogHandler = nullptr;
      m_bInitialized = false;
    }
    throw;
  }
  return true;
}

bool VisFrameDriver_cl::DeInit() {
  if (!m_bInitialized) return false;
  if (m_bInFrame) {
    Vision::Error.Warning("DeInit: the engine cannot stop from inside a frame");
    return false;
  }
  if (VDispatch::IsDispatching()) {
    Vision::Error.Warning("DeInit: the engine cannot stop from inside a call out of it (a handler, an entity's function, a script)");
    return false;
  }
  // From here on the stop is carried out whole whatever a callee throws: the engine stops
  // (its scene unloaded, every handler told, its entities disposed of, its managers
  // emptied), and then the first exception goes on; a later one is reported as a warning.
  VFirstThrow throws;
  // The worker's tasks end first: they may work for objects that go below. The level
  // changes they asked for are handed over here, and go with those that wait.
  throws.RunToEnd("the stop of the engine (the worker's tasks)", [] { VThreadManager::GetManager().DeInit(); });
  if (GetPendingLevelChangeCount() > 0) {
    throws.Run("the stop of the engine (its warning)", [this] {
      Vision::Error.Warning("DeInit: %d level change(s) asked for from inside a call out are dropped", GetPendingLevelChangeCount());
    });
    DropPending();
  }
  {
    // The shut-down is a level change of its own: what its handlers ask for waits, and
    // is dropped below.
    VDispatchScope shutDown(VDispatchScope::HeardLater{});
    throws.Run("the stop of the engine", [&shutDown] { shutDown.Hear(); });
    throws.Run("the stop of the engine (its scene)", [this] { UnloadSceneNow(); });
    throws.Run("the stop of the engine (its handlers)", [] {
      IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEngineDeInit);
      Vision::Callbacks.OnEngineDeInit.TriggerCallbacksWhole(&data);
    });
    // Whatever the handlers left behind goes too, again until none is left (a DeInitFunction or
    // a component coming off may make more). Past the bound, the entities made last stay in the
    // game, named by a warning: the host's next stop or disposal of every entity takes them.
    // Each round removes every entity and disposes of one generation: those a disposal makes or
    // removes wait for the next round. What their makers left behind is counted once, first.
    throws.Run("the stop of the engine (its entities)", [] { Vision::Game.CountEntitiesLeftByMakers(); });
    const bool noneLeft = throws.RunWhileLeft("the stop of the engine (its entities)", [] { return Vision::Game.GetEntityCount() > 0; },
                                              [] { Vision::Game.DisposeAllEntitiesRound(1); });
    if (!noneLeft)
      throws.Run("the stop of the engine (its warning)", [] {
        const VisBaseEntity_cl* first = Vision::Game.GetEntity(0);
        Vision::Error.Warning("DeInit: %d entit%s still in the game (the first of class '%s'): made as the others went, they stay",
                              Vision::Game.GetEntityCount(), Vision::Game.GetEntityCount() == 1 ? "y is" : "ies are",
                              first ? first->GetTypeId()->GetName() : "");
      });
  }
  throws.Run("the stop of the engine (its state machines)", [] { VTransitionManager::GlobalManager().ReleaseStateMachines(); });
  throws.Run("the stop of the engine (its physics)", [] {
    if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstanceForEngine()) physics->OnEngineDeInit();
  });
  // The engine lets go of its models and transition tables (tables first: they hold their meshes).
  throws.RunToEnd("the stop of the engine (its transition tables)", [] { VTransitionManager::GlobalManager().DeleteAllResources(); });
  throws.RunToEnd("the stop of the engine (its models)", [] { VMeshManager::GlobalManager().DeleteAllResources(); });
  // So do the particle and wall-mark managers of their instances, marks, effect files and
  // callbacks, and the engine of its sequence sets, prefabs and shader libraries: a
  // restarted engine meets none.
  throws.RunToEnd("the stop of the engine (its wall marks)", [] { VWallmarkManager::OnEngineDeInit(); });
  throws.RunToEnd("the stop of the engine (its particle effects)", [] { VisParticleGroupManager_cl::OnEngineDeInit(); });
  throws.RunToEnd("the stop of the engine (its prefabs)", [] { VPrefabManager::GlobalManager().DeleteAllResources(); });
  throws.RunToEnd("the stop of the engine (its sequence sets)", [] { VisAnimSequenceSetManager_cl::GlobalManager().DeleteAllResources(); });
  // The shader libraries read in this run are read again in the next.
  throws.Run("the stop of the engine (its shader libraries)", [] { Vision::Shaders.ReleaseLibraries(); });
  // The sound plug-in lets go of its events and projects (their times belong to this run).
  throws.RunToEnd("the stop of the engine (its sounds)", [] { VFmodManager::GlobalManager().DeInit(); });
  // The scene's time of day belongs to this run, and so does what was drawn after its last
  // rendered frame: the next run's first frame does not show it.
  throws.Run("the stop of the engine (its time of day)", [] { Vision::Renderer.SetTimeOfDayHandler(nullptr); });
  Vision::Renderer.GetFrameRecord().Clear();
  VBaseLog::SetHandler(m_pfnPrevBaseLogHandler);
  m_pfnPrevBaseLogHandler = nullptr;
  // What the shut-down's handlers and the managers' releases asked for is dropped: the
  // next run starts with nothing waiting.
  DropPending();
  m_bInitialized = false;
  throws.Rethrow();
  return true;
}

bool VisFrameDriver_cl::RunFrame(float dt) {
  if (!m_bInitialized) {
    Vision::Error.Warning("RunFrame: the engine is not initialised");
    return false;
  }
  if (m_bInFrame) {
    Vision::Error.Warning("RunFrame: called from inside a frame");
    return false;
  }
  if (!(dt >= 0.0f) || !hkvMath::isFinite(dt)) dt = 0.0f;
  // The level changes asked for between frames (from inside a call out) come first.
  RunPendingLevelChanges();
  {
    // The frame ends however it ends: a step that throws (a handler, a think or message
    // function) leaves the engine between frames, where it can run, load and stop again (a
    // frame asked for inside one is refused above: it finds none running).
    const VPutBack inFrame(m_bInFrame, true);
    {
      // Every step of the frame calls out: a level change asked for meanwhile waits.
      VDispatchScope frame;
      ++m_iFrame;
      Vision::Message.NewFrame(m_iFrame);
      Vision::GetTimer()->Advance(dt);
      dt = Vision::GetTimer()->GetTimeDifference();  // 0 while the timer is frozen
      // Resources used from now on are stamped with this frame's time.
      VManagedResource::g_fGlobalTime = Vision::GetTimer()->GetTime();

      // The sound events whose time ran out tell so.
      VFmodManager::GlobalManager().Update();
      IVisCallbackDataObject_cl update(&Vision::Callbacks.OnPerFrameSceneUpdate);
      Vision::Callbacks.OnPerFrameSceneUpdate.TriggerCallbacks(&update);
      Vision::Game.RunThinkFunctions();
      if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance()) physics->OnRunPhysics(dt);
      Vision::Game.UpdateAnimations(dt);
      IVisCallbackDataObject_cl late(&Vision::Callbacks.OnPerFrameSceneUpdateLate);
      Vision::Callbacks.OnPerFrameSceneUpdateLate.TriggerCallbacks(&late);
      IVisCallbackDataObject_cl preRender(&Vision::Callbacks.OnFrameUpdatePreRender);
      Vision::Callbacks.OnFrameUpdatePreRender.TriggerCallbacks(&preRender);

      RenderFrame(dt);

      Vision::Game.ProcessMessageQueue();
    }
    // The removed entities go (they wait when the frame itself runs inside a call out:
    // its caller is not done).
    if (!VDispatch::IsDispatching()) Vision::Game.DisposeRemovedEntitiesNow();
    else if (Vision::Game.HasRemovedEntities()) Defer({VisLevelChange_e::DISPOSE_REMOVED_ENTITIES, {}, {}});
  }
  RunPendingLevelChanges();
  return true;
}

bool VisFrameDriver_cl::HandToMainThread(std::function<void()> change) {
  if (!VThreadManager::IsWorkerThread()) return false;
  VThreadManager::HoldForMainThread([change = std::move(change)] {
    VDispatchScope handedOver;
    change();
  });
  return true;
}

bool VisFrameDriver_cl::Defer(PendingLevelChange&& change) {
  // A stopped engine has no level to change: the next run starts with nothing waiting.
  if (!m_bInitialized) return false;
  if (GetPendingLevelChangeCount() > 0) {
    const PendingLevelChange& last = m_Pending.back();
    // The same change asked for twice in a row is carried out once.
    if (last.kind == change.kind && (change.kind != VisLevelChange_e::LOAD_SCENE || last.sFile == change.sFile)) return true;
  }
  if (GetPendingLevelChangeCount() >= MAX_PENDING_LEVEL_CHANGES) {
    Vision::Error.Warning("Level change refused: %d level changes wait already", MAX_PENDING_LEVEL_CHANGES);
    return false;
  }
  m_Pending.push_back(std::move(change));
  return true;
}

bool VisFrameDriver_cl::RunPendingLevelChanges() {
  if (VDispatch::IsDispatching()) return false;
  if (GetPendingLevelChangeCount() == 0) return true;
  // The changes waiting now are carried out, in order, each taken off the queue as it begins;
  // those they ask for wait behind them for the next safe point (asked for again right behind
  // the same waiting change, one waits once; the bound counts every change that waits). A
  // change that throws (a handler, an InitFunction) leaves the ones after it waiting as they
  // are, before those asked for meanwhile. (No batch runs inside another: every change runs
  // its callees inside a call out, where a batch asked for is refused above.)
  const VOnExit endOfBatch([this] {
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + (std::ptrdiff_t)std::exchange(m_iPendingTaken, 0));
  });
  for (int left = GetPendingLevelChangeCount(); left > 0 && m_iPendingTaken < m_Pending.size(); --left) {
    PendingLevelChange change = std::move(m_Pending[m_iPendingTaken++]);
    // The engine may have stopped meanwhile (a handler's DeInit is refused, but the host
    // may stop it between frames): a scene is loaded only into a running engine.
    switch (change.kind) {
      case VisLevelChange_e::LOAD_SCENE:
        if (m_bInitialized) LoadSceneNow(change.sFile, change.scene);
        break;
      case VisLevelChange_e::UNLOAD_SCENE:
        UnloadSceneNow();
        break;
      case VisLevelChange_e::DISPOSE_ALL_ENTITIES:
        Vision::Game.DisposeAllEntitiesNow();
        break;
      case VisLevelChange_e::DISPOSE_REMOVED_ENTITIES:
        Vision::Game.DisposeRemovedEntitiesNow();
        break;
    }
  }
  return true;
}

void VisFrameDriver_cl::RenderFrame(float dt) {
  if (m_pRenderFunc) {
    m_pRenderFunc(dt, m_pRenderUserData);
    return;
  }
  for (unsigned int entry : kVisFrameHookEntries) {
    VisRenderHookDataObject_cl data(&Vision::Callbacks.OnRenderPassHook, entry);
    Vision::Callbacks.OnRenderPassHook.TriggerCallbacks(&data);
  }
}

bool VisFrameDriver_cl::LoadScene(const char* szFileName) {
  if (VThreadManager::IsWorkerThread()) {
    std::string file = szFileName ? szFileName : "";
    return HandToMainThread([file] { Vision::FrameDriver.LoadScene(file.c_str()); });
  }
  if (!m_bInitialized) {
    Vision::Error.Warning("LoadScene: the engine is not initialised");
    return false;
  }
  VisSceneDesc_t scene;
  VString error;
  if (!VisSceneFile_cl::Load(szFileName, scene, error)) {
    Vision::Error.Warning("LoadScene: scene '%s' not loaded: %s", szFileName ? szFileName : "", error.AsChar());
    return false;
  }
  // The name given may be the driver's own (GetSceneFileName), which the unload clears, or
  // may not outlive a load made meanwhile.
  std::string file = szFileName;
  if (VDispatch::IsDispatching()) return Defer({VisLevelChange_e::LOAD_SCENE, std::move(file), std::move(scene)});
  RunPendingLevelChanges();
  LoadSceneNow(file, scene);
  return true;
}

void VisFrameDriver_cl::LoadSceneNow(const std::string& file, const VisSceneDesc_t& scene) {
  // A level change calls out all along: what its handlers and entities ask for waits.
  VDispatchScope loading;
  if (m_bSceneLoaded) UnloadSceneNow();
  m_sSceneFile = file;
  m_bSceneLoaded = true;
  vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance();
  for (const VisSceneShapeDesc_t& s : scene.shapes) {
    if (s.bTriangle) physics->AddStaticTriangle(s.vCorner[0], s.vCorner[1], s.vCorner[2], s.iFilterInfo, (VisPhysicsHitType_e)s.iHitType, true);
    else physics->AddStaticBox(hkvAlignedBBox(s.vCorner[0], s.vCorner[1]), s.iFilterInfo, (VisPhysicsHitType_e)s.iHitType, true);
  }
  // The zones and their portals, before the entities (an entity finds its zone at init).
  VisSceneVisibility_cl::GetInstance().AddSceneZones(scene.zones);
  for (const VisSceneEntityDesc_t& d : scene.entities) {
    // Null for an unknown class (skipped with the factory's warning) and for an entity
    // that its InitFunction disposed of.
    VisBaseEntity_cl* e = Vision::Game.CreateEntity(d.sClassName.c_str(), d.vPosition, d.vOrientation, d.sKey.c_str(),
                                                    d.sModelFile.c_str(), d.sProperties.c_str());
    if (e && d.bRigidBody) {
      vHavokRigidBody* body = new vHavokRigidBody();
      body->InitBoxRb(d.vRigidBodySize, d.vRigidBodyOffset);
      body->SetMotionType(d.iMotionType);
      body->SetActive(d.bRigidBodyActive);
      body->SetCollisionFilterInfo(d.iRigidBodyFilterInfo);
      e->AddComponent(body);
    }
  }
  for (const VisScenePathDesc_t& d : scene.paths) {
    VisPathPtr path = new VisPath_cl();
    path->SetObjectKey(d.sKey.c_str());
    path->SetPosition(d.vPosition);
    path->SetOrientation(d.vOrientation);
    path->SetClosed(d.bClosed);
    for (const VisScenePathNodeDesc_t& n : d.nodes) {
      VisPathNode_cl* node = new VisPathNode_cl(n.vPosition, n.vControlIn, n.vControlOut);
      node->SetInType(n.iInType);
      node->SetOutType(n.iOutType);
      path->AddPathNode(node);
    }
    Vision::Game.AddPath(path);
  }
  IVisCallbackDataObject_cl after(&Vision::Callbacks.OnAfterSceneLoaded);
  Vision::Callbacks.OnAfterSceneLoaded.TriggerCallbacks(&after);
  VisSceneLoadedDataObject_cl finished(&Vision::Callbacks.OnSceneLoadFinished, m_sSceneFile.c_str());
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&finished);
}

void VisFrameDriver_cl::UnloadScene() {
  if (HandToMainThread([] { Vision::FrameDriver.UnloadScene(); })) return;
  if (VDispatch::IsDispatching()) {
    Defer({VisLevelChange_e::UNLOAD_SCENE, {}, {}});
    return;
  }
  // The level changes still waiting come first, in the order asked for; the unload is carried
  // out whatever they throw (one that throws leaves the rest, which are carried out too), and
  // then the first exception goes on.
  VFirstThrow throws;
  throws.RunToEnd("the unloading of a scene (the level changes waiting)", [this] { RunPendingLevelChanges(); });
  throws.Run("the unloading of a scene", [this] { UnloadSceneNow(); });
  throws.Rethrow();
}

void VisFrameDriver_cl::UnloadSceneNow() {
  VDispatchScope unloading(VDispatchScope::HeardLater{});
  // Once begun, the unload is carried out whole whatever a callee throws (a handler, a
  // DeInitFunction, a component coming off): every handler hears its notices, the scene's
  // entities, paths, meshes, lights, script, shapes and zones go and the scene is unloaded,
  // and then the first exception goes on; a later one is reported as a warning.
  VFirstThrow throws;
  throws.Run("the unloading of a scene", [&unloading] { unloading.Hear(); });
  if (m_bSceneLoaded) {
    throws.Run("the unloading of a scene (its handlers before)", [this] {
      VisSceneLoadedDataObject_cl data(&Vision::Callbacks.OnBeforeSceneLoaded, m_sSceneFile.c_str());
      Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacksWhole(&data);
    });
  }
  throws.Run("the unloading of a scene (the world's handlers)", [] {
    IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
    Vision::Callbacks.OnWorldDeInit.TriggerCallbacksWhole(&deinit);
  });
  throws.RunToEnd("the unloading of a scene (its entities)", [] { Vision::Game.DisposeAllEntitiesNow(); });
  throws.RunToEnd("the unloading of a scene (its paths)", [] { Vision::Game.DisposeAllPaths(); });
  throws.RunToEnd("the unloading of a scene (its mesh instances)", [] { Vision::Game.DisposeAllStaticMeshInstances(); });
  throws.RunToEnd("the unloading of a scene (its lights)", [] { Vision::Game.DisposeAllLightSources(); });
  throws.Run("the unloading of a scene (its script)", [] { VScriptResourceManager::GlobalManager().RemoveSceneScript(); });
  throws.Run("the unloading of a scene (its state machines)", [] { VTransitionManager::GlobalManager().ReleaseStateMachines(); });
  throws.Run("the unloading of a scene (its shapes)", [] {
    if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance()) physics->RemoveSceneShapes();
  });
  throws.Run("the unloading of a scene (its zones)", [] { VisSceneVisibility_cl::GetInstance().RemoveSceneZones(); });
  m_bSceneLoaded = false;
  m_sSceneFile.clear();
  throws.Rethrow();
}
