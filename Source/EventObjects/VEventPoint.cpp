#include "EventObjects/VEventPoint.h"

#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VEventPoint, VEventObject)
END_VAR_TABLE

VEventPoint::VEventPoint(int ePointType, const char* szUnused)
    : VEventObject(eEventObjectType_Point, szUnused), m_ePointType(ePointType) {}

VEventPoint::~VEventPoint() = default;
