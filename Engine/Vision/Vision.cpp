#include "Vision/Vision.h"

#include "Base/VNoThrow.h"

VisCallback_cl IVScriptManager::OnRegisterScriptFunctions(0, "IVScriptManager::OnRegisterScriptFunctions");
VisCallback_cl IVScriptManager::OnScriptProxyCreation(0, "IVScriptManager::OnScriptProxyCreation");

namespace Vision {
VisCallbackManager_cl Callbacks;
VisError_cl Error;
namespace {
// Where a destructor's or a C callback's exception and a listener's contained one are
// reported (Base/VNoThrow.h): the error object. Declared after it, so taken back before it goes.
struct NoThrowSinks {
  NoThrowSinks() {
    VNoThrow::SetSinks([](const char* text) { Error.Warning("%s", text); }, [](const char* text) { Error.RecordContainedThrow(text); });
  }
  ~NoThrowSinks() { VNoThrow::SetSinks(nullptr, nullptr); }
} s_NoThrowSinks;
}  // namespace
VisEditorManager_cl Editor;
// Declared after the callbacks and the error object and so destroyed before them.
VisGame_cl Game;
VisMessage_cl Message;
VisCollisionToolkit_cl CollisionToolkit;
VisFrameDriver_cl FrameDriver;
VisPluginManager_cl Plugins;

namespace {
IVTimer s_timer;
IVScriptManager* s_scriptManager = nullptr;
}  // namespace

IVTimer* GetTimer() { return &s_timer; }
IVScriptManager* GetScriptManager() { return s_scriptManager; }
void SetScriptManager(IVScriptManager* manager) { s_scriptManager = manager; }
}  // namespace Vision

void VisEditorManager_cl::SetMode(int mode) {
  if (mode == m_iMode) return;
  int old = m_iMode;
  m_iMode = mode;
  VisEditorModeChangedDataObject_cl data(&Vision::Callbacks.OnEditorModeChanged, old, mode);
  Vision::Callbacks.OnEditorModeChanged.TriggerCallbacks(&data);
}
