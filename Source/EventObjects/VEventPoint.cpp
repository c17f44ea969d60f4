/*
 * Holds the type number of a point object and creates its record, but only when the object's
 * runtime class is the one named for that type.
 */
#include "EventObjects/VEventPoint.h"

#include <cstring>

#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VEventPoint, VEventObject)
END_VAR_TABLE

VEventPoint::VEventPoint(int ePointType, const char* szUnused)
    : VEventObject(eEventObjectType_Point, szUnused), m_ePointType(ePointType) {}

VEventPoint::~VEventPoint() = default;

VEventObjectInfo* VEventPoint::CreateRecord() const {
  const char* cls = GetEventPointClassName(m_ePointType);
  if (!cls || strcmp(cls, GetTypeId()->GetName()) != 0) return nullptr;
  return CreateEventObjectInfo("EventPoint", m_ePointType);
}
