// The engine's fog record: depth fog and height fog settings of the world.
#pragma once

#include "Base/hkvMath.h"

// Holds the world's fog settings as plain values and tells whether two sets of them differ. Each
// member has a default, so a record is usable as soon as it is made. The two comparison operators
// let a holder detect a changed setting, and inequality is defined through equality so that the
// two cannot disagree.
struct VFogParameters {
  int depthMode = 0;
  float fDepthStart = 0.0f;
  float fDepthEnd = 32000.0f;
  VColorRef iDepthColor = VColorRef(140, 120, 100, 255);
  int heightFogMode = 0;
  float fHeightFogDensity = 0.01f;
  VColorRef iHeightFogColor = VColorRef(255, 255, 255, 255);
  VColorRef iHeightFogColorOffset = VColorRef(255, 255, 255, 255);
  float fHeightFogHalfDensityHeight = 1000.0f;
  float fHeightFogOffset = 0.0f;
  float fHeightFogStart = 0.0f;
  float fHeightFogEnd = 10000.0f;
  bool bHeightFogAddScattering = false;
  bool bMaskSky = true;

  // Floats are compared exactly, with no tolerance. A new member must be added to this chain, or a
  // change to it alone would go unnoticed.
  bool operator==(const VFogParameters& o) const {
    return depthMode == o.depthMode && fDepthStart == o.fDepthStart && fDepthEnd == o.fDepthEnd && iDepthColor == o.iDepthColor &&
           heightFogMode == o.heightFogMode && fHeightFogDensity == o.fHeightFogDensity && iHeightFogColor == o.iHeightFogColor &&
           iHeightFogColorOffset == o.iHeightFogColorOffset && fHeightFogHalfDensityHeight == o.fHeightFogHalfDensityHeight &&
           fHeightFogOffset == o.fHeightFogOffset && fHeightFogStart == o.fHeightFogStart && fHeightFogEnd == o.fHeightFogEnd &&
           bHeightFogAddScattering == o.bHeightFogAddScattering && bMaskSky == o.bMaskSky;
  }
  bool operator!=(const VFogParameters& o) const { return !(*this == o); }
};
