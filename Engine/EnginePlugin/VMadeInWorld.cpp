/*
 * Takes objects out of the world in reverse making order, by removal for entities and disposal for
 * effects and lights. The destructor and both list forms end in the single-object TakeAway, and
 * differ in whether a callee's exception is passed on.
 */
#include "EnginePlugin/VMadeInWorld.h"

#include <utility>

#include "Base/VNoThrow.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisBaseEntity_cl.h"

VMadeInWorld::~VMadeInWorld() {
  // The hold may end while an exception unwinds: nothing goes on from here.
  for (size_t i = m_Objects.size(); i-- > 0;)
    VNoThrow::Run("the taking away of what an operation made", [this, i] { TakeAway(m_Objects[i].Get()); });
}

std::vector<VWeakRef<VisTypedEngineObject_cl>> VMadeInWorld::Hand() { return std::exchange(m_Objects, {}); }

// Hand() empties the hold before the first object goes, so the destructor finds nothing to take
// away twice.
void VMadeInWorld::TakeAway() { TakeAway(Hand()); }

void VMadeInWorld::TakeAway(VisTypedEngineObject_cl* pObject) {
  if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(pObject)) {
    if (!entity->IsDisposing()) entity->Remove();
  } else if (VisParticleEffect_cl* effect = vdynamic_cast<VisParticleEffect_cl>(pObject)) {
    if (!effect->IsDisposed()) effect->DisposeObject();
  } else if (VisLightSource_cl* light = vdynamic_cast<VisLightSource_cl>(pObject)) {
    if (!light->IsDisposed()) light->DisposeObject();
  }
}

void VMadeInWorld::TakeAway(const std::vector<VWeakRef<VisTypedEngineObject_cl>>& objects) {
  VFirstThrow throws;
  // The test comes before the decrement: three objects are visited as 2, 1, 0, and an empty list
  // is skipped.
  for (size_t i = objects.size(); i-- > 0;)
    throws.Run("the taking away of what an operation made", [&objects, i] { TakeAway(objects[i].Get()); });
  throws.Rethrow();
}
