#include "EventObjects/VEventPoint.h"

#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VEventPoint, VEventObject, &g_DawnReaverGameModule)

START_VAR_TABLE(VEventPoint, VEventObject, "", 1, "")
END_VAR_TABLE

VEventPoint::VEventPoint(int ePointType, const char* szUnused)
    : VEventObject(eEventObjectType_Point, szUnused), m_ePointType(ePointType) {}

VEventPoint::~VEventPoint() = default;
