// Calls out of the engine and the library into code they do not own: a callback's
// handlers, an entity's or component's functions, a list's listeners, a receiver, a
// script. While one runs, the caller is in the middle of its work and may touch, after
// the call, what the callee could take away; so the level changes a callee asks for
// (a scene loaded or unloaded, every entity disposed, the removed entities disposed)
// wait for the next safe point, where no call out runs (docs/engine-core.md, "Calls out
// and level changes").
//
// A call out is marked by a VDispatchScope on the caller's stack for as long as the call
// runs (a return or an exception ends it). The mark is per thread; it costs one
// increment and one decrement.
#pragma once

#include "Base/VBase.h"
#include "Base/VCallHold.h"

// How many calls out run on this thread's stack. Initial-exec: the engine's library is
// loaded with the program (or by the first module that needs it), so the counter sits in
// the static TLS block and a mark is an increment of it, inline, with no call.
extern constinit VBASE_IMPEXP thread_local unsigned g_iDispatchDepth __attribute__((tls_model("initial-exec")));

class VDispatch {
 public:
  // How many calls out run on this thread's stack.
  static unsigned GetDepth() { return g_iDispatchDepth; }
  static bool IsDispatching() { return GetDepth() != 0; }
  // A clean-up whose calls out may add to what it clears (an object made while another's
  // components come off) goes over what is left again, at most this many rounds; what is
  // still left then is let go of without its clean-up.
  static constexpr int MAX_CLEAN_UP_ROUNDS = 16;
};

class VDispatchScope {
 public:
  VDispatchScope() { ++g_iDispatchDepth; }
  ~VDispatchScope() { --g_iDispatchDepth; }
  VDispatchScope(const VDispatchScope&) = delete;
  VDispatchScope& operator=(const VDispatchScope&) = delete;
};

// One operation of an object that calls out and goes on with itself afterwards: the scope
// marks the call out (a VDispatchScope) and holds the object (a VCallHold) for as long as
// the operation runs. It is the one way that a component, an effect, a character or a
// cut-scene object stays alive across its calls out (docs/call-outs.md, "Held"). An object
// that nobody holds (reference count 0) belongs to its maker and is not held. One scope per
// public entry: nested operations of the same object add a mark and a hold each, which
// costs an increment and a decrement.
//
// After each call out the operation asks IsTakenAway() and ends when it answers true: the
// object left the place it had when the operation began. A class says what its place is
// with a member GetCallOutPlace() (a component: its owner; an entity: itself until it is
// removed); a class without one is taken away only by its destruction, which the hold
// prevents. The object is let go of before the mark ends, so one dropped meanwhile goes
// still inside the call out.
template <class T>
class VCallOutScope {
 public:
  explicit VCallOutScope(T* pObject) : m_pObject(pObject), m_Hold(pObject), m_pPlace(PlaceOf(pObject)) {}
  VCallOutScope(const VCallOutScope&) = delete;
  VCallOutScope& operator=(const VCallOutScope&) = delete;

  // Whether the object is held (someone held it when the operation began).
  bool IsHeld() const { return m_Hold.IsHeld(); }
  // Whether the object was taken off, removed or moved away from where it stood when the
  // operation began (see above). Only for a held object, or one its maker keeps alive.
  bool IsTakenAway() const { return PlaceOf(m_pObject) != m_pPlace; }

 private:
  static const void* PlaceOf(const T* pObject) {
    if (!pObject) return nullptr;
    if constexpr (requires { pObject->GetCallOutPlace(); }) return pObject->GetCallOutPlace();
    else return pObject;
  }

  VDispatchScope m_Scope;  // begins before the hold and ends after it
  T* m_pObject;
  VCallHold<T> m_Hold;
  const void* m_pPlace;
};
