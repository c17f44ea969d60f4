/*
 * Names the engine's callbacks after their members and fills the list that GetAll returns.
 */
#include "Vision/VisApiCallbacks.h"

VisCallbackManager_cl::VisCallbackManager_cl() {
// The list stores addresses of this object's own members, so they hold only while it lives.
#define QV_CB(name) m_All.emplace_back(#name, &name); name.SetName(#name);
  // Follows the header's declaration order, as GetAll promises; a callback left out here stays
  // unnamed and unlisted.
  QV_CB(OnEngineInit) QV_CB(OnEngineDeInit) QV_CB(OnWorldInit) QV_CB(OnWorldDeInit) QV_CB(OnBeforeSceneLoaded)
  QV_CB(OnAfterSceneLoaded) QV_CB(OnSceneLoadFinished) QV_CB(OnBeforeSceneUnloaded) QV_CB(OnAfterSceneUnloaded)
  QV_CB(OnPerFrameSceneUpdate) QV_CB(OnPerFrameSceneUpdateLate) QV_CB(OnFrameUpdatePreRender) QV_CB(OnRenderPassHook)
  QV_CB(OnEditorModeChanged) QV_CB(OnVideoInitialized) QV_CB(OnVideoSizeChanged) QV_CB(OnVideoDeinitializing)
  QV_CB(OnEditorViewResized) QV_CB(OnSceneSetupRequest) QV_CB(OnEffectsReleaseRequest) QV_CB(OnRendererNodeRemoved)
  QV_CB(OnRendererNodeChanged) QV_CB(OnReassignShaders)
  QV_CB(OnVisibilityPerformed)
#undef QV_CB
}
