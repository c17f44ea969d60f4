// A particle wall mark: a flat textured quad laid on a surface of the collision
// world (a bullet hole), aligned with the surface by VWallmarkManager::TryAlignWallmark.
// It shares the projected mark's texture, blending, colour, rotation, life and
// fade-out; its placement is a point on the surface and the surface normal.
#pragma once

#include "EnginePlugin/VProjectedWallmark.h"

class VISION_APIFUNC VParticleWallmark : public VProjectedWallmark {
 public:
  VParticleWallmark(const hkvVec3& vPos, const hkvVec3& vNormal, float fSize, VTextureObject* pTexture, int iTransparency,
                    const VColorRef& iColor, float fRotation, float fLifeTime, float fFadeOutTime)
      : VProjectedWallmark(vPos, vPos + vNormal, fSize, 0.0f, pTexture, iTransparency, iColor, fRotation, fLifeTime, fFadeOutTime),
        m_vNormal(vNormal) {}
  const hkvVec3& GetNormal() const { return m_vNormal; }
  float GetSize() const { return GetRadius(); }

 private:
  hkvVec3 m_vNormal;
};

typedef VSmartPtr<VParticleWallmark> VParticleWallmarkPtr;
