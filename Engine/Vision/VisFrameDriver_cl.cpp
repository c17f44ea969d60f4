#include "Vision/VisFrameDriver_cl.h"

#include "Vision/VScriptResourceManager.h"

#include "Vision/Renderer/VisApiRenderer.h"

#include "Base/VBaseLog.h"
#include "Base/VManagedResource.h"
#include "Base/VThreadedTask.h"
#include "Sound/VFmodManager.h"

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
#include "Vision/Vision.h"

bool VisFrameDriver_cl::Init() {
  if (m_bInitialized) return false;
  m_bInitialized = true;
  m_iFrame = 0;
  Vision::GetTimer()->Reset();
  // Warnings of the base library go to the engine log while the engine runs.
  m_pfnPrevBaseLogHandler = VBaseLog::SetHandler([](const char* text) { Vision::Error.Warning("%s", text); });
  // The engine's resource managers are in the resource system while it runs.
  VMeshManager::GlobalManager();
  VTransitionManager::GlobalManager();
  // The particle and wall-mark managers of an earlier run go back on their callbacks.
  VisParticleGroupManager_cl::OnEngineInit();
  VWallmarkManager::OnEngineInit();
  if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstanceForEngine()) physics->OnEngineInit();
  IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEngineInit);
  Vision::Callbacks.OnEngineInit.TriggerCallbacks(&data);
  return true;
}

bool VisFrameDriver_cl::DeInit() {
  if (!m_bInitialized) return false;
  if (m_bInFrame) {
    Vision::Error.Warning("DeInit: the engine cannot stop from inside a frame");
    return false;
  }
  // The worker's tasks end first: they may work for objects that go below.
  VThreadManager::GetManager().DeInit();
  UnloadScene();
  IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEngineDeInit);
  Vision::Callbacks.OnEngineDeInit.TriggerCallbacks(&data);
  // Whatever the handlers left behind goes too.
  Vision::Game.DisposeAllEntities();
  VTransitionManager::GlobalManager().ReleaseStateMachines();
  if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstanceForEngine()) physics->OnEngineDeInit();
  // The engine lets go of its models and transition tables (tables first: they hold their meshes).
  VTransitionManager::GlobalManager().DeleteAllResources();
  VMeshManager::GlobalManager().DeleteAllResources();
  // So do the particle and wall-mark managers of their instances, marks, effect files and
  // callbacks, and the engine of its sequence sets, prefabs and shader libraries: a
  // restarted engine meets none.
  VWallmarkManager::OnEngineDeInit();
  VisParticleGroupManager_cl::OnEngineDeInit();
  VPrefabManager::GlobalManager().DeleteAllResources();
  VisAnimSequenceSetManager_cl::GlobalManager().DeleteAllResources();
  // The shader libraries read in this run are read again in the next.
  Vision::Shaders.ReleaseLibraries();
  // The sound plug-in lets go of its events and projects (their times belong to this run).
  VFmodManager::GlobalManager().DeInit();
  // The scene's time of day belongs to this run, and so does what was drawn after its last
  // rendered frame: the next run's first frame does not show it.
  Vision::Renderer.SetTimeOfDayHandler(nullptr);
  Vision::Renderer.GetFrameRecord().Clear();
  VBaseLog::SetHandler(m_pfnPrevBaseLogHandler);
  m_pfnPrevBaseLogHandler = nullptr;
  m_bInitialized = false;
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
  m_bInFrame = true;
  // The frame ends however it ends: a step that throws (a handler, a think or message
  // function) leaves the engine between frames, where it can run, load and stop again.
  struct EndOfFrame {
    bool& inFrame;
    ~EndOfFrame() { inFrame = false; }
  } end{m_bInFrame};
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
  Vision::Game.DisposeRemovedEntities();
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
  if (!m_bInitialized) {
    Vision::Error.Warning("LoadScene: the engine is not initialised");
    return false;
  }
  if (m_bInFrame) {
    Vision::Error.Warning("LoadScene: a scene cannot be loaded from inside a frame");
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
  const std::string file = szFileName;
  if (m_bSceneLoaded) UnloadScene();
  const unsigned int thisLoad = ++m_iSceneChanges;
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
    // The InitFunction may have loaded or unloaded a scene: what is loaded now is not this
    // one, and the rest of this one is not made into it.
    if (m_iSceneChanges != thisLoad) {
      Vision::Error.Warning("LoadScene: scene '%s' was unloaded while its entities were made; the rest of it is not loaded", file.c_str());
      return false;
    }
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
  return true;
}

void VisFrameDriver_cl::UnloadScene() {
  ++m_iSceneChanges;
  if (m_bSceneLoaded) {
    VisSceneLoadedDataObject_cl data(&Vision::Callbacks.OnBeforeSceneLoaded, m_sSceneFile.c_str());
    Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&data);
  }
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  Vision::Game.DisposeAllEntities();
  Vision::Game.DisposeAllPaths();
  Vision::Game.DisposeAllStaticMeshInstances();
  Vision::Game.DisposeAllLightSources();
  VScriptResourceManager::GlobalManager().RemoveSceneScript();
  VTransitionManager::GlobalManager().ReleaseStateMachines();
  if (vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance()) physics->RemoveSceneShapes();
  VisSceneVisibility_cl::GetInstance().RemoveSceneZones();
  m_bSceneLoaded = false;
  m_sSceneFile.clear();
}
