// The attachment rule of the components that work on an entity's model: only
// VisBaseEntity_cl owners (and derived classes) are accepted.
#pragma once

#include "Base/VString.h"

class IVObjectComponent;
class VisTypedEngineObject_cl;

// The base rule of the component, then the entity rule; a refusal fills sErrorMsgOut.
bool CanAttachToEntity(IVObjectComponent* pComponent, VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut);
