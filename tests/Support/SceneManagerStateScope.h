// The plug-in's scene manager keeps its scene state (the light direction read at a scene
// load, its state bits, the event-object printout's switch) for the library's life. A
// fixture that loads or unloads scenes through it holds one of these as a member: what it
// found comes back at the end.
#pragma once

#include "Base/VModule.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/VQuenvarelSceneManager.h"

class SceneManagerStateScope {
 public:
  SceneManagerStateScope()
      : m_vLight(Manager()->GetLightDiretion()), m_iState(Manager()->CheckState(0xFFFFFFFFu)), m_bPrintout(EventObjectListAction::IsPrintoutOn()) {}
  ~SceneManagerStateScope() {
    Manager()->SetLightDiretion(m_vLight);
    Manager()->DeleteState(0xFFFFFFFFu);
    Manager()->AddState(m_iState);
    // The switch turns only by its action (a test's turns it on, a host's exception may come
    // before the test turns it off again).
    if (EventObjectListAction::IsPrintoutOn() != m_bPrintout) VExecuteScriptAction("EventObjectList");
  }
  SceneManagerStateScope(const SceneManagerStateScope&) = delete;
  SceneManagerStateScope& operator=(const SceneManagerStateScope&) = delete;

 private:
  static VQuenvarelSceneManager* Manager() { return VQuenvarelSceneManager::GetInstance(); }
  hkvVec3 m_vLight;
  unsigned int m_iState;
  bool m_bPrintout;
};
