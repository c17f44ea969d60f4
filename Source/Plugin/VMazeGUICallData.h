// Contact data of an open-maze box: also names the maze user interface to show.
#pragma once

#include "Plugin/VEventObjectCallData.h"

class V_EXPORT VMazeGUICallData : public VEventObjectCallData {
 public:
  VMazeGUICallData(VCallback* pSender, const VEventObject* pObject, int iEnter) : VEventObjectCallData(pSender, pObject, iEnter) {}
  // The open-maze box's user-interface identifier (m_iGUI); 0 when the object is not an open-maze box.
  int GetGUI() const;
};
