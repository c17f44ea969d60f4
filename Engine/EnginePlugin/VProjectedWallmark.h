// A projected wall mark: a texture projected onto the scene's geometry from a
// point above the place it marks (a scorch mark, a footprint). It carries its
// placement, texture, blending, colour and rotation, and a life: a wall mark with a
// positive life time lives that long, then fades out over its fade-out time and is
// removed by the wall-mark manager; one with a life time of 0 stays until the
// world goes (or the manager lets it go by hand).
#pragma once

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VTextureObject.h"

class VISION_APIFUNC VProjectedWallmark : public VRefCounter {
 public:
  VProjectedWallmark() = default;
  VProjectedWallmark(const hkvVec3& vPos, const hkvVec3& vOrigin, float fRadius, float fDepth, VTextureObject* pTexture,
                     int iTransparency, const VColorRef& iColor, float fRotation, float fLifeTime, float fFadeOutTime);

  const hkvVec3& GetPosition() const { return m_vPosition; }
  // The point the texture is projected from.
  const hkvVec3& GetOrigin() const { return m_vOrigin; }
  float GetRadius() const { return m_fRadius; }
  float GetDepth() const { return m_fDepth; }
  VTextureObject* GetTexture() const { return m_spTexture; }
  // Blending (VIS_TransparencyType: 2 is alpha blending).
  int GetTransparency() const { return m_iTransparency; }
  const VColorRef& GetColor() const { return m_iColor; }
  // Rotation of the texture about the projection axis, degrees.
  float GetRotation() const { return m_fRotation; }

  float GetLifeTime() const { return m_fLifeTime; }
  float GetFadeOutTime() const { return m_fFadeOutTime; }
  // Seconds lived so far.
  float GetAge() const { return m_fAge; }
  // 1 while the mark lives, falling to 0 over its fade-out.
  float GetFadeAlpha() const;
  // True once its life and fade-out are over (the manager then removes it).
  bool IsExpired() const;
  void Tick(float dt);
  // True once the manager has let the mark go.
  bool IsRemoved() const { return m_bRemoved; }

  void SetFarClipDistance(float f) { m_fFarClipDistance = f; }
  float GetFarClipDistance() const { return m_fFarClipDistance; }
  int m_iFarClipClass = 0;

 private:
  friend class VWallmarkManager;
  hkvVec3 m_vPosition, m_vOrigin;
  float m_fRadius = 0.0f, m_fDepth = 0.0f;
  VTextureObjectPtr m_spTexture;
  int m_iTransparency = 0;
  VColorRef m_iColor{255, 255, 255, 255};
  float m_fRotation = 0.0f;
  float m_fLifeTime = 0.0f, m_fFadeOutTime = 0.0f, m_fAge = 0.0f;
  float m_fFarClipDistance = 0.0f;
  bool m_bRemoved = false;
};

typedef VSmartPtr<VProjectedWallmark> VProjectedWallmarkPtr;
