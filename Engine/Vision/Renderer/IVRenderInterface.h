// Immediate drawing of simple shapes through a render context (debug geometry).
// Headless, every call adds one entry to the frame record:
// - "box": text the colour ("AARRGGBB"); values the first and the last of the eight
//   corners (x, y, z each), the packed render state and the flags;
// - "sphere": text the colour; values the centre, the radius, the packed render
//   state, the flags and the two tessellation counts.
#pragma once

#include "Base/hkvMath.h"
#include "Vision/Renderer/VSimpleRenderState_t.h"

class VISION_APIFUNC IVRenderInterface {
 public:
  virtual ~IVRenderInterface() = default;
  // Eight corners: the corner of the smaller coordinates first, z changing fastest,
  // then y, then x (the corners may be turned and moved).
  virtual void RenderBox(const hkvVec3* pCorners, VColorRef color, const VSimpleRenderState_t& state, unsigned int flags);
  virtual void RenderSphere(const hkvVec3& centre, float radius, VColorRef color, const VSimpleRenderState_t& state, unsigned int flags,
                            int tessU, int tessV);
};
