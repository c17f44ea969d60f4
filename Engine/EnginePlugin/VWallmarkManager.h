// The engine's wall-mark manager: the projected wall marks of the scene. It holds
// each mark (one reference) from its creation until its life and fade-out are over
// (late scene update, in the frame driver's time), until it is removed by hand or
// until the world de-initialises; then it lets the mark go. It is on the engine's
// callbacks while the engine runs: from the engine's start (or from its making, when
// the engine runs already) to the engine's stop.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "EnginePlugin/VParticleWallmark.h"
#include "EnginePlugin/VProjectedWallmark.h"

class VISION_APIFUNC VWallmarkManager : public IVisCallbackHandler_cl {
 public:
  static VWallmarkManager& GlobalManager();

  int GetProjectedWallmarkCount() const { return (int)m_Wallmarks.size(); }
  VProjectedWallmark* GetProjectedWallmark(int i) const {
    return i >= 0 && i < GetProjectedWallmarkCount() ? m_Wallmarks[(size_t)i].GetPtr() : nullptr;
  }
  // A mark that never expires, without placement or texture.
  VProjectedWallmark* CreateProjectedWallmark();
  // A mark at vPos, projected from vOrigin, of the radius and depth, with the texture
  // (null: none), blending, colour and rotation (degrees), living fLifeTime seconds
  // (0: until the world goes) and then fading out over fFadeOutTime seconds.
  // Numbers that are not finite are refused: null.
  VProjectedWallmark* CreateProjectedWallmark(const hkvVec3& vPos, const hkvVec3& vOrigin, float fRadius, float fDepth,
                                              VTextureObject* pTexture, int iTransparency, const VColorRef& iColor,
                                              float fRotation, float fLifeTime, float fFadeOutTime);
  // Looks for a surface of the collision world under vCenter: a ray from vCenter
  // against vNormal, as long as the mark's size (at least 1). On a hit whose surface
  // normal lies within fTolerance of vNormal (1 - dot at most fTolerance) the mark
  // can lie there: vOutPos is the hit point, vOutNormal the surface normal, and the
  // rotation is kept (true). Otherwise false, outputs unchanged.
  bool TryAlignWallmark(const hkvVec3& vCenter, const hkvVec3& vNormal, float fSize, float fRotation, hkvVec3& vOutPos,
                        hkvVec3& vOutNormal, float fTolerance) const;
  // A particle wall mark at a surface point (numbers that are not finite: null).
  VParticleWallmark* CreateWallmark(VTextureObject* pTexture, int iTransparency, const hkvVec3& vPos, const hkvVec3& vNormal,
                                    float fSize, float fRotation, const VColorRef& iColor, float fLifeTime, float fFadeOutTime,
                                    bool bLast);
  int GetParticleWallmarkCount() const { return (int)m_ParticleWallmarks.size(); }
  VParticleWallmark* GetParticleWallmark(int i) const {
    return i >= 0 && i < GetParticleWallmarkCount() ? m_ParticleWallmarks[(size_t)i].GetPtr() : nullptr;
  }

  // Lets one mark go now; false when it is not the manager's.
  bool RemoveProjectedWallmark(VProjectedWallmark* pWallmark);
  void RemoveAll();

  // Ages every mark by dt and removes the expired ones.
  void Tick(float dt);
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // The engine's start and stop (the frame driver calls them; neither makes the manager).
  // At the start a manager made earlier goes back on its callbacks; at the stop it lets
  // every mark go and leaves its callbacks, so a restarted engine meets none of it.
  static void OnEngineInit();
  static void OnEngineDeInit();

  VWallmarkManager();
  ~VWallmarkManager() override;

 private:
  VProjectedWallmark* Add(VProjectedWallmark* pWallmark);
  std::vector<VProjectedWallmarkPtr> m_Wallmarks;
  std::vector<VParticleWallmarkPtr> m_ParticleWallmarks;
  bool m_bHooked = false;
  void Hook(bool bOn);
};
