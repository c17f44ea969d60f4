// Video configuration of the headless renderer: screen size, v-sync, multisample
// mode, gamma per adapter and the adapter's display modes.
#pragma once

#include <utility>
#include <vector>

#include "Base/VBase.h"

enum VVIDEO_Multisample : int {
  VVIDEO_MULTISAMPLE_OFF = 0,
  VVIDEO_MULTISAMPLE_2TIMES = 1,
  VVIDEO_MULTISAMPLE_4TIMES = 2,
  VVIDEO_MULTISAMPLE_8TIMES = 3,
  VVIDEO_MULTISAMPLE_16TIMES = 4,
};

struct VVideoMode {
  int m_iXRes = 0, m_iYRes = 0;
  int m_iColorDepth = 32;
  int m_iRefreshRate = 60;
};

struct VVideoConfig {
  int m_iXRes = 1024, m_iYRes = 768;
  bool m_bWaitVRetrace = false;
  VVIDEO_Multisample m_eMultiSample = VVIDEO_MULTISAMPLE_OFF;
  int m_iAdapter = 0;
};

class VISION_APIFUNC VVideo {
 public:
  static VVideo& GetInstance();

  VVideoConfig* GetCurrentConfig() { return &m_Config; }
  bool IsInitialized() const { return m_bInitialized; }
  // Starts the video (Vision::Callbacks.OnVideoInitialized); a later size change raises OnVideoSizeChanged.
  void Initialize(int width, int height);
  void ChangeScreenResolution(int width, int height);

  // Gamma ramp of an adapter, one factor per channel.
  void SetGamma(int adapter, float r, float g, float b);
  void GetGamma(int adapter, float& r, float& g, float& b) const;

  // Display modes of the adapter (the stand-in list set by the host or tests).
  void SetAdapterModes(int adapter, const std::vector<VVideoMode>& modes) { m_Modes = modes; }
  bool GetAdapterMode(int adapter, VVideoMode& mode) const;  // the current mode
  int GetAdapterModeCount(int adapter, const VVideoMode& currentMode) const { return (int)m_Modes.size(); }
  bool EnumAdapterModes(int adapter, const VVideoMode& currentMode, VVideoMode* modes) const;
  void Reset();

  // Whether the video device can use a texture format for a usage (usage
  // VVIDEO_TEXTUREUSAGE_RENDERTARGET: as a render target). Every format is supported
  // unless a test or a host said otherwise (SetTextureFormatSupported).
  enum { VVIDEO_TEXTUREUSAGE_RENDERTARGET = 1 };
  bool IsTextureFormatSupported(int format, int usage) const;
  void SetTextureFormatSupported(int format, int usage, bool supported);
  // The largest width and height of a texture the video device makes, in pixels:
  // DEFAULT_MAX_TEXTURE_SIZE unless a test or a host set another (a size below 1 is refused).
  static constexpr int DEFAULT_MAX_TEXTURE_SIZE = 4096;
  int GetMaxTextureSize() const { return m_iMaxTextureSize; }
  void SetMaxTextureSize(int size) {
    if (size >= 1) m_iMaxTextureSize = size;
  }

 private:
  std::vector<std::pair<int, int>> m_UnsupportedFormats;  // (format, usage)
  int m_iMaxTextureSize = DEFAULT_MAX_TEXTURE_SIZE;
  VVideoConfig m_Config;
  bool m_bInitialized = false;
  float m_fGamma[3] = {1.0f, 1.0f, 1.0f};
  std::vector<VVideoMode> m_Modes;
};
