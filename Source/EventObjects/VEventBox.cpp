#include "EventObjects/VEventBox.h"

#include <cmath>

#include "EventObjects/VEventBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VEventBox, VEventObject, &g_DawnReaverGameModule)

START_VAR_TABLE(VEventBox, VEventObject, "", 1, "")
END_VAR_TABLE

VEventBox::VEventBox(int eBoxType, const char* szUnused) : VEventObject(eEventObjectType_Box, szUnused), m_eBoxType(eBoxType) {}

VEventBox::~VEventBox() = default;

void VEventBox::InitPlane() {
  const hkvVec3& pos = GetPosition();
  const double yaw = GetOrientation().x * 0.01745329238474369;
  const hkvVec3 X((float)cos(yaw), (float)sin(yaw), 0.0f);
  const hkvVec3 Y((float)-sin(yaw), (float)cos(yaw), 0.0f);
  const hkvVec3 Z(0.0f, 0.0f, 1.0f);
  const float hx = m_vSize.x * 0.5f, hy = m_vSize.y * 0.5f, h = m_vSize.z;
  const hkvVec3 normals[6] = {-X, X, -Y, Y, Z, -Z};
  const hkvVec3 points[6] = {pos - X * hx, pos + X * hx, pos - Y * hy, pos + Y * hy, pos + Z * h, pos};
  for (int i = 0; i < 6; ++i) {
    m_vPlaneNormal[i] = normals[i];
    m_fPlaneDist[i] = -normals[i].dot(points[i]);
  }
}

hkvVec4 VEventBox::GetPlane(int iIndex) const {
  if (iIndex < 0 || iIndex >= 6) return hkvVec4(0, 0, 0, 0);
  const hkvVec3& n = m_vPlaneNormal[iIndex];
  return hkvVec4(n.x, n.y, n.z, m_fPlaneDist[iIndex]);
}

bool VEventBox::PlaceForLevel(int iLevel) {
  const bool placed = VEventObject::PlaceForLevel(iLevel);
  InitPlane();
  return placed;
}

int VEventBox::IsInsidePlanes(const hkvVec3& p, int iCount) const {
  for (int i = 0; i < iCount; ++i)
    if (m_vPlaneNormal[i].dot(p) + m_fPlaneDist[i] >= 0.0f) return 0;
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

void VEventBox::SetEventBoxInfo(VEventBoxInfo* pInfo, int eBoxType) {
  if (!pInfo) return;
  FillBaseInfo(*pInfo);
  pInfo->m_eBoxType = eBoxType;
}
