#include "Physics/vHavokRigidBody.h"

#include "Physics/vHavokPhysicsModule.h"
#include "Vision/VisObject3D_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(vHavokRigidBody, IVObjectComponent, &Vision::GetEngineModule())

vHavokRigidBody::vHavokRigidBody() = default;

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

hkvAlignedBBox vHavokRigidBody::GetWorldBounds() const {
  if (!m_pOwnerObject || !m_pOwnerObject->GetPosition().isValid()) return hkvAlignedBBox();
  const hkvVec3 c = m_pOwnerObject->GetPosition() + m_vOffset;
  return hkvAlignedBBox(c - m_vSize * 0.5f, c + m_vSize * 0.5f);
}

void vHavokRigidBody::SetCollisionInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith) {
  m_iFilterInfo = vHavokPhysicsModule::CalcFilterInfo(layer, systemGroup, subSystemId, subSystemDontCollideWith);
}
