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
#include <type_traits>
#include <typeinfo>

#include "Base/VRefCounter.h"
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
// that hears each call out where its callee would run, and may act there as a host's callee
// would: the hook runs inside the mark, so a level change it asks for waits. Besides the
// marks, every line the engine sends out (what a host's output listener would hear) and
// every report callback's call are heard.
// The place is the code that marks the call out (the compiler's file, line and function
// of the scope's declaration, or of its Hear()), and whether the host may throw there.
struct VCallOutPlace {
  const char* m_szFile;
  unsigned m_iLine;
  const char* m_szFunction;
  // False where the callee must not throw: under a mark made with VDispatchScope::NoThrow
  // (a C library calls the callee, or nothing above it takes an exception).
  bool m_bThrowAllowed;
};
class VCallOutSweep {
 public:
  typedef void (*Hook)(const VCallOutPlace& place);
  static void SetHook(Hook hook) { s_pHook.store(hook, std::memory_order_relaxed); }
  static Hook GetHook() { return s_pHook.load(std::memory_order_relaxed); }
  static void Heard(const char* file, unsigned line, const char* function) {
    if (const Hook hook = GetHook()) hook(VCallOutPlace{file, line, function, IsThrowAllowed()});
  }

  // Whether a callee may throw at a call out on this thread now (no NoThrow mark under way).
  static VBASE_IMPEXP bool IsThrowAllowed();
  // A stretch of the caller's stack where the callees must not throw (a C library's call
  // into the engine); the marks under it hear that.
  static VBASE_IMPEXP void EnterNoThrow();
  static VBASE_IMPEXP void LeaveNoThrow();
  class NoThrowStretch {
   public:
    NoThrowStretch() { EnterNoThrow(); }
    ~NoThrowStretch() { LeaveNoThrow(); }
    NoThrowStretch(const NoThrowStretch&) = delete;
    NoThrowStretch& operator=(const NoThrowStretch&) = delete;
  };

  // The objects whose operations are in progress on this thread, innermost first: the
  // object of every VCallOutScope under way, the talk group of a group's operation, the cut
  // scene of its walk, the owner whose components hear, and the other objects an operation
  // guard records (docs/call-outs.md, "Every test as a sweep": what the action `callers`
  // may call back into). Each entry knows the operation's static class and whether the
  // object is still alive: one destroyed meanwhile (its last reference let go of, or its
  // guard's own life record) is passed over.
  struct Progress {
    const std::type_info* m_pClass = nullptr;  // the class the operation was opened on
    void* m_pObject = nullptr;
    const VRefCounter* m_pCounted = nullptr;   // the same object as reference counted (or null)
    bool m_bHeld = false;                      // the operation holds it for its length
    bool m_bGone = false;                      // its destruction began meanwhile
    bool m_bOpening = false;                   // its operation's own call out is being heard: it called nothing yet
    bool (*m_pfnAlive)(const void* pGuard) = nullptr;  // the guard's life record (null: none)
    const void* m_pGuard = nullptr;
    Progress* m_pOuter = nullptr;
    bool IsAlive() const { return !m_bGone && (!m_pfnAlive || m_pfnAlive(m_pGuard)); }
  };
  // The innermost entry (null: none); m_pOuter leads to the others.
  static VBASE_IMPEXP const Progress* GetInProgress();
  // One entry, for as long as it lives (on the stack of the operation).
  template <class T>
  class InProgress {
   public:
    // An object the operation holds (bHeld), or one its maker keeps alive.
    InProgress(T* pObject, bool bHeld) {
      m_Record.m_pClass = &typeid(T);
      m_Record.m_pObject = const_cast<void*>(static_cast<const void*>(pObject));
      if constexpr (std::is_convertible_v<T*, const VRefCounter*>) m_Record.m_pCounted = pObject;
      m_Record.m_bHeld = bHeld;
      Enter(m_Record);
    }
    // An object whose guard keeps its own record of its life.
    InProgress(T* pObject, bool (*pfnAlive)(const void* pGuard), const void* pGuard) : InProgress(pObject, false) {
      m_Record.m_pfnAlive = pfnAlive;
      m_Record.m_pGuard = pGuard;
    }
    ~InProgress() { Leave(m_Record); }
    // While the operation's own mark is heard at its entry (it has called nothing yet: a
    // callee cannot have run on the object there).
    void SetOpening(bool bOpening) { m_Record.m_bOpening = bOpening; }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

   private:
    Progress m_Record;
  };

 private:
  static VBASE_IMPEXP void Enter(Progress& record);
  static VBASE_IMPEXP void Leave(Progress& record);
  static VBASE_IMPEXP std::atomic<Hook> s_pHook;
};
#endif

class VDispatchScope {
 public:
#ifdef QV_CALL_OUT_SWEEP
  explicit VDispatchScope(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                          const char* function = __builtin_FUNCTION()) {
    ++g_iDispatchDepth;
    Open(file, line, function);
  }
#else
  VDispatchScope() { ++g_iDispatchDepth; }
#endif
  // A mark whose call out the sweeps hear once the caller holds what the callee may drop
  // and has its walk or guard in place: Hear() then, where the callee would run (a
  // VCallOutScope hears once it holds its object). A mark that stands for no host code of
  // its own (its calls out are marked each) never calls Hear().
  struct HeardLater {};
  explicit VDispatchScope(HeardLater) { ++g_iDispatchDepth; }
  // A mark whose callee must not throw, nor any callee under it: a C library calls it (a
  // script run by Lua, whose C frames cannot pass an exception on), or it is a thread's own
  // function, above which nothing takes one (docs/call-outs.md, "Throws").
  struct NoThrow {};
#ifdef QV_CALL_OUT_SWEEP
  explicit VDispatchScope(NoThrow, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                          const char* function = __builtin_FUNCTION())
      : m_bNoThrow(true) {
    ++g_iDispatchDepth;
    VCallOutSweep::EnterNoThrow();
    Open(file, line, function);
  }
  void Hear(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION()) const {
    VCallOutSweep::Heard(file, line, function);
  }
  ~VDispatchScope() {
    --g_iDispatchDepth;
    if (m_bNoThrow) VCallOutSweep::LeaveNoThrow();
  }
#else
  explicit VDispatchScope(NoThrow) { ++g_iDispatchDepth; }
  void Hear() const {}
  ~VDispatchScope() { --g_iDispatchDepth; }
#endif
  VDispatchScope(const VDispatchScope&) = delete;
  VDispatchScope& operator=(const VDispatchScope&) = delete;

#ifdef QV_CALL_OUT_SWEEP
 private:
  // Heard as it is made: a hook that throws leaves nothing of the mark behind.
  void Open(const char* file, unsigned line, const char* function) {
    try {
      VCallOutSweep::Heard(file, line, function);
    } catch (...) {
      --g_iDispatchDepth;
      if (m_bNoThrow) VCallOutSweep::LeaveNoThrow();
      throw;
    }
  }
  bool m_bNoThrow = false;
#endif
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
      : m_Scope(VDispatchScope::HeardLater{}),
        m_pObject(pObject),
        m_Hold(pObject),
        m_pPlace(PlaceOf(pObject)),
        m_InProgress(pObject, m_Hold.IsHeld()) {
    m_InProgress.SetOpening(true);
    m_Scope.Hear(file, line, function);  // the operation's first call out, its object held
    m_InProgress.SetOpening(false);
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
#ifdef QV_CALL_OUT_SWEEP
  VCallOutSweep::InProgress<T> m_InProgress;  // recorded while the hold lasts
#endif
};
