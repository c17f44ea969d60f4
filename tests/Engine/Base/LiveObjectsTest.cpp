// The list of every live object of the reference-counted and typed classes (Base/VLiveObjects.h):
// each object is listed by its constructor (a copy's too) and unlisted by its destructor, whatever
// its class; an assignment moves nothing; an object whose storage goes without its destructor
// (a library's static storage as the library is closed) leaves the list first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "Base/VLiveObjects.h"
#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"
#include "Support/SanitizerRuntime.h"

#ifdef QV_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#include <cstdlib>
#endif

namespace {
class Counted : public VRefCounter {};
class Typed : public VTypedObject {};
class Both : public VTypedObject, public VRefCounter {};

template <class T>
int Listed(const void* object) {
  int n = 0;
  VLiveObjects::ForEach<T>([&](T* o) { n += dynamic_cast<const void*>(o) == object ? 1 : 0; });
  return n;
}
// How often an object is on each list: {reference-counted, typed}.
std::vector<int> Lists(const void* object) { return {Listed<VRefCounter>(object), Listed<VTypedObject>(object)}; }
}  // namespace

TEST(LiveObjects, AnObjectIsListedFromItsConstructionToItsDestructionOnItsKindsLists) {
  const struct {
    const char* name;
    std::vector<int> lists;  // on the reference-counted list, on the typed list
    std::function<std::shared_ptr<void>()> make;
  } cases[] = {
      {"reference-counted", {1, 0}, [] { return std::shared_ptr<void>(new Counted(), [](void* p) { delete static_cast<Counted*>(p); }); }},
      {"typed", {0, 1}, [] { return std::shared_ptr<void>(new Typed(), [](void* p) { delete static_cast<Typed*>(p); }); }},
      {"both", {1, 1}, [] { return std::shared_ptr<void>(new Both(), [](void* p) { delete static_cast<Both*>(p); }); }},
      {"a copy", {1, 1}, [] {
         const Both original;
         return std::shared_ptr<void>(new Both(original), [](void* p) { delete static_cast<Both*>(p); });
       }},
      {"on the stack", {1, 0}, [] {
         // Made in storage of its own and destroyed by hand, as an automatic object is.
         auto storage = std::shared_ptr<unsigned char[]>(new unsigned char[sizeof(Counted)]);
         new (storage.get()) Counted();
         return std::shared_ptr<void>(storage.get(), [storage](void* p) { static_cast<Counted*>(p)->~Counted(); });
       }},
  };
  for (const auto& c : cases) {
    std::shared_ptr<void> object = c.make();
    const void* at = object.get();
    EXPECT_EQ(Lists(at), c.lists) << c.name;
    object.reset();
    EXPECT_EQ(Lists(at), (std::vector<int>{0, 0})) << c.name;
  }
}

// An assignment leaves both objects listed once each, and the oldest comes first.
TEST(LiveObjects, AnAssignmentMovesNothingAndTheOldestComesFirst) {
  Both a, b;
  a = b;
  EXPECT_EQ(Lists(&a), (std::vector<int>{1, 1}));
  EXPECT_EQ(Lists(&b), (std::vector<int>{1, 1}));
  std::vector<const void*> order;
  VLiveObjects::ForEach<VTypedObject>([&](VTypedObject* o) {
    const void* at = dynamic_cast<const void*>(o);
    if (at == &a || at == &b) order.push_back(at);
  });
  EXPECT_EQ(order, (std::vector<const void*>{&a, &b}));
}

// Storage that goes without its objects' destructors (a library's static storage as the library
// is closed) takes them off the list first; a destructor that runs afterwards finds its object
// off the list, and the others stay listed.
TEST(LiveObjects, ObjectsInStorageThatGoesLeaveTheListAndTheirDestructorsFindThemOff) {
  alignas(Both) static unsigned char storage[2 * sizeof(Both)];
  Both* inside[2] = {new (storage) Both(), new (storage + sizeof(Both)) Both()};
  const Both before, after;
  VLiveObjects::ForgetLibrary(storage, storage + sizeof(storage));
  for (Both* o : inside) EXPECT_EQ(Lists(o), (std::vector<int>{0, 0}));
  EXPECT_EQ(Lists(&before), (std::vector<int>{1, 1}));
  EXPECT_EQ(Lists(&after), (std::vector<int>{1, 1}));
  for (Both* o : inside) o->~Both();
  const Both later;
  EXPECT_EQ(Lists(&before), (std::vector<int>{1, 1}));
  EXPECT_EQ(Lists(&after), (std::vector<int>{1, 1}));
  EXPECT_EQ(Lists(&later), (std::vector<int>{1, 1}));
}

