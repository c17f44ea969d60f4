/*
 * Gives an object with a position a box, sphere or convex collision body that the physics module
 * can query. The Init methods check their input and reduce each shape to a size and a centre
 * offset, from which the world bounds are built on demand. Attaching to an owner puts the body
 * into the module's world, and detaching or destruction takes it out. The position is read from
 * the owner each time, so moving the owner moves the body.
 */
#include "Physics/vHavokRigidBody.h"

#include "Vision/Animation/VDynamicMesh.h"

#include "Physics/vHavokPhysicsModule.h"
#include "Vision/VisObject3D_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(vHavokRigidBody, IVObjectComponent, &Vision::GetEngineModule())

vHavokRigidBody::vHavokRigidBody() = default;

// The module keeps plain pointers to its bodies, so a body still listed must leave before its
// memory goes.
vHavokRigidBody::~vHavokRigidBody() {
  if (m_bInWorld)
    if (vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance()) m->RemoveRigidBody(this);
}

bool vHavokRigidBody::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!dynamic_cast<VisObject3D_cl*>(pObject)) {
    sErrorMsgOut = "a rigid body needs an object with a position";
    return false;
  }
  return true;
}

// Leaving the world before the owner changes keeps a body from being listed twice when it passes
// straight from one owner to another. A null owner, or one without a position, leaves it outside.
void vHavokRigidBody::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  vHavokPhysicsModule* m = vHavokPhysicsModule::GetInstance();
  if (m_bInWorld && m) m->RemoveRigidBody(this);
  m_bInWorld = false;
  m_pOwnerObject = dynamic_cast<VisObject3D_cl*>(pOwner);
  if (m_pOwnerObject && m) {
    m->AddRigidBody(this);
    m_bInWorld = true;
  }
}

bool vHavokRigidBody::InitBoxRb(const hkvVec3& size, const hkvVec3& offset) {
  if (!size.isValid() || !offset.isValid() || !(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f)) return false;
  m_vSize = size;
  m_vOffset = offset;
  return true;
}

// Any motion type other than keyframed or fixed becomes dynamic.
void vHavokRigidBody::TakeTemplate(const InitTemplate& templ) {
  m_iMotionType = templ.m_iMotionType == KIT_MOTION_KEYFRAMED ? MotionType_KEYFRAMED
                  : templ.m_iMotionType == KIT_MOTION_FIXED   ? MotionType_FIXED
                                                              : MotionType_DYNAMIC;
  m_iQualityType = templ.m_iQualityType;
  m_fThird = templ.m_fThird;
  SetMass(templ.m_fMass);
}

bool vHavokRigidBody::InitBoxRb(const hkvVec3& size, const InitTemplate& templ) {
  if (!InitBoxRb(size)) return false;
  m_eShape = ShapeType_BOX;
  TakeTemplate(templ);
  return true;
}

bool vHavokRigidBody::InitSphereRb(float radius, const InitTemplate& templ) {
  if (!std::isfinite(radius) || !(radius > 0.0f)) return false;
  // The size holds full extents, so a radius of 0.5 gives a cube of side 1.
  m_vSize.set(radius * 2.0f, radius * 2.0f, radius * 2.0f);
  m_vOffset.setZero();
  m_eShape = ShapeType_SPHERE;
  m_fRadius = radius;
  TakeTemplate(templ);
  return true;
}

bool vHavokRigidBody::InitConvexRb(const hkvVec3* points, int count, const InitTemplate& templ) {
  if (!points || count <= 0) return false;
  hkvAlignedBBox box;
  for (int i = 0; i < count; ++i) {
    if (!points[i].isValid()) return false;
    box.expandToInclude(points[i]);
  }
  // Only the box around the points is kept: x from 2 to 6 gives size 4 and offset 4.
  hkvVec3 size = box.m_vMax - box.m_vMin;
  // A flat hull keeps a thin box.
  size.set(hkvMath::Max(size.x, 1e-3f), hkvMath::Max(size.y, 1e-3f), hkvMath::Max(size.z, 1e-3f));
  if (!InitBoxRb(size, box.getCenter())) return false;
  m_eShape = ShapeType_CONVEX;
  TakeTemplate(templ);
  return true;
}

bool vHavokRigidBody::InitConvexRb(const VDynamicMesh* pMesh, const hkvVec3& vScale, const InitTemplate& templ) {
  if (!pMesh || !vScale.isValid()) return false;
  const hkvAlignedBBox& box = pMesh->GetBoundingBox();
  if (!box.isValid() || !box.m_vMin.isValid() || !box.m_vMax.isValid()) return false;
  hkvVec3 corners[8];
  // The bits of i pick max or min per axis: 5 takes max x, min y, max z. A negative scale swaps
  // the ends, which the point overload sorts out again.
  for (int i = 0; i < 8; ++i)
    corners[i].set(((i & 1) ? box.m_vMax.x : box.m_vMin.x) * vScale.x, ((i & 2) ? box.m_vMax.y : box.m_vMin.y) * vScale.y,
                   ((i & 4) ? box.m_vMax.z : box.m_vMin.z) * vScale.z);
  return InitConvexRb(corners, 8, templ);
}

void vHavokRigidBody::Step(float dt) {
  // Only keyframed bodies are moved here, by velocity times dt: 200 over 0.05 is 10.
  if (m_iMotionType != MotionType_KEYFRAMED || !m_pOwnerObject || m_vVelocity.isZero()) return;
  const hkvVec3 delta = m_vVelocity * dt;
  if (delta.isValid()) m_pOwnerObject->IncPosition(delta);
}

hkvVec3 vHavokRigidBody::GetPosition() const { return m_pOwnerObject ? m_pOwnerObject->GetPosition() + m_vOffset : m_vOffset; }

hkvAlignedBBox vHavokRigidBody::GetWorldBounds() const {
  if (!m_pOwnerObject || !m_pOwnerObject->GetPosition().isValid()) return hkvAlignedBBox();
  // The owner's rotation plays no part. Owner x 10, offset 1 and size 4 give 9 to 13.
  const hkvVec3 c = m_pOwnerObject->GetPosition() + m_vOffset;
  return hkvAlignedBBox(c - m_vSize * 0.5f, c + m_vSize * 0.5f);
}

void vHavokRigidBody::SetCollisionInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith) {
  m_iFilterInfo = vHavokPhysicsModule::CalcFilterInfo(layer, systemGroup, subSystemId, subSystemDontCollideWith);
}
