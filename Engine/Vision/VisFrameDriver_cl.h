// The frame driver: starts and stops the engine, loads and unloads scenes and
// runs one frame per call (reached through the Vision:: functions).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Base/VBase.h"
#include "Vision/VisSceneFile_cl.h"

// Renders one frame; installed by the renderer. Without one the driver raises
// OnRenderPassHook with the entries of VisRenderHooks.h in order.
typedef void (*VisRenderFrameFunc_t)(float fTimeDelta, void* pUserData);

// The level changes: a scene loaded or unloaded, every entity disposed, the removed
// entities disposed (VisGame_cl::DisposeAllEntities, DisposeRemovedEntities).
enum class VisLevelChange_e { LOAD_SCENE, UNLOAD_SCENE, DISPOSE_ALL_ENTITIES, DISPOSE_REMOVED_ENTITIES };

class VISION_APIFUNC VisFrameDriver_cl {
 public:
  // Raises OnEngineInit; false when the engine runs already.
  bool Init();
  // Unloads the scene, disposes every entity, drops queued messages and raises
  // OnEngineDeInit; then the engine's managers let go of what this run loaded (models,
  // transition tables, sequence sets, prefabs, particle effects and their files, wall
  // marks, shader libraries) and the particle and wall-mark managers leave the engine's
  // callbacks until the next Init; what was drawn after the last rendered frame is
  // dropped. Level changes still waiting are dropped (with a warning). False when the
  // engine does not run, and, with a warning, inside a frame or any other call out of the
  // engine or the library (VDispatch.h).
  bool DeInit();
  bool IsInitialized() const { return m_bInitialized; }

  // One frame, in this order: the level changes waiting since the last frame (when the
  // frame is not itself run from inside a call out); the timer advances by dt;
  // OnPerFrameSceneUpdate; entity pre-think and think functions; the physics step
  // (character controllers move their owners); the entities' animations advance;
  // OnPerFrameSceneUpdateLate;
  // OnFrameUpdatePreRender; rendering; delivery of posted messages; disposal of
  // removed entities; the level changes asked for during the frame. False (and a
  // warning) when the engine does not run.
  bool RunFrame(float dt);
  unsigned int GetFrameCount() const { return m_iFrame; }

  // Loads a scene file (the scene loaded before is unloaded first; entities created
  // while no scene was loaded stay): its entities
  // are created in file order, then OnAfterSceneLoaded and OnSceneLoadFinished with
  // the file name are raised. A file that cannot be read loads nothing, raises
  // nothing and warns; false. An entity whose InitFunction disposed of it gets no rigid
  // body. Asked for from inside a call out (a frame, a callback's handler, an entity's
  // function, a script), the file is read now (false and the warning when it cannot be)
  // and the load waits for the next safe point (true).
  bool LoadScene(const char* szFileName);
  // Raises OnBeforeSceneLoaded (the scene-unload notification, only when a scene
  // is loaded) and OnWorldDeInit, then disposes every entity and withdraws the
  // queued messages. From inside a call out it waits for the next safe point.
  void UnloadScene();
  bool IsSceneLoaded() const { return m_bSceneLoaded; }
  const char* GetSceneFileName() const { return m_sSceneFile.c_str(); }

  // Level changes asked for from inside a call out wait here, in the order they were asked
  // for (the same change asked for twice in a row waits once; beyond MAX_PENDING_LEVEL_CHANGES
  // a change is refused with a warning). They are carried out at the next safe point:
  // the end of the frame they were asked for in, the start of the next frame, or a level
  // change the host asks for outside any call out (those waiting go first). Asked for on
  // the worker thread (a threaded task's Run), a level change is handed to the main thread
  // with the task's output and waits there for the next safe point after the task is
  // waited for; in a stopped engine nothing waits.
  static constexpr int MAX_PENDING_LEVEL_CHANGES = 64;
  int GetPendingLevelChangeCount() const { return (int)(m_Pending.size() - m_iPendingTaken); }
  VisLevelChange_e GetPendingLevelChange(int i) const { return m_Pending[m_iPendingTaken + (size_t)i].kind; }
  // Carries out the level changes that wait, in order, when no call out runs (the changes
  // they ask for in turn wait for the next safe point); false, doing nothing, inside one.
  bool RunPendingLevelChanges();

  void SetRenderFrameFunction(VisRenderFrameFunc_t func, void* pUserData = nullptr) {
    m_pRenderFunc = func;
    m_pRenderUserData = pUserData;
  }
  VisRenderFrameFunc_t GetRenderFrameFunction() const { return m_pRenderFunc; }

 private:
  friend class VisGame_cl;
  struct PendingLevelChange {
    VisLevelChange_e kind;
    std::string sFile;       // LOAD_SCENE: the file's name
    VisSceneDesc_t scene;    // LOAD_SCENE: what was read of it
  };
  // Queues a level change asked for inside a call out; false (with a warning) when the
  // queue is full.
  bool Defer(PendingLevelChange&& change);
  // On the worker thread: holds the level change for the main thread, where it is asked
  // for again inside a call out (so it waits), and answers true. Elsewhere false.
  static bool HandToMainThread(std::function<void()> change);
  void RenderFrame(float dt);
  void LoadSceneNow(const std::string& file, const VisSceneDesc_t& scene);
  void UnloadSceneNow();

  bool m_bInitialized = false;
  void (*m_pfnPrevBaseLogHandler)(const char*) = nullptr;
  bool m_bInFrame = false;
  bool m_bSceneLoaded = false;
  unsigned int m_iFrame = 0;
  std::string m_sSceneFile;
  // The changes that wait, from m_iPendingTaken on; before it, those the changes being made
  // took off the queue.
  std::vector<PendingLevelChange> m_Pending;
  size_t m_iPendingTaken = 0;
  void DropPending() {
    m_Pending.clear();
    m_iPendingTaken = 0;
  }
  VisRenderFrameFunc_t m_pRenderFunc = nullptr;
  void* m_pRenderUserData = nullptr;
};
