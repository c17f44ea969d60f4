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
