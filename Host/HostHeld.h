// What the sample host drives across frames and phases (the player, the level's
// door, the monsters it makes, the components it reads) is held by the engine's weak
// reference, never by a raw pointer, and asked again after every call that may run a
// frame or a script: the level's script, or a finalizer it left, may remove an
// entity, de-initialise it or take its components away. An entity that was removed
// counts as gone at once: it is disposed of at the end of its frame and is driven no
// more. A phase whose object is gone says so on the timeline and is skipped; that is
// no failure of the run.
#pragma once

#include <type_traits>

#include "Characters/CMover.h"
#include "HostTimeline.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"

namespace HostHeld {
// "<what>: gone, <skipped> is skipped" (as "player: gone, the talk phase is skipped").
inline void ReportSkipped(const char* szWhat, const char* szSkipped) {
  HostTimeline::Event("%s: gone, %s is skipped", szWhat, szSkipped);
}
// "<what>: gone during the <phase> phase, the rest of it is skipped".
inline void ReportGoneDuring(const char* szWhat, const char* szPhase) {
  HostTimeline::Event("%s: gone during the %s phase, the rest of it is skipped", szWhat, szPhase);
}

// What of a character's animated body is gone (a script may have taken its model away or
// de-initialised it): "player's model" without its mesh, "player's animation" without
// its state machine; null when both are there. The phases that show the character as it
// is animated are skipped without them.
inline const char* MissingAnimatedBody(CMover* pMover) {
  if (!pMover->GetMesh()) return "player's model";
  if (!pMover->GetStateMachine()) return "player's animation";
  return nullptr;
}

// The object of a weak reference while it is there: null once it was destroyed or
// disposed of, and for an entity already once it was removed.
template <class T>
T* Live(const VWeakRef<T>& ref) {
  T* object = ref.Get();
  if constexpr (std::is_base_of_v<VisBaseEntity_cl, T>)
    if (object && object->IsDisposing()) return nullptr;
  return object;
}
}  // namespace HostHeld

// An object a phase drives, with the names its timeline lines give: Get() answers it
// while it is there; Check() answers the same and, the first time it finds it gone,
// says that the rest of the phase is skipped.
template <class T>
class HostHeldObject {
 public:
  HostHeldObject(T* pObject, const char* szWhat, const char* szPhase) : m_Ref(pObject), m_szWhat(szWhat), m_szPhase(szPhase) {}
  T* Get() const { return HostHeld::Live(m_Ref); }
  T* Check() {
    T* object = Get();
    if (!object && !m_bReported) {
      m_bReported = true;
      HostHeld::ReportGoneDuring(m_szWhat, m_szPhase);
    }
    return object;
  }

 private:
  VWeakRef<T> m_Ref;
  const char* m_szWhat;
  const char* m_szPhase;
  bool m_bReported = false;
};