namespace {
// A class of a library about to be closed (the objects set aside by the virtual table of their class).
class OfTheClosedLibrary : public VTypedObject, public VRefCounter {};
}  // namespace

// A library about to be closed: what lies in its storage and the objects of its classes elsewhere
// are set aside, off the lists. If the library left, they stay off (their destructors, should they
// run, find them off); if another opening keeps it mapped, they are listed again. The other
// objects stay listed throughout, and objects made afterwards are listed.
TEST(LiveObjects, WhatALibraryHoldsIsSetAsideAndForgottenOnlyIfTheLibraryLeft) {
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "the library left" : "the library stays mapped");
    alignas(Both) static unsigned char storage[sizeof(Both)];
    Both* inStorage = new (storage) Both();
    auto ofClasses = std::make_unique<OfTheClosedLibrary>();
    const Both other;
    // Its classes' virtual tables: from the lowest to past the highest of the object's two.
    const auto vtable = [](const void* subobject) { return *reinterpret_cast<const unsigned char* const*>(subobject); };
    const unsigned char* a = vtable(static_cast<const VTypedObject*>(ofClasses.get()));
    const unsigned char* b = vtable(static_cast<const VRefCounter*>(ofClasses.get()));
    const unsigned char* classesBegin = std::min(a, b);
    const unsigned char* classesEnd = std::max(a, b) + 1;
    // Both stretches at once stand for the library's image.
    VLiveObjects::SetAside(storage, storage + sizeof(storage));
    VLiveObjects::EndSetAside(false);  // (the storage alone, put back: as before)
    EXPECT_EQ(Lists(inStorage), (std::vector<int>{1, 1}));
    VLiveObjects::SetAside(classesBegin, classesEnd);
    EXPECT_EQ(Lists(ofClasses.get()), (std::vector<int>{0, 0}));
    EXPECT_EQ(Lists(inStorage), (std::vector<int>{1, 1}));
    EXPECT_EQ(Lists(&other), (std::vector<int>{1, 1}));
    VLiveObjects::EndSetAside(left);
    const std::vector<int> setAside = left ? std::vector<int>{0, 0} : std::vector<int>{1, 1};
    EXPECT_EQ(Lists(ofClasses.get()), setAside);
    EXPECT_EQ(Lists(&other), (std::vector<int>{1, 1}));
    ofClasses.reset();
    inStorage->~Both();
    const Both later;
    EXPECT_EQ(Lists(&other), (std::vector<int>{1, 1}));
    EXPECT_EQ(Lists(&later), (std::vector<int>{1, 1}));
  }
}

// The registry is no holder: objects of these classes that nothing else reaches are still
// leaks the leak checker reports (each case in a child process of its own, whose leak check
// tells). Each case leaves several, since the last one made may still be found on the stack.
TEST(LiveObjects, AnObjectOnlyTheRegistryReachesIsReportedAsLeaked) {
#ifndef QV_TEST_ASAN
  GTEST_SKIP() << "the leak checker runs in the sanitizer tree";
#else
  const struct {
    const char* name;
    bool leaks;
    std::function<void()> make;
  } cases[] = {
      {"reference-counted", true, [] { for (int i = 0; i < 8; ++i) (void)new Counted(); }},
      {"typed", true, [] { for (int i = 0; i < 8; ++i) (void)new Typed(); }},
      {"both", true, [] { for (int i = 0; i < 8; ++i) (void)new Both(); }},
      {"none left", false, [] { for (int i = 0; i < 8; ++i) delete new Both(); }},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(
        {
          c.make();
          // Whatever the run-time's own options, the answer is the child's exit code.
          const int leaks = __lsan_do_recoverable_leak_check();
          std::_Exit(leaks ? 3 : 0);
        },
        ::testing::ExitedWithCode(c.leaks ? 3 : 0), "")
        << c.name;
#endif
}
