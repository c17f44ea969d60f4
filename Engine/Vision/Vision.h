// The engine singletons.
#pragma once

#include "Base/VModule.h"
#include "Vision/IVScriptManager.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/VisApiEditor.h"
#include "Vision/VisApiError.h"
#include "Vision/VisApiTimer.h"

namespace Vision {
VISION_APIFUNC extern VisCallbackManager_cl Callbacks;
VISION_APIFUNC extern VisError_cl Error;
VISION_APIFUNC extern VisEditorManager_cl Editor;

VISION_APIFUNC IVTimer* GetTimer();
// The script manager; null until one is installed (SetScriptManager).
VISION_APIFUNC IVScriptManager* GetScriptManager();
VISION_APIFUNC void SetScriptManager(IVScriptManager* manager);

VISION_APIFUNC inline VModule& GetEngineModule() { return ::GetEngineModule(); }
VISION_APIFUNC inline bool RegisterModule(VModule* module) { return VModuleManager::RegisterModule(module); }
VISION_APIFUNC inline bool UnregisterModule(VModule* module) { return VModuleManager::UnregisterModule(module); }
}  // namespace Vision
