#include "Vision/VScriptObjectHold.h"

#include "Vision/IVObjectComponent.h"
#include "Vision/VisTypedEngineObject_cl.h"

VScriptObjectHold::VScriptObjectHold(VTypedObject* pObject) : m_pObject(pObject) {
  VisTypedEngineObject_cl* engineObject = vdynamic_cast<VisTypedEngineObject_cl>(pObject);
  if (!engineObject) return;
  m_bEngineObject = true;
  // As a bound call holds its objects: a count of 0 is an object that no reference keeps.
  if (engineObject->GetRefCount() > 0) m_Held = static_cast<VRefCounter*>(engineObject);
  // Empty when the object's disposal is under way already.
  m_Object = engineObject;
  if (auto* component = vdynamic_cast<IVObjectComponent>(pObject)) {
    m_bComponent = true;
    m_Owner = component->GetOwner();
    m_bHadOwner = component->GetOwner() != nullptr;
  }
}

bool VScriptObjectHold::IsAvailable() const {
  if (!m_pObject) return false;
  if (!m_bEngineObject) return true;
  VisTypedEngineObject_cl* object = m_Object.Get();
  if (!object) return false;
  if (!m_bComponent || !m_bHadOwner) return true;
  VisTypedEngineObject_cl* owner = m_Owner.Get();
  return owner && static_cast<IVObjectComponent*>(object)->GetOwner() == owner;
}
