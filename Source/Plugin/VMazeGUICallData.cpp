/*
 * Reads the user-interface number off the contacted box once its run-time type is confirmed.
 */
#include "Plugin/VMazeGUICallData.h"

#include "EventObjects/VOpenMazeBox.h"

int VMazeGUICallData::GetGUI() const {
  if (!m_pEventObject || !m_pEventObject->IsOfType(V_RUNTIME_CLASS(VOpenMazeBox))) return 0;
  return static_cast<const VOpenMazeBox*>(m_pEventObject)->GetGUI();
}
