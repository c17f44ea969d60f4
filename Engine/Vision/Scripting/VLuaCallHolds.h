// What running bound calls hold (the binding run-time's own; see VLuaRuntime.h).
//
// A bound call holds the objects it converted from the moment it takes each until the
// call ends, however it ends (it returns, raises, or an allocation it makes runs a
// script's finalizer that raises):
// - a reference on every reference-counted object (VLua::Hold);
// - every object a handle owns (or the owner of a member): when its handle is collected
//   meanwhile (by hand, from a finalizer), its destruction waits for the end of the
//   outermost call holding it (DeferDestruction);
// - a link, a resource or a new object on its way into a handle, and scratch blocks (copies
//   of texts).
// The entries lie on a stack of the thread, outside the C++ frames, each marked with the C
// stack frame of its call. The stack goes with its thread: when the thread ends, what abandoned
// calls left on it is given back and its memory freed. In the C++ build of Lua the destructor gives them back, whether
// the call returns or raises. A C-built Lua's error jumps over the destructor: what the
// abandoned call left is given back by the next bound call or collection on the thread whose
// frame is not below it on the C stack (a call at that depth or nearer the top of the stack,
// under which the abandoned one cannot be running), or by a state's closing, whose frame is
// above it. Giving back runs the deferred destructions, releases the references and frees
// the blocks, so it may destroy an object that only an abandoned call still held: it happens
// where such a call starts (GiveBackAbandoned), before it converts or reads anything, never
// when holds are opened in the middle of a call (a native's text, a pushed handle), whose
// caller may have read an object already. Those take over what abandoned calls left at
// their depth or below instead (it is given back with what the holds' own caller leaves), so
// that the entries' frames never grow toward the top of the stack and a collection deeper
// down cannot give back anything under them.
#pragma once

#include <atomic>
#include <cstdint>

#include "Vision/Scripting/VLuaRuntime.h"

#define VLUA_HIDDEN __attribute__((visibility("hidden")))

namespace VLua {
struct VLuaHeld {
  uintptr_t m_iFrame;            // the C stack frame of the call that holds
  void* m_pObject;               // an object a handle owns, a guarded new object or a block
  void (*m_pfnDestroy)(void*);   // what giving back does with m_pObject (null: nothing)
  VRefCounter* m_pCounter;       // a reference taken, or null
  VWeakRefLink* m_pLink;         // a reference on a link, or null
};
// The thread's entries, oldest first. Bounded: Lua itself refuses C calls nested deeper
// than 200, each holding a few entries.
struct VLuaHeldStack {
  VLuaHeld* m_pEntries = nullptr;
  size_t m_iCount = 0;
  size_t m_iCapacity = 0;
  // Handles refused on the thread because their state was closing: a bound call compares the
  // count before and after its body, and raises and puts it back when its body refused one.
  size_t m_iRefused = 0;
  // Whether the thread is the engine's (VLua::IsEngineThread): 0 not asked yet, or while no
  // thread is; 1 it is; 2 it is not (it never becomes it).
  int8_t m_iEngineThread = 0;
  // The thread's end is to give the stack back (0 not arranged yet, 1 arranged, 2 done).
  int8_t m_iEnd = 0;
};
// Constant-initialised: code that reads it needs no per-thread initialisation call (an
// optimised build would otherwise refer to an initialisation function that does not exist).
extern constinit thread_local VLuaHeldStack g_tHeld __attribute__((tls_model("initial-exec"))) VLUA_HIDDEN;

// Room for one more entry (false: none left).
VLUA_HIDDEN bool GrowHeld();
// Asks which thread is the engine's (see VLua::IsEngineThread) and keeps the calling thread's
// answer once there is one: 1 the calling thread, 2 another thread (or it ended), 0 none yet.
VLUA_HIDDEN int8_t AskEngineThread();
// Whether the calling thread is the engine's.
inline bool OnEngineThread() { return g_tHeld.m_iEngineThread == 1 || AskEngineThread() == 1; }
// Whether another thread is the engine's (or it ended): the run-time refuses the module's work here.
// While no thread is, nothing is refused.
inline bool OffEngineThread() {
  return g_tHeld.m_iEngineThread == 2 || (g_tHeld.m_iEngineThread == 0 && AskEngineThread() == 2);
}
// What a bound call on another thread raises after "Error in <name>, ".
constexpr const char* OTHER_THREAD_TEXT = "not on the engine's thread: the module's objects belong to the engine's thread";
// Set while give-backs wait for the engine's thread (VLua::GiveBackHandedOver).
extern std::atomic<bool> g_bHandedOver VLUA_HIDDEN;
// On the engine's thread, where a call or a collection starts: gives back what other threads
// handed over.
inline void TakeHandedOver() {
  if (g_bHandedOver.load(std::memory_order_relaxed)) GiveBackHandedOver();
}
// Gives back everything that calls which cannot be running under a call at `frame` hold:
// their frames are not above it on the C stack.
VLUA_HIDDEN void GiveBackStale(uintptr_t frame);
// Marks what abandoned calls at `frame` or below left as the call's at `frame` (nothing is
// given back).
VLUA_HIDDEN void AdoptStale(uintptr_t frame);
// Where a call from Lua starts, before it converts or reads anything (pFrame: its
// __builtin_frame_address(0)): gives back what abandoned calls at its depth or below left.
inline void GiveBackAbandoned(const void* pFrame) {
  const uintptr_t frame = reinterpret_cast<uintptr_t>(pFrame);
  if (g_tHeld.m_iCount && g_tHeld.m_pEntries[g_tHeld.m_iCount - 1].m_iFrame <= frame) GiveBackStale(frame);
}
// A handle's owned object whose handle is being collected: when a running call holds it,
// its destruction is deferred to the end of the outermost such call (true); false when no
// call holds it (the caller destroys it now).
VLUA_HIDDEN bool DeferDestruction(void* pObject, void (*pfnDestroy)(void*));

// Giving back may run anything (a destructor, the engine's clean-up, a script): the entry
// leaves the stack first, and the stack is read anew afterwards. A popped entry is cleared:
// nothing stays pointed at from the stack's spare room (a leak check would take an object
// lost elsewhere as still reachable through it).
inline VLuaHeld PopHeld(VLuaHeldStack* pStack) {
  VLuaHeld& slot = pStack->m_pEntries[--pStack->m_iCount];
  const VLuaHeld e = slot;
  slot = VLuaHeld{};
  return e;
}
inline void GiveBack(const VLuaHeld& e) {
  if (e.m_pfnDestroy) e.m_pfnDestroy(e.m_pObject);
  if (e.m_pCounter) e.m_pCounter->Release();
  if (e.m_pLink) e.m_pLink->Release();
}

// The holds of one call: opened where the call starts, given back where it ends.
class VLuaCallHolds {
 public:
  // pFrame: the C stack frame of the function that makes the call (__builtin_frame_address(0)).
  // Opening gives nothing back (see GiveBackAbandoned).
  explicit VLuaCallHolds(const void* pFrame) : m_pStack(&g_tHeld), m_iFrame(reinterpret_cast<uintptr_t>(pFrame)) {
    if (m_pStack->m_iCount && m_pStack->m_pEntries[m_pStack->m_iCount - 1].m_iFrame <= m_iFrame) AdoptStale(m_iFrame);
    m_iBase = m_pStack->m_iCount;
  }
  ~VLuaCallHolds() {
    while (m_pStack->m_iCount > m_iBase) GiveBack(PopHeld(m_pStack));
  }
  VLuaCallHolds(const VLuaCallHolds&) = delete;
  VLuaCallHolds& operator=(const VLuaCallHolds&) = delete;

