// The script component: attaches a Lua script to an object.
#pragma once

#include "Base/VString.h"
#include "Base/VTypedObject.h"

class VISION_APIFUNC VScriptComponent : public VTypedObject {
 public:
  VString m_sScriptFile;
  V_DECLARE_DYNAMIC(VScriptComponent)
};
