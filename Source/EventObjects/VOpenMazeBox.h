// An open-maze box: the host shows the maze user interface m_iGUI near it.
#pragma once

#include "EventObjects/VEventBox.h"

class VOpenMazeBox : public VEventBox {
 public:
  explicit VOpenMazeBox(const char* szUnused = nullptr);
  ~VOpenMazeBox() override;

  // The common part, then every field of the record (VOpenMazeBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetGUI() const { return m_iGUI; }
  void SetGUI(int v) { m_iGUI = v; }
  float GetCloseWidth() const { return m_fCloseWidth; }
  void SetCloseWidth(float v) { m_fCloseWidth = v; }
  float GetCloseLength() const { return m_fCloseLength; }
  void SetCloseLength(float v) { m_fCloseLength = v; }

  // Placement, then the inner box (the box's extents) and the outer box (widened
  // by the close width along x and the close length along y), both axis-aligned
  // and centred on the stored z.
  bool PlaceForLevel(int iLevel) override;
  // 2 inside the inner box, 3 inside the outer box only, else 0 (bounds included); the
  // previous point is ignored. A box that was never placed answers 0.
  int CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) override;

  V_DECLARE_SERIAL(VOpenMazeBox, )
  V_DECLARE_VARTABLE(VOpenMazeBox)

  int m_iGUI = 0;
  float m_fCloseWidth = 100.0f;
  float m_fCloseLength = 100.0f;
  hkvVec3 m_vInnerMin;
  hkvVec3 m_vInnerMax;
  hkvVec3 m_vOuterMin;
  hkvVec3 m_vOuterMax;

 private:
  bool m_bPlaced = false;  // the inner and outer boxes are set
};
