// The engine's wall-mark manager: the projected wall marks of the scene. It holds
// each mark (one reference) from its creation until its life and fade-out are over
// (late scene update, in the frame driver's time), until it is removed by hand or
// until the world de-initialises; then it lets the mark go.
#pragma once

#include <vector>

#include "Base/VCallback.h"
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
  // Lets one mark go now; false when it is not the manager's.
  bool RemoveProjectedWallmark(VProjectedWallmark* pWallmark);
  void RemoveAll();

  // Ages every mark by dt and removes the expired ones.
  void Tick(float dt);
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  VWallmarkManager();
  ~VWallmarkManager() override;

 private:
  VProjectedWallmark* Add(VProjectedWallmark* pWallmark);
  std::vector<VProjectedWallmarkPtr> m_Wallmarks;
};
