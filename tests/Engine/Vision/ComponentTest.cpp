#include "VisionTestSupport.h"

#include "Base/VOnExit.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VDispatch.h"
#include "Support/ActAtCallOut.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisStaticMeshInstance_cl.h"

TEST_F(EngineTest, ComponentsAttachDetachAndAreFoundByType) {
  TestEntity* e = Create("E");
  VSmartPtr<TestComponent> c = new TestComponent;
  VSmartPtr<DerivedTestComponent> d = new DerivedTestComponent;
  d->SetComponentName("Second");
  ASSERT_TRUE(e->AddComponent(c));
  ASSERT_TRUE(e->AddComponent(d));
  EXPECT_EQ(c->GetOwner(), e);
  EXPECT_EQ(e->GetComponentCount(), 2);
  EXPECT_EQ(e->GetComponentOfType<TestComponent>(), c.GetPtr());
  EXPECT_EQ(e->GetComponentOfType<DerivedTestComponent>(), d.GetPtr());
  EXPECT_EQ(e->GetComponentOfBaseType(V_RUNTIME_CLASS(IVObjectComponent)), c.GetPtr());
  EXPECT_EQ(e->GetComponentByName("second"), d.GetPtr());
  EXPECT_EQ(c->GetRefCount(), 2);  // ours and the owner's

  // A component has one owner.
  TestEntity* other = Create("O");
  Vision::Error.ClearRecords();
  EXPECT_FALSE(other->AddComponent(c));
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);

  EXPECT_TRUE(e->RemoveComponent(c));
  EXPECT_FALSE(e->RemoveComponent(c));
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(c->m_OwnerCalls, (std::vector<VisTypedEngineObject_cl*>{e, nullptr}));
  EXPECT_EQ(c->GetRefCount(), 1);
  EXPECT_EQ(e->RemoveComponentsOfType(V_RUNTIME_CLASS(TestComponent)), 1);
  EXPECT_EQ(e->GetComponentCount(), 0);
}

TEST_F(EngineTest, RefusedComponentIsNotAddedAndTheReasonIsReported) {
  TestEntity* e = Create("E");
  auto* c = new TestComponent;
  VSmartPtr<TestComponent> keep = c;
  c->m_bRefuse = true;
  Vision::Error.ClearRecords();
  EXPECT_FALSE(e->AddComponent(c));
  EXPECT_EQ(e->GetComponentCount(), 0);
  EXPECT_TRUE(c->m_OwnerCalls.empty());
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_NE(Vision::Error.GetWarnings()[0].find("Component can only be attached to entities"), std::string::npos);

  // A component on a component is refused by the test class's own rule.
  VSmartPtr<TestComponent> host = new TestComponent;
  VSmartPtr<TestComponent> guest = new TestComponent;
  EXPECT_FALSE(host->AddComponent(guest));
  EXPECT_FALSE(e->AddComponent(nullptr));
}

TEST_F(EngineTest, DisposedEntityReleasesItsComponentsAfterDeInit) {
  TestEntity* e = Create("E");
  VSmartPtr<TestComponent> c = new TestComponent;  // held until its owner has it
  e->AddComponent(c);
  c = nullptr;
  e->Remove();
  Vision::RunFrame(0.0f);
  EXPECT_EQ(TestComponent::s_iAlive, 0);
  EXPECT_EQ(TestEntity::s_iAlive, 0);
}

namespace {
// A component that records its owners and, when it throws, throws as it loses its owner.
struct OwnerRecorder : IVObjectComponent {
  explicit OwnerRecorder(bool throws) : m_bThrows(throws) {}
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    m_Owners.push_back(pOwner);
    if (!pOwner && m_bThrows) throw std::runtime_error("component failed");
  }
  bool m_bThrows;
  std::vector<VisTypedEngineObject_cl*> m_Owners;
};
}  // namespace

