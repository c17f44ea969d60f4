// An axis-aligned rectangle of the screen or of text: its two corners.
#pragma once

#include "Base/hkvMath.h"

struct VRectanglef {
  hkvVec2 m_vMin;
  hkvVec2 m_vMax;
  VRectanglef() = default;
  VRectanglef(float left, float top, float right, float bottom) : m_vMin(left, top), m_vMax(right, bottom) {}
  float GetSizeX() const { return m_vMax.x - m_vMin.x; }
  float GetSizeY() const { return m_vMax.y - m_vMin.y; }
};
