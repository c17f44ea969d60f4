// How a test holds what it made across its calls out: VTestHandle<T>.
//
// At any call out the host may take away what a test made (docs/call-outs.md): a level
// change disposes of every entity at the next safe point (a frame, RunPendingLevelChanges),
// the particle effects are removed, the resources purged or let go of. A test that keeps
// such an object past a call out keeps it by a handle, never by a plain pointer:
//
//   - an engine object (VisTypedEngineObject_cl: an entity, a character, a component, a
//     particle effect, a light...) by the engine's weak reference (Vision/VWeakRef.h): the
//     handle answers null once the engine disposed of it;
//   - any other reference-counted object (a resource: VManagedResource and its kinds) by a
//     reference (VSmartPtr): the host's purge cannot free it while the test holds it, and
//     DeleteAllResources makes it leave its manager but not go (GetParentManager() tells).
//     Such a handle is never taken away: the test lets go of it by Reset() or at its end.
//
// Use:
//   VTestHandle<MyEntity> e = CreateMyEntity();  // or = Vision::Game.CreateEntity(...)
//   e->Prepare();                                 // as a pointer (fails loudly if gone)
//   Vision::RunFrame(0.1f);                       // a call out: the host may act
//   QV_SKIP_IF_TAKEN(e);                          // ends the test if the host took it
//   EXPECT_EQ(e->GetCount(), 1);
//
// QV_SKIP_IF_TAKEN(a, b, ...) ends the test (or the void function it stands in) when any of
// the handles was set and its object is gone since: skipped when the host acted in this run
// (a sweep's run, TestSweep::HostActed), failed when nothing but the test and the library
// ran (a plain run still checks that its objects live). A helper that answers a value asks
// IsTaken() and answers what ends its caller's checks. Where a test expects its object to go
// (it removed it itself), it asks Get() or IsTaken() and checks the answer.
//
// Reading a taken object through the handle (->, *, the conversions to T*, VSmartPtr and
// VWeakRef) does not read freed memory: it prints the stack and aborts, so a test that forgot
// a check after a call out fails where it reads, with the reason. Get() answers null
// instead; operator bool tells whether the object is there. QV_SKIP_IF_GONE(condition) does
// what QV_SKIP_IF_TAKEN does for what the test reaches through the library rather than
// holds (a line's voice, a clip's effect).
//
// Any action of a sweep (tests/Support/TestSweep.h) reaches the tests through these: a test
// that ends its checks here ends them whatever the host did.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <typeinfo>

#include <gtest/gtest.h>

#include "Base/VRefCounter.h"
#include "Support/TestSweep.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisTypedEngineObject_cl.h"

#include "Support/SanitizerRuntime.h"
#ifdef QV_TEST_SANITIZER_STACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace TestHandleDetail {
[[noreturn]] inline void ReadTaken(const char* type) {
  fprintf(stderr,
          "[test-handle] the test read a %s that the host took away: end its checks after the call out "
          "(QV_SKIP_IF_TAKEN, tests/Support/TestHandle.h)\n",
          type);
#ifdef QV_TEST_SANITIZER_STACK
  __sanitizer_print_stack_trace();
#endif
  fflush(stderr);
  std::abort();
}
}  // namespace TestHandleDetail

template <class T>
class VTestHandle {
  static constexpr bool kEngineObject = std::is_base_of_v<VisTypedEngineObject_cl, T>;
  static_assert(kEngineObject || std::is_base_of_v<VRefCounter, T>,
                "a test holds engine objects by weak reference and reference-counted objects by reference");
  using Holder = std::conditional_t<kEngineObject, VWeakRef<T>, VSmartPtr<T>>;

 public:
  VTestHandle() = default;
  VTestHandle(std::nullptr_t) {}
  VTestHandle(T* pObject) : m_Held(pObject), m_bSet(pObject != nullptr) {}
  // From a handle of a derived class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  VTestHandle(const VTestHandle<U>& o) : m_Held(o.Get()), m_bSet(o.m_bSet) {}

  VTestHandle& operator=(T* pObject) {
    m_Held = pObject;
    m_bSet = pObject != nullptr;
    return *this;
  }
  VTestHandle& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  // Lets go (a resource's reference goes): the handle holds nothing and is not taken.
  void Reset() {
    m_Held = nullptr;
    m_bSet = false;
  }

  // The object, or null: none was set, or the host took it away.
  T* Get() const { return m_Held.GetPtr(); }
  explicit operator bool() const { return Get() != nullptr; }
  // An object was set and is gone since.
  bool IsTaken() const { return m_bSet && Get() == nullptr; }

  // The object; a taken one is reported and the program aborts (never a read of freed memory).
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  operator T*() const { return Checked(); }
  // Where a reference or a weak reference is taken (a VSmartPtr or VWeakRef argument), the same.
  template <class U, class = std::enable_if_t<std::is_convertible_v<T*, U*>>>
  operator VSmartPtr<U>() const {
    return VSmartPtr<U>(Checked());
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<T*, U*>>>
  operator VWeakRef<U>() const {
    return VWeakRef<U>(Checked());
  }

 private:
  template <class U>
  friend class VTestHandle;
  T* Checked() const {
    T* p = Get();
    if (!p && m_bSet) TestHandleDetail::ReadTaken(typeid(T).name());
    return p;
  }

  Holder m_Held;
  bool m_bSet = false;
};

namespace TestHandleDetail {
template <class... T>
bool AnyTaken(const VTestHandle<T>&... handles) {
  return (handles.IsTaken() || ...);
}
}  // namespace TestHandleDetail

// Ends the test when the host took away any of these handles' objects (skipped after the
// host's action, failed without one); see above.
#define QV_SKIP_IF_TAKEN(...) QV_TEST_HANDLE_END_IF(::TestHandleDetail::AnyTaken(__VA_ARGS__), #__VA_ARGS__)
// Ends the test when what it reaches through the library is gone (see above).
#define QV_SKIP_IF_GONE(gone) QV_TEST_HANDLE_END_IF(gone, #gone)

#define QV_TEST_HANDLE_END_IF(gone, what)                                                       \
  do {                                                                                          \
    if (gone) {                                                                                 \
      if (::TestSweep::HostActed()) GTEST_SKIP() << "the host took away what the test reads: " what; \
      FAIL() << "gone with no action of the host's: " what;                                     \
    }                                                                                           \
  } while (0)
