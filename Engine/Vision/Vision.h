// The engine singletons.
#pragma once

#include "Base/VModule.h"
#include "Vision/IVScriptManager.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/VisApiEditor.h"
#include "Vision/VisCollisionToolkit_cl.h"
#include "Vision/VisApiError.h"
#include "Vision/VisApiTimer.h"
#include "Vision/VisFrameDriver_cl.h"
#include "Vision/VisGame_cl.h"
#include "Vision/VisMessage_cl.h"
#include "Vision/VisPluginManager_cl.h"

namespace Vision {
// The singletons are constructed in the order of their definitions in Vision.cpp, not of these
// declarations. Callbacks and Error come first there, so they outlive Game and the others at exit.
VISION_APIFUNC extern VisCallbackManager_cl Callbacks;
VISION_APIFUNC extern VisError_cl Error;
VISION_APIFUNC extern VisEditorManager_cl Editor;
// An engine object can be destroyed after Game is gone, so its destructor asks
// VisGame_cl::IsAlive() before it removes its posted messages.
VISION_APIFUNC extern VisGame_cl Game;
VISION_APIFUNC extern VisMessage_cl Message;
VISION_APIFUNC extern VisCollisionToolkit_cl CollisionToolkit;
VISION_APIFUNC extern VisFrameDriver_cl FrameDriver;
VISION_APIFUNC extern VisPluginManager_cl Plugins;

// Engine start and stop (OnEngineInit / OnEngineDeInit) and the frame driver.
VISION_APIFUNC inline bool Init() { return FrameDriver.Init(); }
VISION_APIFUNC inline bool DeInit() { return FrameDriver.DeInit(); }
VISION_APIFUNC inline bool IsInitialized() { return FrameDriver.IsInitialized(); }
// Runs one frame of dt seconds.
VISION_APIFUNC inline bool RunFrame(float dt) { return FrameDriver.RunFrame(dt); }
VISION_APIFUNC inline bool LoadScene(const char* szFileName) { return FrameDriver.LoadScene(szFileName); }
VISION_APIFUNC inline void UnloadScene() { FrameDriver.UnloadScene(); }

// Points to a static object in Vision.cpp: it is not null, and the caller must not delete it.
VISION_APIFUNC IVTimer* GetTimer();
// The script manager; null until one is installed (SetScriptManager).
VISION_APIFUNC IVScriptManager* GetScriptManager();
// Only stores the pointer: the previous manager is not deleted, and null uninstalls it.
VISION_APIFUNC void SetScriptManager(IVScriptManager* manager);

// The leading :: is needed: without it the name would find this function itself and recurse
// without end.
VISION_APIFUNC inline VModule& GetEngineModule() { return ::GetEngineModule(); }
VISION_APIFUNC inline bool RegisterModule(VModule* module) { return VModuleManager::RegisterModule(module); }
VISION_APIFUNC inline bool UnregisterModule(VModule* module) { return VModuleManager::UnregisterModule(module); }
}  // namespace Vision
