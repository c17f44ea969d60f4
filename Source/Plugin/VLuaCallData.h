// Contact data of a scene-directing check box: also carries the box's script text.
#pragma once

#include "Plugin/VEventObjectCallData.h"

class V_EXPORT VLuaCallData : public VEventObjectCallData {
 public:
  VLuaCallData(VCallback* pSender, const VEventObject* pObject, int iEnter) : VEventObjectCallData(pSender, pObject, iEnter) {}
  // The box's script text (m_szLua); empty when it has none or the object is not such a box.
  const char* GetLua() const;
};
