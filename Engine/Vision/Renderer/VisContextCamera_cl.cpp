/*
 * Makes a camera follow an attached object by refreshing its cached placement on demand.
 */
#include "Vision/Renderer/VisContextCamera_cl.h"

#include "Vision/VisObject3D_cl.h"

VisContextCamera_cl::~VisContextCamera_cl() = default;

void VisContextCamera_cl::AttachToEntity(VisObject3D_cl* pObject, const hkvVec3& vOffset) {
  // Takes the old object's latest placement before the link changes, so detaching leaves the
  // camera there.
  Follow();
  m_Attached = pObject;
  m_vAttachOffset = vOffset;
  Follow();
}

VisObject3D_cl* VisContextCamera_cl::GetAttachedEntity() const { return m_Attached.Get(); }

void VisContextCamera_cl::Follow() const {
  const VisObject3D_cl* object = m_Attached.Get();
  if (!object) return;
  m_Rotation = object->GetRotationMatrix();
  // Uses the rotation assigned just above to turn the offset.
  m_vPosition = object->GetPosition() + m_Rotation * m_vAttachOffset;
}
