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

#ifdef QV_CALL_OUT_SWEEP
#include <atomic>
#endif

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

#ifdef QV_CALL_OUT_SWEEP
// The sweeps' ear on every call out (the sanitizer tree only: a Release build has none of
// it). A test program run by scripts/sweep-tests.sh, or the call-out sweep, sets a hook
// that hears each call out as it is marked, at the place in the code that marks it, and
// may act there as a host's callee would: the hook runs inside the mark, so a level change
// it asks for waits. Besides the marks, every line the engine sends out (what a host's
// output listener would hear) and every report callback's call are heard.
// The place is the code that marks the call out (the compiler's file, line and function
// of the scope's declaration).
struct VCallOutPlace {
  const char* m_szFile;
  unsigned m_iLine;
  const char* m_szFunction;
};
class VCallOutSweep {
 public:
  typedef void (*Hook)(const VCallOutPlace& place);
  static void SetHook(Hook hook) { s_pHook.store(hook, std::memory_order_relaxed); }
  static Hook GetHook() { return s_pHook.load(std::memory_order_relaxed); }
  static void Heard(const char* file, unsigned line, const char* function) {
    if (const Hook hook = GetHook()) hook(VCallOutPlace{file, line, function});
  }

 private:
  static VBASE_IMPEXP std::atomic<Hook> s_pHook;
};
#endif

class VDispatchScope {
 public:
#ifdef QV_CALL_OUT_SWEEP
  explicit VDispatchScope(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                          const char* function = __builtin_FUNCTION()) {
    ++g_iDispatchDepth;
    VCallOutSweep::Heard(file, line, function);
  }
#else
  VDispatchScope() { ++g_iDispatchDepth; }
#endif
  // A mark whose call out the sweeps hear once the caller holds what the callee may drop:
  // Hear() after the holds (VCallOutScope hears once it holds its object).
  struct HeardLater {};
  explicit VDispatchScope(HeardLater) { ++g_iDispatchDepth; }
#ifdef QV_CALL_OUT_SWEEP
  void Hear(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION()) const {
    VCallOutSweep::Heard(file, line, function);
  }
#else
  void Hear() const {}
#endif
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
#ifdef QV_CALL_OUT_SWEEP
  explicit VCallOutScope(T* pObject, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                         const char* function = __builtin_FUNCTION())
      : m_Scope(VDispatchScope::HeardLater{}), m_pObject(pObject), m_Hold(pObject), m_pPlace(PlaceOf(pObject)) {
    m_Scope.Hear(file, line, function);  // the operation's first call out, its object held
  }
#else
  explicit VCallOutScope(T* pObject) : m_pObject(pObject), m_Hold(pObject), m_pPlace(PlaceOf(pObject)) {}
#endif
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
