// The engine's script manager: owns the main Lua state and tells modules when
// to register their script functions and when a script proxy is created.
#pragma once

#include "Base/VCallback.h"
#include "Vision/VScriptObjectHold.h"

struct lua_State;
class VTypedObject;
class VScriptInstance;

// Data of IVScriptManager::OnScriptProxyCreation.
//
// The handlers are calls out: one of them (a host's, or a script it runs) may take the
// object away before the next handler or the engine's own push comes. So the data object
// holds the object for as long as it lives, the whole callback and the engine's push after
// it (Vision/VScriptObjectHold.h): m_pInstance stays readable by every handler, and
// IsInstanceAvailable tells whether the object is still there to be handed to a script.
class VISION_APIFUNC VScriptCreateStackProxyObject : public IVisCallbackDataObject_cl {
 public:
  VScriptCreateStackProxyObject(VCallback* sender, VTypedObject* object, lua_State* L);
  VTypedObject* m_pInstance;  // the object the proxy stands for
  lua_State* m_pLuaState;     // the state the proxy lives in
  bool m_bProcessed = false;  // set by the handler that supplied the proxy's handle

  // Whether the object may still be handed to a script: false once it is gone, and for a
  // component that had an owner when the proxy's creation began, once it is no longer on
  // that owner (VScriptObjectHold::IsAvailable). A handler that makes a proxy asks this
  // before it reads the object, and again after its own Lua calls (an allocation may run
  // a script's finalizer that takes the object away).
  bool IsInstanceAvailable() const { return m_Hold.IsAvailable(); }

 private:
  VScriptObjectHold m_Hold;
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
