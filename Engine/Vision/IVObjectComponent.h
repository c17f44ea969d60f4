// Base of every engine component: an object that attaches to one owner
// (an entity, a static mesh, a renderer node, ...) and extends it.
#pragma once

#include "Base/VString.h"
#include "Vision/VisTypedEngineObject_cl.h"

class VISION_APIFUNC IVObjectComponent : public VisTypedEngineObject_cl {
 public:
  explicit IVObjectComponent(int iComponentID = 0, int iComponentFlags = 0);
  ~IVObjectComponent() override;

  VisTypedEngineObject_cl* GetOwner() const { return m_pOwner; }
  // Called by the owner's AddComponent (with the owner) and RemoveComponent (with
  // null). Overrides call the base first and then do their own set-up or tear-down.
  virtual void SetOwner(VisTypedEngineObject_cl* pOwner) { m_pOwner = pOwner; }
  // Whether this component may join the object; a refusal fills sErrorMsgOut.
  // The base accepts any owner.
  virtual bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut);
  // Set-up and tear-down hooks that components use for their own work.
  virtual void Initialize() {}
  virtual void DeInitialize() {}
  // Whether the component is written with its owner (bit 0 of the flags switches it off).
  virtual bool IsRelevantForSerialization() const { return (m_iComponentFlags & VIS_OBJECTCOMPONENTFLAG_NOSERIALIZE) == 0; }
  // Whether the component is the owner's physics object (a rigid body or a
  // character controller: VisBaseEntity_cl::DeletePhysicsObject removes those).
  virtual bool IsPhysicsObject() const { return false; }
  // The owner (an object with a place in the world) moved or turned.
  virtual void OnOwnerTransformChanged() {}
  // Where the component stands for a call-out scope (Base/VDispatch.h): its owner. An
  // operation that calls out ends once the component is no longer on the owner it had.
  const void* GetCallOutPlace() const { return m_pOwner; }

  enum { VIS_OBJECTCOMPONENTFLAG_NOSERIALIZE = 1 };

  int GetComponentID() const { return m_iComponentID; }
  void SetComponentID(int id) { m_iComponentID = id; }
  int GetComponentFlags() const { return m_iComponentFlags; }
  void SetComponentFlags(int flags) { m_iComponentFlags = flags; }
  const char* GetComponentName() const { return m_sComponentName.AsChar(); }
  void SetComponentName(const char* name) { m_sComponentName = name; }

  V_DECLARE_DYNAMIC(IVObjectComponent)

 protected:
  VisTypedEngineObject_cl* m_pOwner = nullptr;
  int m_iComponentID;
  int m_iComponentFlags;
  VString m_sComponentName;
};
