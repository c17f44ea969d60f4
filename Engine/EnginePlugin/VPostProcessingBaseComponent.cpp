/*
 * Restricts post-processors to renderer nodes and remembers the node they were last attached to.
 */
#include "EnginePlugin/VPostProcessingBaseComponent.h"

V_IMPLEMENT_DYNAMIC(VPostProcessingBaseComponent, IVObjectComponent, nullptr)

void VPostProcessingBaseComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  // An owner that isn't a renderer node leaves the remembered node unchanged.
  if (auto* node = vdynamic_cast<IVRendererNode>(pOwner)) m_pRendererNode = node;
}

bool VPostProcessingBaseComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  // The base check runs first, and its refusal keeps its own error text.
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!vdynamic_cast<IVRendererNode>(pObject)) {
    sErrorMsgOut = "Post-processors can only be added to renderer nodes.";
    return false;
  }
  return true;
}
