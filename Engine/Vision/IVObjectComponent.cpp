/*
 * Supplies the component base's constructor, its run-time type registration and the default attach
 * check, which refuses only a null object.
 */
#include "Vision/IVObjectComponent.h"

#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(IVObjectComponent, VisTypedEngineObject_cl, &Vision::GetEngineModule())

IVObjectComponent::IVObjectComponent(int iComponentID, int iComponentFlags)
    : m_iComponentID(iComponentID), m_iComponentFlags(iComponentFlags) {}

IVObjectComponent::~IVObjectComponent() = default;

bool IVObjectComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!pObject) {
    // The message is written only on refusal; otherwise the caller's string stays unchanged.
    sErrorMsgOut = "no object";
    return false;
  }
  return true;
}
