/*
 * Keeps the video settings in one shared object and announces size changes through the engine's
 * callbacks. Initialize and ChangeScreenResolution store the new size before triggering, so a
 * handler that reads the configuration sees the new values. Neither compares with the old size, so
 * a repeated size is announced again.
 */
#include "Vision/Renderer/VVideo.h"

#include "Vision/Vision.h"

VVideo& VVideo::GetInstance() {
  static VVideo s;
  return s;
}

void VVideo::Initialize(int width, int height) {
  m_Config.m_iXRes = width;
  m_Config.m_iYRes = height;
  m_bInitialized = true;
  VisVideoChangedDataObject_cl data(&Vision::Callbacks.OnVideoInitialized, width, height);
  Vision::Callbacks.OnVideoInitialized.TriggerCallbacks(&data);
}

void VVideo::ChangeScreenResolution(int width, int height) {
  m_Config.m_iXRes = width;
  m_Config.m_iYRes = height;
  VisVideoChangedDataObject_cl data(&Vision::Callbacks.OnVideoSizeChanged, width, height);
  Vision::Callbacks.OnVideoSizeChanged.TriggerCallbacks(&data);
}

void VVideo::SetGamma(int adapter, float r, float g, float b) {
  if (adapter != m_Config.m_iAdapter) return;
  m_fGamma[0] = r;
  m_fGamma[1] = g;
  m_fGamma[2] = b;
}

void VVideo::GetGamma(int adapter, float& r, float& g, float& b) const {
  r = m_fGamma[0];
  g = m_fGamma[1];
  b = m_fGamma[2];
}

bool VVideo::GetAdapterMode(int adapter, VVideoMode& mode) const {
  mode.m_iXRes = m_Config.m_iXRes;
  mode.m_iYRes = m_Config.m_iYRes;
  mode.m_iColorDepth = 32;
  mode.m_iRefreshRate = 60;
  return true;
}

// The caller's array must have room for GetAdapterModeCount entries, since the whole stored list
// is copied.
bool VVideo::EnumAdapterModes(int adapter, const VVideoMode& currentMode, VVideoMode* modes) const {
  if (!modes) return false;
  for (size_t i = 0; i < m_Modes.size(); ++i) modes[i] = m_Modes[i];
  return true;
}

// Assigning a fresh object restores the defaults, clears the initialized state and empties both
// lists without triggering a callback. Pointers from GetCurrentConfig stay valid.
void VVideo::Reset() { *this = VVideo(); }

bool VVideo::IsTextureFormatSupported(int format, int usage) const {
  for (const auto& f : m_UnsupportedFormats)
    if (f.first == format && f.second == usage) return false;
  return true;
}

void VVideo::SetTextureFormatSupported(int format, int usage, bool supported) {
  // Removing the pair first keeps it from being listed twice; for a supported format the removal
  // is all that is needed.
  std::erase(m_UnsupportedFormats, std::make_pair(format, usage));
  if (!supported) m_UnsupportedFormats.emplace_back(format, usage);
}
