// An event object with a volume: an upright box, turned about the vertical
// axis, that a character enters. It carries its box type and six bounding
// planes (outward normals; a point is inside when it lies on the inner side of
// all six) and answers the inside and crossing tests for the host.
#pragma once

#include "EventObjects/VEventObject.h"

class VEventBoxInfo;

class VEventBox : public VEventObject {
 public:
  explicit VEventBox(int eBoxType = eEventBoxType_Start, const char* szUnused = nullptr);
  ~VEventBox() override;

  int GetType() const { return m_eBoxType; }

  // Recomputes the six planes from the entity's current position, yaw and size.
  void InitPlane();
  // The plane (normal x, y, z, distance) of an index 0..5; zero outside.
  hkvVec4 GetPlane(int iIndex) const;

  // PlaceForLevel of the event object, then the planes.
  bool PlaceForLevel(int iLevel) override;
  // 1 when the point is on the inner side of all six planes (a point on a face is outside).
  virtual int IsInside(const hkvVec3& vPoint);
  // 1 when the move from vPrev to vCur enters the box: the end point for moves of
  // at most 100 units; otherwise the end point and then samples every 100 units
  // back towards vPrev; moves of 1000 units or more are judged by the end point alone.
  int CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) override;

  // The record of the box type when the object is of that type's class.
  VEventObjectInfo* CreateRecord() const override;

  // Fills the record's common part from the box and stores the given box type.
  void SetEventBoxInfo(VEventBoxInfo* pInfo, int eBoxType);

  V_DECLARE_SERIAL(VEventBox, )
  V_DECLARE_VARTABLE(VEventBox)

 protected:
  // The six-plane test over planes [0, iCount).
  int IsInsidePlanes(const hkvVec3& vPoint, int iCount) const;

  int m_eBoxType;
  hkvVec4 m_Planes[6];
};
