// The plug-in's scene manager keeps its scene state (the light direction read at a scene
// load, its state bits) for the library's life. A fixture that loads or unloads scenes
// through it holds one of these as a member: what it found comes back at the end.
#pragma once

#include "Plugin/VQuenvarelSceneManager.h"

class SceneManagerStateScope {
 public:
  SceneManagerStateScope() : m_vLight(Manager()->GetLightDiretion()), m_iState(Manager()->CheckState(0xFFFFFFFFu)) {}
  ~SceneManagerStateScope() {
    Manager()->SetLightDiretion(m_vLight);
    Manager()->DeleteState(0xFFFFFFFFu);
    Manager()->AddState(m_iState);
  }
  SceneManagerStateScope(const SceneManagerStateScope&) = delete;
  SceneManagerStateScope& operator=(const SceneManagerStateScope&) = delete;

 private:
  static VQuenvarelSceneManager* Manager() { return VQuenvarelSceneManager::GetInstance(); }
  hkvVec3 m_vLight;
  unsigned int m_iState;
};
