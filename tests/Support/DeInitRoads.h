// The roads of a de-init that a script or an object's holder runs by hand, as a host's code
// that the de-init calls out to (a component that hears a part go) goes along them: the
// de-init runs once; the callee runs it again before it asks for a part (the object stays on
// its way out until the outer de-init is over); the callee throws after it asked (the
// de-init passes the exception on, and the object's way out ends with it).
#pragma once

#include <stdexcept>
#include <utility>

enum class DeInitRoad { ONCE, NESTED, THROWING };
inline constexpr DeInitRoad kDeInitRoads[] = {DeInitRoad::ONCE, DeInitRoad::NESTED, DeInitRoad::THROWING};

inline const char* DeInitRoadName(DeInitRoad road) {
  const char* const names[] = {"the de-init run once", "the de-init run again by a callee", "the de-init ended by a callee's exception"};
  return names[(int)road];
}

// The callee's own exception on the THROWING road.
struct DeInitRoadThrow : std::runtime_error {
  DeInitRoadThrow() : std::runtime_error("the host's component") {}
};

// The callee's part on the road: ask() (the request for a part), with the de-init run again
// before it or the exception thrown after it.
template <class Object, class Ask>
void AskOnTheRoad(DeInitRoad road, Object& object, Ask&& ask) {
  if (road == DeInitRoad::NESTED) object.DeInitFunction();
  std::forward<Ask>(ask)();
  if (road == DeInitRoad::THROWING) throw DeInitRoadThrow();
}

// Runs the object's de-init by hand; whether it ended as the road says (the callee's exception
// passed on on the THROWING road, none on the others). Any other exception goes on.
template <class Object>
bool DeInitBy(DeInitRoad road, Object& object) {
  try {
    object.DeInitFunction();
  } catch (const DeInitRoadThrow&) {
    return road == DeInitRoad::THROWING;
  }
  return road != DeInitRoad::THROWING;
}
