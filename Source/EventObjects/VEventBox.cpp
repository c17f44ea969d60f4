#include "EventObjects/VEventBox.h"

#include <cmath>
#include <cstring>

#include "EventObjects/VEventBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VEventBox, VEventObject)
END_VAR_TABLE

VEventBox::VEventBox(int eBoxType, const char* szUnused) : VEventObject(eEventObjectType_Box, szUnused), m_eBoxType(eBoxType) {}

VEventBox::~VEventBox() = default;

void VEventBox::InitPlane() { ComputeEventBoxPlanes(GetPosition(), GetOrientation().x, m_vSize, m_Planes); }

hkvVec4 VEventBox::GetPlane(int iIndex) const { return (iIndex >= 0 && iIndex < 6) ? m_Planes[iIndex] : hkvVec4(0, 0, 0, 0); }

bool VEventBox::PlaceForLevel(int iLevel) {
  const bool placed = VEventObject::PlaceForLevel(iLevel);
  InitPlane();
  return placed;
}

int VEventBox::IsInsidePlanes(const hkvVec3& p, int iCount) const {
  // Inside only on the inner side of every plane: a point that is not finite, or a box
  // whose planes are zero (never placed) or not finite, is inside nothing.
  for (int i = 0; i < iCount; ++i) {
    const hkvVec4& plane = m_Planes[i];
    if (!(plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f)) return 0;
  }
  return 1;
}

int VEventBox::IsInside(const hkvVec3& vPoint) { return IsInsidePlanes(vPoint, 6); }

int VEventBox::CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) {
  const hkvVec3 v = vCur - vPrev;
  const float lengthSquared = v.dot(v);
  // A move of at most 100 units: the end point decides.
  if (!(lengthSquared > 10000.0f)) return IsInsidePlanes(vCur, 6);
  if (IsInsidePlanes(vCur, 6)) return 1;
  const float length = sqrtf(lengthSquared);
  // Long moves (teleports, respawns) are judged by their end point alone.
  if (!(length < 1000.0f)) return 0;
  const hkvVec3 dir = length > 1e-6f ? v * (1.0f / length) : hkvVec3(0, 0, 0);
  for (float k = 100.0f; k < length; k += 100.0f)
    if (IsInsidePlanes(vCur - dir * k, 6)) return 1;
  return 0;
}

VEventObjectInfo* VEventBox::CreateRecord() const {
  const char* cls = GetEventBoxClassName(m_eBoxType);
  if (!cls || strcmp(cls, GetTypeId()->GetName()) != 0) return nullptr;
  return CreateEventObjectInfo("EventBox", m_eBoxType);
}

void VEventBox::SetEventBoxInfo(VEventBoxInfo* pInfo, int eBoxType) {
  if (!pInfo) return;
  FillBaseInfo(*pInfo);
  pInfo->m_eBoxType = eBoxType;
}
