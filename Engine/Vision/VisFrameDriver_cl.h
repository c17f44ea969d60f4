// The frame driver: starts and stops the engine, loads and unloads scenes and
// runs one frame per call (reached through the Vision:: functions).
#pragma once

#include <string>

#include "Base/VBase.h"

// Renders one frame; installed by the renderer. Without one the driver raises
// OnRenderPassHook with the entries of VisRenderHooks.h in order.
typedef void (*VisRenderFrameFunc_t)(float fTimeDelta, void* pUserData);

class VISION_APIFUNC VisFrameDriver_cl {
 public:
  // Raises OnEngineInit; false when the engine runs already.
  bool Init();
  // Unloads the scene, disposes every entity, drops queued messages and raises
  // OnEngineDeInit; then the engine's managers let go of what this run loaded (models,
  // transition tables, sequence sets, prefabs, particle effects and their files, wall
  // marks, shader libraries) and the particle and wall-mark managers leave the engine's
  // callbacks until the next Init; what was drawn after the last rendered frame is
  // dropped. False when the engine does not run.
  bool DeInit();
  bool IsInitialized() const { return m_bInitialized; }

  // One frame, in this order: the timer advances by dt; OnPerFrameSceneUpdate;
  // entity pre-think and think functions; the physics step (character controllers
  // move their owners); the entities' animations advance;
  // OnPerFrameSceneUpdateLate;
  // OnFrameUpdatePreRender; rendering; delivery of posted messages; disposal of
  // removed entities. False (and a warning) when the engine does not run.
  bool RunFrame(float dt);
  unsigned int GetFrameCount() const { return m_iFrame; }

  // Loads a scene file (the scene loaded before is unloaded first; entities created
  // while no scene was loaded stay): its entities
  // are created in file order, then OnAfterSceneLoaded and OnSceneLoadFinished with
  // the file name are raised. A file that cannot be read loads nothing, raises
  // nothing and warns; false. An entity whose InitFunction disposed of it gets no rigid
  // body; one whose InitFunction loaded or unloaded a scene ends this load there: the
  // rest of this scene is not made into what is loaded now, nothing is raised for it,
  // and the answer is false (with a warning).
  bool LoadScene(const char* szFileName);
  // Raises OnBeforeSceneLoaded (the scene-unload notification, only when a scene
  // is loaded) and OnWorldDeInit, then disposes every entity and withdraws the
  // queued messages.
  void UnloadScene();
  bool IsSceneLoaded() const { return m_bSceneLoaded; }
  const char* GetSceneFileName() const { return m_sSceneFile.c_str(); }

  void SetRenderFrameFunction(VisRenderFrameFunc_t func, void* pUserData = nullptr) {
    m_pRenderFunc = func;
    m_pRenderUserData = pUserData;
  }
  VisRenderFrameFunc_t GetRenderFrameFunction() const { return m_pRenderFunc; }

 private:
  void RenderFrame(float dt);

  bool m_bInitialized = false;
  void (*m_pfnPrevBaseLogHandler)(const char*) = nullptr;
  bool m_bInFrame = false;
  bool m_bSceneLoaded = false;
  unsigned int m_iSceneChanges = 0;  // counts the loads and unloads begun, so that a load sees one made meanwhile
  unsigned int m_iFrame = 0;
  std::string m_sSceneFile;
  VisRenderFrameFunc_t m_pRenderFunc = nullptr;
  void* m_pRenderUserData = nullptr;
};
