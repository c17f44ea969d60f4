#include "Support/TestSupport.h"

#include "Base/VResourceManager.h"
#include "Base/VResourceSystem.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"

#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Sound/VFmodManager.h"

VisLibraryCensus_cl LibraryCensus() {
  // The scene manager lives in the library's own memory (a variable the library
  // exports may be copied into the test program).
  QuenvarelCallbackManager_cl& hub = QuenvarelCallbacks::Callbacks;
  return VisLibraryCensus_cl::Take(VQuenvarelSceneManager::GetInstance(), {{"OnBatchLayer", &hub.OnBatchLayer},
                                                                            {"OnSequenceChanged", &hub.OnSequenceChanged},
                                                                            {"OnFmodEventLoaderDelete", &hub.OnFmodEventLoaderDelete},
                                                                            {"OnEventCallback", &VFmodManager::GlobalManager().OnEventCallback}});
}

void ReleaseEngineResources() {
  VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
  VPrefabManager::GlobalManager().DeleteAllResources();
  // Tables first: they hold their meshes.
  VTransitionManager::GlobalManager().DeleteAllResources();
  VMeshManager::GlobalManager().DeleteAllResources();
  VisAnimSequenceSetManager_cl::GlobalManager().DeleteAllResources();
}

int PurgeAllResources() {
  // A purge may call out (CanPurge, an unload): the managers are walked by place, their
  // count asked again at each step.
  int purged = 0;
  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i)
    if (VResourceManager* m = VResourceSystem::GetManager(i)) purged += m->PurgeUnusedResources();
  VisTextureManager_cl::GetInstance().PurgeUnused();
  return purged;
}

int DeleteAllResourcesEverywhere() {
  // A resource's unload may call out: the managers are walked by place, their count asked
  // again at each step.
  int deleted = 0;
  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i)
    if (VResourceManager* m = VResourceSystem::GetManager(i)) deleted += m->DeleteAllResources();
  return deleted;
}
