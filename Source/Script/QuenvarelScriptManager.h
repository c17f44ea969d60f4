// Connects the game module to the engine's Lua scripting, and takes the host's
// camera right offset from the hub.
#pragma once

#include "Base/VCallback.h"

class V_EXPORT QuenvarelScriptManager : public IVisCallbackHandler_cl {
 public:
  QuenvarelScriptManager();
  ~QuenvarelScriptManager() override;

  void InitScriptCallback();
  void DeInitScriptCallback();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // The one instance, built when the library loads.
  static QuenvarelScriptManager& GlobalManager();
};
