#include "Characters/VPublicTransport_cl.h"

#include "Vision/Vision.h"

VPublicTransport_cl::VPublicTransport_cl() { m_mRotate.setIdentity(); }

VPublicTransport_cl::~VPublicTransport_cl() { Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this); }

void VPublicTransport_cl::Stop() {
  m_eState = STATE_STOP;
  m_fCurTime = 0.0f;
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
}

void VPublicTransport_cl::OnHandleCallback(IVisCallbackDataObject_cl*) {
  // The carrier hooks itself on the per-frame update only when it starts to play.
}
