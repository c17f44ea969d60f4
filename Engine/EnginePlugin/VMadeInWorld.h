// What an operation makes in the world (entities, particle effects, lights) is the operation's
// until its maker has it. The making and the work after it call out (a made entity's setters
// and InitFunction, a component joining, a bone override, a move heard, a resource's load),
// and a callee that throws there must not leave what was made in the world, recorded by
// nobody: the operation holds each object from the moment it is made, before its next call
// out, and hands what it holds to its maker once the maker has it.
//
//   VMadeInWorld made;
//   made.Add(Vision::Game.CreateEntity(...));  // right after it is made
//   ...                                         // calls out
//   maker.Record(made.Hand());                  // the maker's now
//
// However the scope ends without Hand() (a callee's exception, a return), the objects it still
// holds are taken out of the world, last first: an entity removed (it goes at the next safe
// point), a particle effect or a light disposed of (the game keeps a light until then);
// those already on their way (or gone) are passed over. Their going calls out (an effect's or a
// light's components hear it): as the hold ends, every one goes whatever a callee throws there,
// and each such exception is reported as a warning (Base/VNoThrow.h), the exception under way
// going on. An operation that lets go of what it made on a road of its own (its maker taken
// away meanwhile) calls TakeAway(), which passes the first exception on once all went.
#pragma once

#include <vector>

#include "Base/VBase.h"
#include "Vision/VWeakRef.h"

class VisTypedEngineObject_cl;

class VISION_APIFUNC VMadeInWorld {
 public:
  VMadeInWorld() = default;
  ~VMadeInWorld();
  VMadeInWorld(const VMadeInWorld&) = delete;
  VMadeInWorld& operator=(const VMadeInWorld&) = delete;

  // One more object made (held weakly: one the engine disposed of meanwhile answers null);
  // null is passed over. Answers the object.
  template <class T>
  T* Add(T* pObject) {
    if (pObject) m_Objects.emplace_back(pObject);
    return pObject;
  }
  // The objects held, in making order.
  const std::vector<VWeakRef<VisTypedEngineObject_cl>>& GetObjects() const { return m_Objects; }
  // The maker has them now: the hold lets them be, and answers them in making order.
  std::vector<VWeakRef<VisTypedEngineObject_cl>> Hand();
  // Takes what it holds out of the world now (last first, whatever one's going throws: the
  // first exception goes on once all went, a later one is reported as a warning); the hold is
  // empty afterwards.
  void TakeAway();

  // One object out of the world: an entity removed, a particle effect or a light disposed of;
  // null and objects already on their way are passed over.
  static void TakeAway(VisTypedEngineObject_cl* pObject);
  // The objects, last first, as TakeAway() does.
  static void TakeAway(const std::vector<VWeakRef<VisTypedEngineObject_cl>>& objects);

 private:
  std::vector<VWeakRef<VisTypedEngineObject_cl>> m_Objects;
};
