// Immediate drawing of simple shapes through a render context (debug geometry).
// Headless, every call adds one entry to the frame record:
// - "box": text the colour ("AARRGGBB"); values the first and the last of the eight
//   corners (x, y, z each), the packed render state and the flags;
// - "sphere": text the colour; values the centre, the radius, the packed render
//   state, the flags and the two tessellation counts;
// - "cylinder": text the colour; values the position of one end, the axis to the
//   other end (x, y, z each), the radius and the packed render state;
// - "cone": text the colour; values the tip, the axis from the tip to the centre of
//   the base (x, y, z each), the half opening angle in degrees and the packed
//   render state.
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
  // A cylinder from the position along the axis (its length is the axis's length).
  virtual void RenderCylinder(const hkvVec3& position, const hkvVec3& axis, float radius, VColorRef color, const VSimpleRenderState_t& state,
                              unsigned int flags);
  // A cone from its tip along the axis, opening by the half angle (degrees) around it.
  virtual void RenderCone(const hkvVec3& tip, const hkvVec3& axis, float halfAngle, VColorRef color, const VSimpleRenderState_t& state,
                          unsigned int flags);
};
