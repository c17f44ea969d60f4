// A rigid body of an entity, as state only: its box shape (centred on the
// owner's position plus an offset, axis-aligned), motion type, active flag and
// collision filter word. Active bodies are met by rays, sweeps and character
// controllers; nothing moves them (this engine runs no dynamics).
#pragma once

#include <cstdint>

#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"

class VisObject3D_cl;

class VISION_APIFUNC vHavokRigidBody : public IVObjectComponent {
 public:
  enum MotionType_e { MotionType_DYNAMIC = 0, MotionType_KEYFRAMED = 1, MotionType_FIXED = 2 };

  vHavokRigidBody();
  ~vHavokRigidBody() override;

  // Joins the physics world with its owner and leaves it with null.
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  // Only objects with a place in the world (entities) take a rigid body.
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  bool IsPhysicsObject() const override { return true; }

  // A box of the given full size; a size that is not finite and positive in every
  // axis changes nothing (false).
  bool InitBoxRb(const hkvVec3& size, const hkvVec3& offset = hkvVec3());
  const hkvVec3& GetBoxSize() const { return m_vSize; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  // The box in the world; invalid without an owner.
  hkvAlignedBBox GetWorldBounds() const;

  void SetMotionType(int type) { m_iMotionType = type; }
  int GetMotionType() const { return m_iMotionType; }
  void SetActive(bool active) { m_bActive = active; }
  bool IsActive() const { return m_bActive; }
  void SetCollisionInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith);
  void SetCollisionFilterInfo(uint32_t filterInfo) { m_iFilterInfo = filterInfo; }
  uint32_t GetCollisionFilterInfo() const { return m_iFilterInfo; }
  VisObject3D_cl* GetOwnerObject() const { return m_pOwnerObject; }

  V_DECLARE_DYNCREATE(vHavokRigidBody)

 private:
  VisObject3D_cl* m_pOwnerObject = nullptr;
  hkvVec3 m_vSize{100.0f, 100.0f, 100.0f};
  hkvVec3 m_vOffset;
  int m_iMotionType = MotionType_DYNAMIC;
  bool m_bActive = true;
  uint32_t m_iFilterInfo = 1;  // layer 1
  bool m_bInWorld = false;
};
