// The camera of a render context: a position and an orientation (X forward, Z up).
// It may be attached to an object of the world: it then stands where the object
// stands (plus the attachment's offset, turned with the object) and looks where it
// looks, until the object goes or the camera is detached.
#pragma once

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"

class VisObject3D_cl;

class VISION_APIFUNC VisContextCamera_cl : public VRefCounter {
 public:
  VisContextCamera_cl() = default;
  ~VisContextCamera_cl() override;
  void SetPosition(const hkvVec3& p) { m_vPosition = p; }
  const hkvVec3& GetPosition() const {
    Follow();
    return m_vPosition;
  }
  void SetRotationMatrix(const hkvMat3& m) { m_Rotation = m; }
  const hkvMat3& GetRotationMatrix() const {
    Follow();
    return m_Rotation;
  }
  hkvVec3 GetDirection() const { return GetRotationMatrix().getColumn(0); }
  // A camera-space point in world space (the camera's world matrix: rotation, then position).
  hkvVec3 TransformToWorldSpace(const hkvVec3& local) const { return GetRotationMatrix().transform(local) + GetPosition(); }

  // Attaches the camera to an object (held weakly) with an offset in the object's
  // space; null detaches it. The camera keeps the last placement it took.
  void AttachToEntity(VisObject3D_cl* pObject, const hkvVec3& vOffset);
  VisObject3D_cl* GetAttachedEntity() const;

  // Asks the engine to compute what the camera sees again (recorded: counted).
  void ReComputeVisibility() { ++m_iVisibilityRequests; }
  int GetVisibilityRequestCount() const { return m_iVisibilityRequests; }

 private:
  // Takes the attached object's placement.
  void Follow() const;

  mutable hkvVec3 m_vPosition;
  mutable hkvMat3 m_Rotation;
  VWeakRef<VisObject3D_cl> m_Attached;
  hkvVec3 m_vAttachOffset;
  int m_iVisibilityRequests = 0;
};
