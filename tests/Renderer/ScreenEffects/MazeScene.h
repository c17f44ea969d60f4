// A maze level as the scene manager meets it: the host answers the maze query with
// 1, and loading a scene makes the dungeon effects (screen blur, radial blur) on the
// first Tick after it.
#pragma once

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/EffectTestSupport.h"

// Answers the maze query with 1 while it lives.
struct MazeAnswer : IVisCallbackHandler_cl {
  MazeAnswer() { QuenvarelCallbacks::Callbacks.OnMazeQuery.RegisterCallback(this); }
  ~MazeAnswer() override { QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override { static_cast<VMaze_cl*>(d)->m_iAnswer = 1; }
};

// The scene unloaded, the maze loaded and the scene manager's first Tick.
inline void LoadMaze() {
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
  VisSceneLoadedDataObject_cl d(&Vision::Callbacks.OnSceneLoadFinished, "Maps\\Maze.vscene");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&d);
  VQuenvarelSceneManager::GetInstance()->Tick(0.016f, hkvVec3());
}
