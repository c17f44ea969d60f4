/*
 * Each think call hands the timer's frame time to the first component whose type name matches,
 * then stops looking.
 */
#include "Characters/VRigidBodyEntity.h"

#include "Base/VArchive.h"

#include <cstring>

#include "Physics/vHavokRigidBody.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VRigidBodyEntity, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

void VRigidBodyEntity::ThinkFunction() {
  // The component found by its type's name.
  for (const IVObjectComponentPtr& c : Components())
    if (std::strcmp(c->GetTypeId()->GetName(), "vHavokRigidBody") == 0) {
      // The exact name match above is what justifies this unchecked downcast.
      static_cast<vHavokRigidBody*>(c.GetPtr())->Step(Vision::GetTimer()->GetTimeDifference());
      return;
    }
}
