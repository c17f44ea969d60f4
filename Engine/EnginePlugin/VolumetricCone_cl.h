// A volumetric light cone of the rendering plug-in: an object of the scene with
// a visible bitmask, drawn by the renderer (recorded).
#pragma once

#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VolumetricCone_cl : public VisObject3D_cl {
 public:
  VolumetricCone_cl() = default;
  V_DECLARE_DYNCREATE(VolumetricCone_cl)
};