  // Holds what the handle reaches (nothing for a handle whose object is gone). False when
  // no memory was left for the entry (nothing is held then).
  bool HoldHandle(const VLuaHandle* h) {
    if (!h || !HandleObject(h)) return true;
    // A member's object lives in its owner's: the owner is what must not be destroyed.
    const VLuaHandle* owner = h;
    for (int depth = 0; owner->m_pParent && depth <= 32; ++depth) owner = owner->m_pParent;
    void* owned = owner->m_iOwn ? owner->m_pObject : nullptr;
    VRefCounter* counter = Hold(h);
    if (!owned && !counter) return true;
    if (Push(owned, nullptr, counter, nullptr)) return true;
    if (counter) counter->Release();
    return false;
  }
  // A reference on the counter until the call ends (null: nothing).
  bool HoldCounter(VRefCounter* pCounter) {
    if (!pCounter) return true;
    pCounter->AddRef();
    if (Push(nullptr, nullptr, pCounter, nullptr)) return true;
    pCounter->Release();
    return false;
  }
  // A reference on the link until the call ends (null: nothing).
  bool HoldLink(VWeakRefLink* pLink) {
    if (!pLink) return true;
    pLink->AddRef();
    if (Push(nullptr, nullptr, nullptr, pLink)) return true;
    pLink->Release();
    return false;
  }
  // A new object that goes (pfnDestroy) when the call ends, unless Disarm hands it on
  // first; answers the entry (0: not guarded, no memory left).
  size_t Guard(void* pObject, void (*pfnDestroy)(void*)) {
    if (!pObject || !pfnDestroy || !Push(pObject, pfnDestroy, nullptr, nullptr)) return 0;
    return m_pStack->m_iCount;
  }
  void Disarm(size_t iGuard) {
    if (iGuard == 0 || iGuard > m_pStack->m_iCount) return;
    VLuaHeld& e = m_pStack->m_pEntries[iGuard - 1];
    e.m_pObject = nullptr;
    e.m_pfnDestroy = nullptr;
  }
  // A block of iSize bytes that is freed when the call ends (null: no memory left).
  VLUA_HIDDEN char* Scratch(size_t iSize);

 private:
  bool Push(void* pObject, void (*pfnDestroy)(void*), VRefCounter* pCounter, VWeakRefLink* pLink) {
    if (m_pStack->m_iCount == m_pStack->m_iCapacity && !GrowHeld()) return false;
    m_pStack->m_pEntries[m_pStack->m_iCount++] = {m_iFrame, pObject, pfnDestroy, pCounter, pLink};
    return true;
  }
  VLuaHeldStack* m_pStack;  // the thread's
  uintptr_t m_iFrame;
  size_t m_iBase;
};
}  // namespace VLua
