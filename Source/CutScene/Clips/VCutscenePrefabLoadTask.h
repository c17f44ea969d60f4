// The engine task that loads a prefab clip's prefab on the worker thread: the clip's
// load state goes 1 (loading) and then 2 (loaded); the cut scene's preload test and
// the clip's start read it. The host makes the task (CreateObject), gives it the clip
// (SetClip) and the clip the task (CutSceneClip_PlayPrefab::SetLoadTask), and
// schedules it with the thread manager. A task whose clip has gone does nothing:
// the clip waits for its running task before it lets the task go.
#pragma once

#include <atomic>

#include "Base/VThreadedTask.h"
#include "Base/VBase.h"

class CutSceneClip_PlayPrefab;

class V_EXPORT VCutscenePrefabLoadTask : public VThreadedTask {
 public:
  // The name the worker thread is registered under with the physics kit's memory system.
  static constexpr const char* THREAD_NAME = "vCutscenePrefabLoadTask";
  // The stack of the thread's memory router: 32 KB.
  static constexpr int ROUTER_STACK_SIZE = 0x8000;
  // The flags of the thread's registration.
  static constexpr int MEMORY_FLAGS = 3;

  VCutscenePrefabLoadTask();
  ~VCutscenePrefabLoadTask() override;

  // On the worker thread: registers the thread with the physics kit's memory system,
  // loads the clip's prefab (load state 1, then 2) and takes the registration back.
  void Run() override;

  void SetClip(CutSceneClip_PlayPrefab* pClip) { m_pClip.store(pClip, std::memory_order_release); }
  CutSceneClip_PlayPrefab* GetClip() const { return m_pClip.load(std::memory_order_acquire); }

  V_DECLARE_DYNCREATE(VCutscenePrefabLoadTask)

 private:
  std::atomic<CutSceneClip_PlayPrefab*> m_pClip{nullptr};
};

typedef VSmartPtr<VCutscenePrefabLoadTask> VCutscenePrefabLoadTaskPtr;
