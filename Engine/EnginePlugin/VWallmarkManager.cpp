#include "EnginePlugin/VWallmarkManager.h"

VWallmarkManager& VWallmarkManager::GlobalManager() {
  static VWallmarkManager s;
  return s;
}
