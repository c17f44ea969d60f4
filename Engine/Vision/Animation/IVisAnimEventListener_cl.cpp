#include "Vision/Animation/IVisAnimEventListener_cl.h"

#include "Vision/Animation/VisAnimControl_cl.h"

IVisAnimEventListener_cl::~IVisAnimEventListener_cl() { StopListeningToAnimations(); }

void IVisAnimEventListener_cl::StopListeningToAnimations() {
  // Each removal takes the control off this list.
  while (!m_ListenedControls.empty()) m_ListenedControls.back()->RemoveEventListener(this);
}
