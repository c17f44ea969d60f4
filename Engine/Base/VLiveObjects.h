// Every live object of the reference-counted (VRefCounter) and typed (VTypedObject) classes,
// whichever library its class lives in: the engine's, the host's and every plug-in's. Each
// object is listed as it is made (its copy too) and unlisted as it is destroyed, by the link
// that both bases carry (VLiveLink): no class can leave it out. So the engine knows every
// object of a library's classes wherever it is held (a smart pointer of the host's, a
// component on an object of the host's own class, a path, a render loop, a resource), and the
// plug-in manager closes a library only when none of them lives (VisPluginManager_cl).
//
// The links are the objects' own: listing allocates nothing, and costs a few instructions
// inline. They are kept inverted, so that no leak checker follows them: an object that only the
// registry reaches is still reported as leaked. The registry lives in the base library's static storage, constant-initialised and with
// nothing to destroy, so it is whole while the process ends and while a library is unloaded. A
// lock guards it (a flag taken by exchange: listing holds it for a few stores): objects of these
// classes are made and destroyed on the engine's thread and in the worker's tasks
// (Base/VThreadedTask.h); a walk that reads the objects themselves (their class) runs on the
// engine's thread once the worker's tasks are waited for, as no object is then half made or
// half destroyed on the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "Base/VBase.h"

class VRefCounter;
class VTypedObject;

// A place in one of the registry's lists. Its links are kept inverted (Hide), never as the
// addresses themselves: a leak checker, which scans memory for addresses, does not take the
// registry for a holder. A list's head starts as zero (empty) and links to itself once used.
struct VLiveNode {
  uintptr_t m_iPrev;
  uintptr_t m_iNext;
  static uintptr_t Hide(const VLiveNode* p) noexcept { return ~reinterpret_cast<uintptr_t>(p); }
  static VLiveNode* Show(uintptr_t i) noexcept { return reinterpret_cast<VLiveNode*>(~i); }
  VLiveNode* Prev() const noexcept { return Show(m_iPrev); }
  VLiveNode* Next() const noexcept { return Show(m_iNext); }
};

class VBASE_IMPEXP VLiveObjects {
 public:
  // The two lists: an object of both kinds (VisTypedEngineObject_cl, a render loop, a task) is
  // on both.
  enum Kind_e { REF_COUNTED = 0, TYPED = 1, KIND_COUNT = 2 };

  // Calls visit(object) with every live object of the kind, the oldest first, under the
  // registry's lock: visit only reads (it must not call out, nor make or destroy an object of
  // these classes). On the engine's thread once the worker's tasks were waited for.
  template <class T, class F>
  static void ForEach(F&& visit);

  // A library leaves the process, its image in [pBegin, pEnd): an object whose storage lies
  // there (its static storage: what its closing does not destroy) goes with it without its
  // destructor, and an object whose class's virtual table lies there (one of its classes that
  // stays allocated after it: its destructor's code goes) is no longer one the registry can
  // read. Both leave the registry now; a destructor that still runs finds its object unlisted.
  static void ForgetLibrary(const void* pBegin, const void* pEnd);
  // The same for a library about to be closed that may stay mapped (another opening holds it:
  // the program links it, or opened it under another name): SetAside takes those objects off
  // the lists, then EndSetAside forgets them when the library left the process, or puts them
  // back on their lists when it is still there. One library at a time, on the engine's thread.
  static void SetAside(const void* pBegin, const void* pEnd);
  static void EndSetAside(bool bLibraryLeft);

  // The links' own steps (VLiveLink).
  static void Enlist(VLiveNode* pNode, Kind_e kind) noexcept {
    Lock();
    Append(pNode, s_Lists[kind]);
    Unlock();
  }
  static void Unlist(VLiveNode* pNode) noexcept {
    Lock();
    Unlink(pNode);
    Unlock();
  }

 private:
  typedef void (*Visit)(VLiveNode* pNode, void* pContext);
  // Takes off the lists each node that lies in [pBegin, pEnd) or whose object's class's virtual
  // table does, and hands it to place(node, the aside list for it). Under the lock.
  template <class F>
  static void SortOut(const void* pBegin, const void* pEnd, F&& place);
  // The address of the virtual table of the class of the object a node of the kind lists.
  template <class T>
  static uintptr_t VirtualTableOf(VLiveNode* pNode);
  static void Walk(Kind_e kind, Visit pfnVisit, void* pContext);
  static void Lock() noexcept {
    if (s_bBusy.exchange(true, std::memory_order_acquire)) WaitForLock();
  }
  static void Unlock() noexcept { s_bBusy.store(false, std::memory_order_release); }
  // Waits until the lock is free and takes it.
  static void WaitForLock() noexcept;
  // Puts a node last on a list (a head is zero while its list was never used).
  static void Append(VLiveNode* pNode, VLiveNode& head) noexcept {
    if (!head.m_iNext) head.m_iPrev = head.m_iNext = VLiveNode::Hide(&head);
    VLiveNode* last = head.Prev();
    pNode->m_iPrev = head.m_iPrev;
    pNode->m_iNext = VLiveNode::Hide(&head);
    last->m_iNext = head.m_iPrev = VLiveNode::Hide(pNode);
  }
  // Off its list, an unlisted node links to itself (unlinking it again changes nothing).
  static void Unlink(VLiveNode* pNode) noexcept {
    pNode->Prev()->m_iNext = pNode->m_iNext;
    pNode->Next()->m_iPrev = pNode->m_iPrev;
    pNode->m_iPrev = pNode->m_iNext = VLiveNode::Hide(pNode);
  }
  static std::atomic<bool> s_bBusy;
  static VLiveNode s_Lists[KIND_COUNT];
  // What SetAside took off: the nodes in the library's storage, and the objects of its classes
  // elsewhere (never read again once the library left, and unlinked one by one then).
  static VLiveNode s_AsideInStorage[KIND_COUNT];
  static VLiveNode s_AsideOfClasses[KIND_COUNT];
};

// The link of one kind of object: listed by its constructor (the copy constructor too),
// unlisted by its destructor; an assignment leaves both objects where they are.
template <class T>
class VLiveLink : private VLiveNode {
 protected:
  VLiveLink() noexcept { VLiveObjects::Enlist(this, Kind()); }
  VLiveLink(const VLiveLink&) noexcept { VLiveObjects::Enlist(this, Kind()); }
  VLiveLink& operator=(const VLiveLink&) noexcept { return *this; }
  ~VLiveLink() { VLiveObjects::Unlist(this); }

 private:
  friend class VLiveObjects;
  static constexpr VLiveObjects::Kind_e Kind();
  static T* ObjectOf(VLiveNode* pNode) { return static_cast<T*>(static_cast<VLiveLink*>(pNode)); }
};

template <>
constexpr VLiveObjects::Kind_e VLiveLink<VRefCounter>::Kind() {
  return VLiveObjects::REF_COUNTED;
}
template <>
constexpr VLiveObjects::Kind_e VLiveLink<VTypedObject>::Kind() {
  return VLiveObjects::TYPED;
}

template <class T, class F>
void VLiveObjects::ForEach(F&& visit) {
  using Visitor = std::remove_reference_t<F>;
  auto each = [](VLiveNode* pNode, void* pContext) { (*static_cast<Visitor*>(pContext))(VLiveLink<T>::ObjectOf(pNode)); };
  Walk(VLiveLink<T>::Kind(), each, const_cast<void*>(static_cast<const void*>(&visit)));
}
