/*
 * Loads one prefab by name on a worker thread, between setting up and taking down that thread's
 * Havok memory, and reports progress through the clip's load state.
 */
#include "CutScene/Clips/VCutscenePrefabLoadTask.h"

#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "EnginePlugin/VPrefab.h"
#include "Physics/hkBaseSystem.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VCutscenePrefabLoadTask, VThreadedTask, &g_DawnReaverGameModule)

VCutscenePrefabLoadTask::VCutscenePrefabLoadTask() {
  // The prefab manager comes up on the main thread, before any task of it runs.
  VPrefabManager::GlobalManager();
}

VCutscenePrefabLoadTask::~VCutscenePrefabLoadTask() = default;

void VCutscenePrefabLoadTask::Run() {
  hkMemoryRouter router(ROUTER_STACK_SIZE);
  hkMemorySystem::threadInit(router, THREAD_NAME, MEMORY_FLAGS);
  hkMemoryRouter::replaceInstance(&router);
  if (CutSceneClip_PlayPrefab* clip = GetClip()) {
    SetThreadMask(1);
    clip->SetLoadState(CutSceneClip_PlayPrefab::LOAD_RUNNING);
    VPrefabManager::GlobalManager().LoadPrefab(clip->GetPrefabName());
    // Set only after LoadPrefab has returned, because CutScene::IsPreLoadFinished waits for this
    // value.
    clip->SetLoadState(CutSceneClip_PlayPrefab::LOAD_DONE);
  }
  // The router is a local of this function, so it is unhooked before it goes out of scope.
  hkMemoryRouter::replaceInstance(nullptr);
  hkMemorySystem::threadQuit(router, MEMORY_FLAGS);
}
