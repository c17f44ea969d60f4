// Projected decals: the host stamps a decal (a scorch mark, a footprint, a blood
// splash) onto the ground at a point. The decal is a projected wall mark of the
// engine's wall-mark manager, which owns it and removes it after its life and
// fade-out; the library keeps nothing of it.
#pragma once

#include "Base/VBase.h"
#include "Base/hkvMath.h"

class VProjectedWallmark;

class V_EXPORT VDecalObject {
 public:
  // Stamps the texture (or the animated texture a ".texanim" description lists) at
  // the position, turned by rand() / 32767 x rotationRange degrees, with a radius of
  // size + rand() / 32767 x 15, projected from 5 units above; it lives lifeTime
  // seconds (0: until the world goes) and then fades out over 0.5 seconds. The
  // run-time's rand() is drawn twice, rotation first. Null (and no rand() drawn)
  // when the file does not exist.
  static VProjectedWallmark* PrintDecal(const char* szTextureFile, const hkvVec3& vPosition, float fRotationRange, float fSize,
                                        float fLifeTime);
};
