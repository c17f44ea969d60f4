#include "Base/VLiveObjects.h"

#include <thread>
#include <type_traits>

// Nothing here is built or destroyed at run time: the lists are whole before any static object
// of any library is made and after every one went.
static_assert(std::is_trivially_destructible_v<std::atomic<bool>>, "the registry's lock must have nothing to destroy");
constinit std::atomic<bool> VLiveObjects::s_bBusy{false};
constinit VLiveNode VLiveObjects::s_Lists[VLiveObjects::KIND_COUNT] = {};

void VLiveObjects::WaitForLock() noexcept {
  do {
    // The other thread holds it for a few stores, or for a walk: a walk yields the processor.
    for (int spin = 0; s_bBusy.load(std::memory_order_relaxed); ++spin)
      if (spin >= 64) std::this_thread::yield();
  } while (s_bBusy.exchange(true, std::memory_order_acquire));
}

void VLiveObjects::ForgetStorage(const void* pBegin, const void* pEnd) {
  const auto begin = reinterpret_cast<uintptr_t>(pBegin), end = reinterpret_cast<uintptr_t>(pEnd);
  Lock();
  for (VLiveNode& head : s_Lists)
    for (VLiveNode* n = head.m_iNext ? head.Next() : &head; n != &head;) {
      VLiveNode* next = n->Next();
      const auto at = reinterpret_cast<uintptr_t>(n);
      if (at >= begin && at < end) Unlink(n);
      n = next;
    }
  Unlock();
}

void VLiveObjects::Walk(Kind_e kind, Visit pfnVisit, void* pContext) {
  VLiveNode& head = s_Lists[kind];
  Lock();
  // The lock goes however the walk ends (a visit that throws, an allocation refused).
  struct Release {
    ~Release() { Unlock(); }
  } release;
  for (VLiveNode* n = head.m_iNext ? head.Next() : &head; n != &head; n = n->Next()) pfnVisit(n, pContext);
}
