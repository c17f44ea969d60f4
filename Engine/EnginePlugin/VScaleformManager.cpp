/*
 * Raises the render hook with the caller's data, then records each non-null movie as rendered. The
 * movie list is read only after the callbacks have run, so a handler can still change it.
 */
#include "EnginePlugin/VScaleformManager.h"

#include "Vision/Renderer/VisRenderer_cl.h"

VScaleformManager& VScaleformManager::GlobalManager() {
  static VScaleformManager s;
  return s;
}

void VScaleformManager::RaiseRenderHook(VisScaleformRenderHookDataObject_cl& data) {
  data.m_pSender = &OnRenderHook;
  OnRenderHook.TriggerCallbacks(&data);
  if (!data.m_pMovies) return;
  const float values[2] = {(float)data.m_iFlags, data.m_bScreenCleared ? 1.0f : 0.0f};
  for (const VScaleformMovieInstancePtr& movie : *data.m_pMovies)
    if (movie) VisRenderer_cl::GetInstance().Record("scaleform", movie->GetFileName(), values, 2);
}
