// An entity of the editor that drives its rigid-body component every frame.
#pragma once

#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT VRigidBodyEntity : public VisBaseEntity_cl {
 public:
  // Passes the frame time to the rigid body's step (nothing without one).
  void ThinkFunction() override;
  V_DECLARE_SERIAL(VRigidBodyEntity, V_EXPORT)
};
