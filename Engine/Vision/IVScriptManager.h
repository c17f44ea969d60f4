// The engine's script manager: owns the main Lua state and tells modules when
// to register their script functions and when a script proxy is created.
#pragma once

#include "Base/VCallback.h"

struct lua_State;
class VTypedObject;
class VScriptInstance;

// Data of IVScriptManager::OnScriptProxyCreation.
class VISION_APIFUNC VScriptCreateStackProxyObject : public IVisCallbackDataObject_cl {
 public:
  VScriptCreateStackProxyObject(VCallback* sender, VTypedObject* object, lua_State* L)
      : IVisCallbackDataObject_cl(sender), m_pInstance(object), m_pLuaState(L) {}
  VTypedObject* m_pInstance;  // the object the proxy stands for
  lua_State* m_pLuaState;     // the state the proxy lives in
  bool m_bProcessed = false;  // set by the handler that supplied the proxy's handle
};

class VISION_APIFUNC IVScriptManager {
 public:
  virtual ~IVScriptManager() = default;
  // The main Lua state; null before scripting starts.
  virtual lua_State* GetMasterState() = 0;
  // The scene's script instance; null when the scene has none.
  virtual VScriptInstance* GetSceneScript() const { return nullptr; }

  static VisCallback_cl OnRegisterScriptFunctions;
  static VisCallback_cl OnScriptProxyCreation;
};
