// An event object that marks a single place: the base of the way and escort
// points. Points never report a collision.
#pragma once

#include "EventObjects/VEventObject.h"

class VEventPoint : public VEventObject {
 public:
  explicit VEventPoint(int ePointType = eEventPointType_Way, const char* szUnused = nullptr);
  ~VEventPoint() override;

  int GetType() const { return m_ePointType; }
  // The record of the point type when the object is of that type's class.
  VEventObjectInfo* CreateRecord() const override;

  V_DECLARE_SERIAL(VEventPoint, )
  V_DECLARE_VARTABLE(VEventPoint)

 protected:
  int m_ePointType;
};
