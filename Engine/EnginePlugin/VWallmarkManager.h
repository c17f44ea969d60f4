// The engine's wallmark manager: the projected wallmarks of the scene.
#pragma once

#include <vector>

#include "EnginePlugin/VProjectedWallmark.h"

class VISION_APIFUNC VWallmarkManager {
 public:
  static VWallmarkManager& GlobalManager();
  int GetProjectedWallmarkCount() const { return (int)m_Wallmarks.size(); }
  VProjectedWallmark* GetProjectedWallmark(int i) const { return m_Wallmarks[(size_t)i]; }
  VProjectedWallmark* CreateProjectedWallmark() { m_Wallmarks.push_back(new VProjectedWallmark()); return m_Wallmarks.back(); }
  void RemoveAll() { m_Wallmarks.clear(); }

 private:
  std::vector<VProjectedWallmarkPtr> m_Wallmarks;
};
