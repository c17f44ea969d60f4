// The camera of a render context: a position and an orientation (X forward, Z up).
#pragma once

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"

class VISION_APIFUNC VisContextCamera_cl : public VRefCounter {
 public:
  void SetPosition(const hkvVec3& p) { m_vPosition = p; }
  const hkvVec3& GetPosition() const { return m_vPosition; }
  void SetRotationMatrix(const hkvMat3& m) { m_Rotation = m; }
  const hkvMat3& GetRotationMatrix() const { return m_Rotation; }
  hkvVec3 GetDirection() const { return m_Rotation.getColumn(0); }
  // A camera-space point in world space (the camera's world matrix: rotation, then position).
  hkvVec3 TransformToWorldSpace(const hkvVec3& local) const { return m_Rotation.transform(local) + m_vPosition; }

 private:
  hkvVec3 m_vPosition;
  hkvMat3 m_Rotation;
};
