// The script component: attaches a Lua script file to an object.
#pragma once

#include "Vision/IVObjectComponent.h"

class VISION_APIFUNC VScriptComponent : public IVObjectComponent {
 public:
  VScriptComponent() = default;
  void SetScriptFile(const char* szFileName) { m_sScriptFile = szFileName; }
  const char* GetScriptFile() const { return m_sScriptFile.AsChar(); }

  V_DECLARE_DYNCREATE(VScriptComponent)

 private:
  VString m_sScriptFile;
};