// An object whose components are still on when its last reference goes takes them off in its
// destructor. A component that throws there cannot pass the exception on (the program would
// end): the engine reports it and takes the other components off all the same.
TEST_F(EngineTest, AComponentThrowingAsItsDestroyedObjectLetsItGoIsReported) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  const std::string text = "<ParticleEffect><Group lifetime='1'/></ParticleEffect>";
  ASSERT_TRUE(file->ParseText(text.data(), text.size()));
  file->SetLoaded(true);
  struct Case {
    const char* name;
    std::function<VSmartPtr<VisTypedEngineObject_cl>()> make;  // held by the test alone
  } cases[] = {
      {"a particle effect taken out of its manager without disposal",
       [&] {
         VisParticleEffectPtr e = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
         VisParticleGroupManager_cl::GlobalManager().RemoveEffect(e);
         return VSmartPtr<VisTypedEngineObject_cl>(e);
       }},
      {"a light never disposed of", [] { return VSmartPtr<VisTypedEngineObject_cl>(new VisLightSource_cl(VIS_LIGHT_POINT)); }},
      {"a component holding components", [] { return VSmartPtr<VisTypedEngineObject_cl>(new OwnerRecorder(false)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VSmartPtr<VisTypedEngineObject_cl> object = c.make();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetRefCount(), 1);
    VisTypedEngineObject_cl* const at = object.GetPtr();
    VSmartPtr<OwnerRecorder> before = new OwnerRecorder(false), throwing = new OwnerRecorder(true), after = new OwnerRecorder(false);
    // Taken off from the last: the ones before and after the throwing component.
    ASSERT_TRUE(object->AddComponent(before));
    ASSERT_TRUE(object->AddComponent(throwing));
    ASSERT_TRUE(object->AddComponent(after));
    Vision::Error.ClearRecords();
    object = nullptr;  // destroyed
    for (const OwnerRecorder* r : {before.GetPtr(), throwing.GetPtr(), after.GetPtr()}) {
      EXPECT_EQ(r->m_Owners, (std::vector<VisTypedEngineObject_cl*>{at, nullptr}));
      EXPECT_EQ(r->GetOwner(), nullptr);
      EXPECT_EQ(r->GetRefCount(), 1);  // the test's alone
    }
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_NE(Vision::Error.GetWarnings()[0].find("threw as it came off its destroyed object"), std::string::npos);
    EXPECT_NE(Vision::Error.GetWarnings()[0].find("component failed"), std::string::npos);
  }
}

// A component that throws as its object is disposed of passes the exception on to the
// caller; the object leaves the world all the same: its weak references are cleared and it
// is off the engine's lists (none of it stays behind to be drawn, found or disposed again).
TEST_F(EngineTest, AComponentThrowingAtItsObjectsDisposalLeavesTheObjectOutOfTheWorld) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  const std::string text = "<ParticleEffect><Group lifetime='1'/></ParticleEffect>";
  ASSERT_TRUE(file->ParseText(text.data(), text.size()));
  file->SetLoaded(true);
  VisParticleGroupManager_cl& particles = VisParticleGroupManager_cl::GlobalManager();
  struct Case {
    const char* name;
    std::function<VSmartPtr<VisTypedEngineObject_cl>()> make;
    std::function<void(VisTypedEngineObject_cl*)> dispose;
    std::function<bool(VisTypedEngineObject_cl*)> listed;  // still on the engine's list
  } cases[] = {
      {"a light",
       [] {
         VSmartPtr<VisLightSource_cl> l = new VisLightSource_cl(VIS_LIGHT_POINT);
         Vision::Game.AddLightSource(l);
         return VSmartPtr<VisTypedEngineObject_cl>(l.GetPtr());
       },
       [](VisTypedEngineObject_cl* o) { static_cast<VisLightSource_cl*>(o)->DisposeObject(); },
       [](VisTypedEngineObject_cl*) { return Vision::Game.GetLightSourceCount() > 0; }},
      {"a static mesh instance",
       [] { return VSmartPtr<VisTypedEngineObject_cl>(VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3(), "Wall")); },
       [](VisTypedEngineObject_cl* o) { static_cast<VisStaticMeshInstance_cl*>(o)->DisposeObject(); },
       [](VisTypedEngineObject_cl*) { return Vision::Game.GetStaticMeshInstanceCount() > 0; }},
      {"a mesh-buffer object", [] { return VSmartPtr<VisTypedEngineObject_cl>(new VisMeshBufferObject_cl()); },
       [](VisTypedEngineObject_cl* o) { static_cast<VisMeshBufferObject_cl*>(o)->DisposeObject(); },
       [](VisTypedEngineObject_cl*) { return false; }},
      {"a particle effect",
       [&] { return VSmartPtr<VisTypedEngineObject_cl>(file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0)); },
       [](VisTypedEngineObject_cl* o) { static_cast<VisParticleEffect_cl*>(o)->DisposeObject(); },
       [&](VisTypedEngineObject_cl* o) { return particles.IsLive(static_cast<VisParticleEffect_cl*>(o)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VSmartPtr<VisTypedEngineObject_cl> object = c.make();
    ASSERT_NE(object, nullptr);
    VSmartPtr<OwnerRecorder> before = new OwnerRecorder(false), throwing = new OwnerRecorder(true);
    ASSERT_TRUE(object->AddComponent(before));
    ASSERT_TRUE(object->AddComponent(throwing));  // taken off first
    const VWeakRef<VisTypedEngineObject_cl> weak(object.GetPtr());
    ASSERT_TRUE(c.listed(object) || std::string(c.name) == "a mesh-buffer object");
    EXPECT_THROW(c.dispose(object), std::runtime_error);
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_FALSE(c.listed(object));
    EXPECT_EQ(throwing->GetOwner(), nullptr);
    // The component the exception did not reach comes off with the object.
    Vision::Error.ClearRecords();
    object = nullptr;
    EXPECT_EQ(before->GetOwner(), nullptr);
    EXPECT_EQ(before->GetRefCount(), 1);
    EXPECT_TRUE(Vision::Error.GetWarnings().empty());
  }
}

// An entity disposed of whose DeInitFunction throws and two of whose components throw as they
// come off: every step of its disposal runs, the first exception (the DeInitFunction's) goes
// on to the frame's caller and the later ones are reported as warnings. The entity leaves
// the game whole: off the list, its weak references cleared, every component off, its child
// let go of, the entity itself gone.
TEST_F(EngineTest, AnEntityWhoseDisposalThrowsLeavesTheGameWhole) {
  TestEntity* e = Create("E");
  e->onDeInit = [](TestEntity*) { throw std::runtime_error("deinit failed"); };
  // Its DeInitFunction throws in the test's frame only: left by a test that ended early (the
  // host's exception), the entity goes quietly with the engine.
  const VWeakRef<TestEntity> throwing(e);
  const VOnExit quietAtTheEnd([&throwing] {
    if (TestEntity* t = throwing.Get()) t->onDeInit = nullptr;
  });
  VSmartPtr<OwnerRecorder> quiet = new OwnerRecorder(false), second = new OwnerRecorder(true), first = new OwnerRecorder(true);
  for (OwnerRecorder* c : {quiet.GetPtr(), second.GetPtr(), first.GetPtr()}) ASSERT_TRUE(e->AddComponent(c));  // off from the last
  VTestHandle<TestEntity> child = Create("Child");
  child->AttachToParent(e);
  const VisBaseEntityWeakRef weak(e);
  const int alive = TestEntity::s_iAlive;
  e->Remove();
  Vision::Error.ClearRecords();
  std::string thrown;
  try {
    Vision::RunFrame(0.1f);
  } catch (const std::runtime_error& x) {
    thrown = x.what();
  }
  EXPECT_EQ(thrown, "deinit failed");
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(TestEntity::s_iAlive, alive - 1);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
  for (const OwnerRecorder* c : {quiet.GetPtr(), second.GetPtr(), first.GetPtr()}) {
    EXPECT_EQ(c->GetOwner(), nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);  // the test's alone
  }
  QV_SKIP_IF_TAKEN(child);
  EXPECT_EQ(child->GetParent(), nullptr);
  size_t reported = 0;
  for (const std::string& w : Vision::Error.GetWarnings()) reported += w.find("component failed") != std::string::npos;
  EXPECT_EQ(reported, 2u);
  // The engine goes on between frames.
  EXPECT_TRUE(Vision::RunFrame(0.1f));
}

#ifdef QV_CALL_OUT_SWEEP
namespace {
// Counts the calls out the sweeps hear meanwhile (a sweep's hook in place goes on hearing).
struct CountHeard {
  CountHeard() : m_Previous(VCallOutSweep::GetHook()) {
    s_iHeard = 0;
    s_Previous = m_Previous;
    VCallOutSweep::SetHook([](const VCallOutPlace& place) {
      if (s_Previous) s_Previous(place);
      ++s_iHeard;
    });
  }
  ~CountHeard() { VCallOutSweep::SetHook(m_Previous); }
  CountHeard(const CountHeard&) = delete;
  CountHeard& operator=(const CountHeard&) = delete;
  static inline int s_iHeard = 0;
  static inline VCallOutSweep::Hook s_Previous = nullptr;
  VCallOutSweep::Hook m_Previous;
};
}  // namespace
#endif

// The sweeps hear a move or an attachment where a host's code may run there: the moved
// object's class or the component's is the library's or the host's. An object of the
// engine's own class with only the engine's components runs the engine's code alone, and
// nothing is heard (before, every move of a held object and every attachment was heard, and
// a sweep acted where no callee of a host's runs).
TEST_F(EngineTest, AMoveOrAnAttachmentThatRunsOnlyTheEnginesCodeIsNotHeard) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  struct Case {
    const char* name;
    const char* entityClass;
    bool hostComponent;
    bool heard;
  } cases[] = {
      {"the engine's entity, the engine's component", "VisBaseEntity_cl", false, false},
      {"the engine's entity, the host's component", "VisBaseEntity_cl", true, true},
      {"the host's entity, the engine's component", "TestEntity", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisBaseEntity_cl* e = Vision::Game.CreateEntity(c.entityClass, hkvVec3(0, 0, 0));
    ASSERT_NE(e, nullptr);
    VSmartPtr<IVObjectComponent> component = c.hostComponent ? new TestComponent : new IVObjectComponent;
    {
      CountHeard count;
      ASSERT_TRUE(e->AddComponent(component));
      EXPECT_EQ(CountHeard::s_iHeard > 0, c.hostComponent) << "attaching";  // the component's code alone runs
    }
    {
      CountHeard count;
      e->SetPosition(hkvVec3(1, 2, 3));
      EXPECT_EQ(CountHeard::s_iHeard > 0, c.heard) << "moving";
    }
    {
      CountHeard count;
      ASSERT_TRUE(e->RemoveComponent(component));
      EXPECT_EQ(CountHeard::s_iHeard > 0, c.hostComponent) << "detaching";
    }
    e->DisposeObject();
  }
#endif
}

// A callee's exception where a component's removal is heard, before the component's own code
// ran, goes on to the caller; the component is told all the same that it lost its owner, so
// what it set up for the owner comes off with it (before, it was only cut off its owner and
// never heard it, and stayed set up for it for good).
TEST_F(EngineTest, AComponentWhoseRemovalACalleeInterruptsAsItIsHeardIsToldAllTheSame) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  TestEntity* e = Create("E");
  const VSmartPtr<TestComponent> c = new TestComponent;
  ASSERT_TRUE(e->AddComponent(c));
  c->m_OwnerCalls.clear();
  {
    const ActAtCallOutIn host("RemoveComponent", 1, [] { throw std::runtime_error("the host's own"); });
    EXPECT_THROW(e->RemoveComponent(c), std::runtime_error);
    ASSERT_TRUE(host.Acted());
  }
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(e->GetComponentCount(), 0);
  EXPECT_EQ(c->m_OwnerCalls, std::vector<VisTypedEngineObject_cl*>{nullptr});
#endif
}
