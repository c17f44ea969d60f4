/*
 * Checks an attachment in two steps, the base class rule first and the entity type second, and
 * stops at the first refusal.
 */
#include "Components/CanAttachToEntity.h"

#include "Vision/IVObjectComponent.h"
#include "Vision/VisBaseEntity_cl.h"

bool CanAttachToEntity(IVObjectComponent* pComponent, VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  // The qualified name calls the base version even when the component overrides it, so such an
  // override can call this function without recursing.
  if (!pComponent->IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instances of VisBaseEntity_cl or derived classes.";
    return false;
  }
  return true;
}
