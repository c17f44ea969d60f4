// The engine plug-in interface: a plug-in library exports GetEnginePlugin,
// which returns its one plug-in object.
#pragma once

#include "Base/VBase.h"

class VISION_APIFUNC IVisPlugin_cl {
 public:
  virtual ~IVisPlugin_cl() = default;
  virtual void OnInitEnginePlugin() = 0;
  virtual void OnDeInitEnginePlugin() = 0;
  virtual const char* GetPluginName() = 0;
  virtual int IsEnginePlugin() { return 1; }
};

typedef IVisPlugin_cl* (*GetEnginePluginFunc)();
