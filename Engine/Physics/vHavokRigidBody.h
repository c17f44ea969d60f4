// A rigid body of an entity: its shape (a box centred on the owner's position
// plus an offset, axis-aligned; a sphere and a convex hull are kept as their
// bounding boxes), motion type, active flag, collision filter word, mass,
// friction, damping and linear velocity. Active bodies are met by rays, sweeps
// and character controllers. The engine runs no dynamics: only a keyframed body
// moves, taking its owner along by its linear velocity at every physics step.
#pragma once

#include <cmath>
#include <cstdint>

#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"

class VDynamicMesh;
class VisObject3D_cl;

class VISION_APIFUNC vHavokRigidBody : public IVObjectComponent {
 public:
  enum MotionType_e { MotionType_DYNAMIC = 0, MotionType_KEYFRAMED = 1, MotionType_FIXED = 2 };
  enum ShapeType_e { ShapeType_BOX = 0, ShapeType_SPHERE = 1, ShapeType_CONVEX = 2 };

  // The physics kit's init template, in the kit's numbering: motion type 4 is
  // keyframed, 5 fixed, anything else dynamic; the quality type (6: bullet) and the
  // third field are kept as given.
  struct InitTemplate {
    int m_iMotionType = 1;
    int m_iQualityType = 0;
    float m_fThird = 0.0f;
    float m_fMass = 1.0f;
  };
  enum { KIT_MOTION_KEYFRAMED = 4, KIT_MOTION_FIXED = 5, KIT_QUALITY_BULLET = 6 };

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
  // The same shapes from an init template (its mass and motion taken too). A
  // radius, size or point that is not finite, or not positive, changes nothing (false).
  bool InitBoxRb(const hkvVec3& size, const InitTemplate& templ);
  bool InitSphereRb(float radius, const InitTemplate& templ);
  bool InitConvexRb(const hkvVec3* points, int count, const InitTemplate& templ);
  // A convex body of a model: the hull of its bounding box, scaled. False (nothing
  // changed) without a mesh, without valid bounds or for a scale that is not finite.
  bool InitConvexRb(const VDynamicMesh* pMesh, const hkvVec3& vScale, const InitTemplate& templ);
  ShapeType_e GetShapeType() const { return m_eShape; }
  float GetRadius() const { return m_fRadius; }
  int GetQualityType() const { return m_iQualityType; }
  void SetQualityType(int quality) { m_iQualityType = quality; }
  float GetTemplateThird() const { return m_fThird; }
  const hkvVec3& GetBoxSize() const { return m_vSize; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  // The body's centre in the world: the owner's position plus the offset (the
  // offset alone without an owner).
  hkvVec3 GetPosition() const;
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

  // Values that are not finite are refused (nothing changes).
  void SetLinearVelocity(const hkvVec3& v) {
    if (v.isValid()) m_vVelocity = v;
  }
  const hkvVec3& GetLinearVelocity() const { return m_vVelocity; }
  void SetMass(float m) {
    if (std::isfinite(m) && m >= 0.0f) m_fMass = m;
  }
  float GetMass() const { return m_fMass; }
  void SetFriction(float f) {
    if (std::isfinite(f)) m_fFriction = f;
  }
  float GetFriction() const { return m_fFriction; }
  void SetLinearDamping(float d) {
    if (std::isfinite(d)) m_fLinearDamping = d;
  }
  float GetLinearDamping() const { return m_fLinearDamping; }
  // Recorded: the engine runs no dynamics, so an impulse only adds to the sum of
  // impulses the body was given (one that is not finite is refused).
  void ApplyLinearImpulse(const hkvVec3& impulse) {
    if (!impulse.isValid()) return;
    m_vImpulses += impulse;
    m_vLastImpulse = impulse;
    ++m_iImpulseCount;
  }
  const hkvVec3& GetImpulseSum() const { return m_vImpulses; }
  const hkvVec3& GetLastImpulse() const { return m_vLastImpulse; }
  int GetImpulseCount() const { return m_iImpulseCount; }
  // A keyframed body moves its owner by velocity x dt (the physics step calls it).
  void Step(float dt);

  V_DECLARE_DYNCREATE(vHavokRigidBody)

 private:
  VisObject3D_cl* m_pOwnerObject = nullptr;
  hkvVec3 m_vSize{100.0f, 100.0f, 100.0f};
  hkvVec3 m_vOffset;
  int m_iMotionType = MotionType_DYNAMIC;
  bool m_bActive = true;
  uint32_t m_iFilterInfo = 1;  // layer 1
  bool m_bInWorld = false;
  ShapeType_e m_eShape = ShapeType_BOX;
  float m_fRadius = 0.0f;
  int m_iQualityType = 0;
  float m_fThird = 0.0f;
  float m_fMass = 1.0f;
  float m_fFriction = 0.5f;
  float m_fLinearDamping = 0.0f;
  hkvVec3 m_vVelocity;
  hkvVec3 m_vImpulses;
  hkvVec3 m_vLastImpulse;
  int m_iImpulseCount = 0;

  void TakeTemplate(const InitTemplate& templ);
};
