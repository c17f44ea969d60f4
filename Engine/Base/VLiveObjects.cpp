#include "Base/VLiveObjects.h"

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"

#include <thread>
#include <type_traits>

// Nothing here is built or destroyed at run time: the lists are whole before any static object
// of any library is made and after every one went.
static_assert(std::is_trivially_destructible_v<std::atomic<bool>>, "the registry's lock must have nothing to destroy");
constinit std::atomic<bool> VLiveObjects::s_bBusy{false};
constinit VLiveNode VLiveObjects::s_Lists[VLiveObjects::KIND_COUNT] = {};
constinit VLiveNode VLiveObjects::s_AsideInStorage[VLiveObjects::KIND_COUNT] = {};
constinit VLiveNode VLiveObjects::s_AsideOfClasses[VLiveObjects::KIND_COUNT] = {};

void VLiveObjects::WaitForLock() noexcept {
  do {
    // The other thread holds it for a few stores, or for a walk: a walk yields the processor.
    for (int spin = 0; s_bBusy.load(std::memory_order_relaxed); ++spin)
      if (spin >= 64) std::this_thread::yield();
  } while (s_bBusy.exchange(true, std::memory_order_acquire));
}

template <class T>
uintptr_t VLiveObjects::VirtualTableOf(VLiveNode* pNode) {
  static_assert(std::is_polymorphic_v<T>, "an object of the kind starts with its virtual table's address");
  return reinterpret_cast<uintptr_t>(*reinterpret_cast<void* const*>(VLiveLink<T>::ObjectOf(pNode)));
}

template <class F>
void VLiveObjects::SortOut(const void* pBegin, const void* pEnd, F&& place) {
  const auto begin = reinterpret_cast<uintptr_t>(pBegin), end = reinterpret_cast<uintptr_t>(pEnd);
  auto within = [begin, end](uintptr_t at) { return at >= begin && at < end; };
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    VLiveNode& head = s_Lists[kind];
    for (VLiveNode* n = head.m_iNext ? head.Next() : &head; n != &head;) {
      VLiveNode* next = n->Next();
      if (within(reinterpret_cast<uintptr_t>(n))) {
        Unlink(n);
        place(n, s_AsideInStorage[kind]);
      } else if (within(kind == REF_COUNTED ? VirtualTableOf<VRefCounter>(n) : VirtualTableOf<VTypedObject>(n))) {
        Unlink(n);
        place(n, s_AsideOfClasses[kind]);
      }
      n = next;
    }
  }
}

void VLiveObjects::ForgetLibrary(const void* pBegin, const void* pEnd) {
  Lock();
  SortOut(pBegin, pEnd, [](VLiveNode*, VLiveNode&) {});  // unlinked, each links to itself
  Unlock();
}

void VLiveObjects::SetAside(const void* pBegin, const void* pEnd) {
  Lock();
  SortOut(pBegin, pEnd, [](VLiveNode* n, VLiveNode& aside) { Append(n, aside); });
  Unlock();
}

void VLiveObjects::EndSetAside(bool bLibraryLeft) {
  Lock();
  for (int kind = 0; kind < KIND_COUNT; ++kind) {
    VLiveNode& inStorage = s_AsideInStorage[kind];
    VLiveNode& ofClasses = s_AsideOfClasses[kind];
    if (bLibraryLeft) {
      // The storage went: its nodes are not read. The objects of its classes are still there.
      inStorage.m_iPrev = inStorage.m_iNext = 0;
      while (ofClasses.m_iNext && ofClasses.Next() != &ofClasses) Unlink(ofClasses.Next());
      ofClasses.m_iPrev = ofClasses.m_iNext = 0;
    } else {
      for (VLiveNode* aside : {&inStorage, &ofClasses}) {
        while (aside->m_iNext && aside->Next() != aside) {
          VLiveNode* n = aside->Next();
          Unlink(n);
          Append(n, s_Lists[kind]);
        }
        aside->m_iPrev = aside->m_iNext = 0;
      }
    }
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
