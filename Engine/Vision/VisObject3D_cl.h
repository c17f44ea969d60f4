// An engine object with a place in the world: position, orientation (Euler
// angles and rotation matrix), a parent and children, an object key and a
// visibility bitmask.
#pragma once

#include <vector>

#include "Base/VReentrantList.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisModuleSystem.h"
#include "Vision/VisObjectKey_cl.h"
#include "Vision/VisTypedEngineObject_cl.h"

// Orientation angles are in degrees and stored as (x = yaw, y = pitch, z = roll);
// the rotation matrix is Rz(yaw) * Ry(pitch) * Rx(roll), its first column the
// object's direction.
//
// Besides the placement hierarchy (AttachToParent: children move with their
// parent) every object takes part in the module-system hierarchy
// (Vision/VisModuleSystem.h: children are told when their parent goes).
class VISION_APIFUNC VisObject3D_cl : public VisTypedEngineObject_cl,
                                      public VisObjectKey_cl,
                                      public VisModuleSystemChild_cl,
                                      public VisModuleSystemParent_cl {
 public:
  VisObject3D_cl();
  ~VisObject3D_cl() override;

  // World position and orientation. Moving or turning an object carries its children along.
  const hkvVec3& GetPosition() const { return m_vPosition; }
  virtual void SetPosition(const hkvVec3& pos);
  void SetPosition(float x, float y, float z) { SetPosition(hkvVec3(x, y, z)); }
  void IncPosition(const hkvVec3& delta) { SetPosition(m_vPosition + delta); }
  const hkvVec3& GetOrientation() const { return m_vOrientation; }
  virtual void SetOrientation(const hkvVec3& yawPitchRoll);
  void SetOrientation(float yaw, float pitch, float roll) { SetOrientation(hkvVec3(yaw, pitch, roll)); }
  void IncOrientation(const hkvVec3& delta) { SetOrientation(m_vOrientation + delta); }
  const hkvMat3& GetRotationMatrix() const { return m_mRotation; }
  hkvMat3 GetTransposedRotationMatrix() const { return m_mRotation.getTransposed(); }
  virtual void SetRotationMatrix(const hkvMat3& rot);
  // Direction: the rotated X axis. SetDirection turns the object to look along dir
  // (roll 0); a zero vector changes nothing.
  hkvVec3 GetDirection() const { return m_mRotation.getColumn(0); }
  void SetDirection(const hkvVec3& dir);
  hkvVec3 GetObjDir() const { return m_mRotation.getColumn(0); }
  hkvVec3 GetObjDir_Right() const { return -m_mRotation.getColumn(1); }
  hkvVec3 GetObjDir_Up() const { return m_mRotation.getColumn(2); }
  void SetUseEulerAngles(bool use) { m_bUseEulerAngles = use; }
  bool GetUseEulerAngles() const { return m_bUseEulerAngles; }

  // Hierarchy. A child keeps its offset relative to its parent; attaching keeps the
  // world placement. Attaching to oneself or to one's own descendant is refused.
  bool AttachToParent(VisObject3D_cl* pParent);
  void DetachFromParent();
  VisObject3D_cl* GetParent() const { return m_pParent; }
  int GetNumChildren() const { return m_Children.GetCount(); }
  VisObject3D_cl* GetChild(int i) const { return m_Children.Get(i); }
  const hkvVec3& GetLocalPosition() const { return m_vLocalPosition; }
  void SetLocalPosition(const hkvVec3& pos);
  const hkvMat3& GetLocalRotationMatrix() const { return m_mLocalRotation; }
  hkvVec3 GetLocalOrientation() const;
  void SetLocalOrientation(const hkvVec3& yawPitchRoll);
  void ResetLocalTransformation();

  // Visibility bitmask: the render contexts whose filter mask shares a bit with it see the object.
  virtual void SetVisibleBitmask(unsigned int mask) { m_iVisibleBitmask = mask; }
  unsigned int GetVisibleBitmask() const { return m_iVisibleBitmask; }

  // Motion delta: movement the object asked for this frame (user and animation parts).
  void SetMotionDeltaUser(const hkvVec3& d) { m_vMotionDeltaUser = d; }
  void IncMotionDeltaUser(const hkvVec3& d) { m_vMotionDeltaUser += d; }
  const hkvVec3& GetMotionDeltaUser() const { return m_vMotionDeltaUser; }
  void SetMotionDeltaAnim(const hkvVec3& d) { m_vMotionDeltaAnim = d; }
  const hkvVec3& GetMotionDeltaAnim() const { return m_vMotionDeltaAnim; }
  hkvVec3 GetMotionDelta() const { return m_vMotionDeltaUser + m_vMotionDeltaAnim; }
  bool HasMotionDelta() const { return !GetMotionDelta().isZero(); }
  void ResetMotionDelta() { m_vMotionDeltaUser.setZero(); m_vMotionDeltaAnim.setZero(); }
  void IncMotionDeltaAnim(const hkvVec3& d) { m_vMotionDeltaAnim += d; }
  // Rotation delta: a turn (yaw, pitch, roll in degrees) the object asked for this frame;
  // whoever moves the object applies it and resets it.
  void SetRotationDelta(const hkvVec3& d) { m_vRotationDelta = d; }
  void IncRotationDelta(const hkvVec3& d) { m_vRotationDelta += d; }
  const hkvVec3& GetRotationDelta() const { return m_vRotationDelta; }
  void ResetRotationDelta() { m_vRotationDelta.setZero(); }

  V_DECLARE_DYNAMIC(VisObject3D_cl)

 protected:
  // Hook for derived classes after the world placement changed.
  virtual void OnObject3DChanged() {}

 private:
  // The placement changed: the derived class's hook, then the components hear it.
  void PlacementChanged();
  void UpdateWorldFromLocal();
  void UpdateLocalFromWorld();
  // False when a child destroyed this object meanwhile: the caller touches it no more.
  bool UpdateChildren();
  void SetEulerFromMatrix();

  hkvVec3 m_vPosition;
  hkvVec3 m_vOrientation;
  hkvMat3 m_mRotation;
  bool m_bUseEulerAngles = true;
  VisObject3D_cl* m_pParent = nullptr;
  // The children in attaching order. A move walks them re-entrantly: a child hearing of
  // the move may detach or destroy any child or this object, or attach another. They are
  // not copied with the object: a copy keeps the children it has (none when it is new).
  struct ChildList : VReentrantList<VisObject3D_cl> {
    ChildList() = default;
    ChildList(const ChildList&) {}
    ChildList& operator=(const ChildList&) { return *this; }
  };
  ChildList m_Children;
  hkvVec3 m_vLocalPosition;
  hkvMat3 m_mLocalRotation;
  unsigned int m_iVisibleBitmask = 0xFFFFFFFFu;
  hkvVec3 m_vMotionDeltaUser, m_vMotionDeltaAnim, m_vRotationDelta;
};

// Holds a scene object across frames without keeping it: null once the object is disposed or destroyed.
typedef VWeakRef<VisObject3D_cl> VisObject3DWeakRef;
