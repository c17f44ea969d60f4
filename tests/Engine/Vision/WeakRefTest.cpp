// Weak references to engine objects: cleared on every road by which an object
// leaves, never revived by an object made later in the same memory.
#include "VisionTestSupport.h"

#include "Base/VOnExit.h"

#include <new>
#include <utility>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Support/EngineScopes.h"

namespace {
// A component that reports what a weak reference to its owner answers when it is taken off.
class WatchingComponent : public IVObjectComponent {
 public:
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    if (!pOwner) m_bOwnerReachableAtDetach = m_Owner.IsValid();
    m_Owner = vdynamic_cast<VisBaseEntity_cl>(pOwner);
    IVObjectComponent::SetOwner(pOwner);
  }
  VisBaseEntityWeakRef m_Owner;
  bool m_bOwnerReachableAtDetach = false;
};

using WeakRefTest = EngineTest;
}  // namespace


TEST(WeakRef, EmptyReferenceAnswersNullAndIsNotExpired) {
  VisBaseEntityWeakRef ref;
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(ref.IsExpired());
  EXPECT_TRUE(ref == nullptr);
  VisBaseEntityWeakRef fromNull(nullptr);
  EXPECT_TRUE(ref == fromNull);
}

// Each road by which the engine disposes of an entity, in the host's orders.
TEST_F(WeakRefTest, EveryDisposalRoadClearsTheReference) {
  struct Road {
    const char* name;
    std::function<void(TestEntity*)> dispose;
  } roads[] = {
      {"Remove, then the frame ends", [](TestEntity* e) { e->Remove(); Vision::RunFrame(0.02f); }},
      {"Remove, then the next disposal pass", [](TestEntity* e) { e->Remove(); Vision::Game.DisposeRemovedEntities(); }},
      {"removed during its own think", [](TestEntity* e) { e->onThink = [](TestEntity* self) { self->Remove(); }; Vision::RunFrame(0.02f); }},
      {"scene unload", [](TestEntity*) { Vision::UnloadScene(); }},
      {"DisposeAllEntities at shut-down", [](TestEntity*) { Vision::Game.DisposeAllEntities(); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    TestEntity* e = Create("E");
    VisBaseEntityWeakRef ref = e;
    VWeakRef<TestEntity> typed = e;
    ASSERT_EQ(ref.Get(), e);
    road.dispose(e);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(typed.Get(), nullptr);
    EXPECT_TRUE(ref.IsExpired());
    EXPECT_EQ(TestEntity::s_iAlive, 0);
  }
}

TEST(WeakRef, EngineShutDownClearsTheReference) {
  // However the test ends (the host's exception as the entity is made), the engine stops.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  VisBaseEntityWeakRef ref = Vision::Game.CreateEntity("TestEntity", hkvVec3());
  ASSERT_TRUE(ref.IsValid());
  Vision::DeInit();
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST(WeakRef, UnloadingTheLibraryOfTheClassClearsTheReference) {
  // However the test ends, the plug-in is unloaded and the engine stops with its entities.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const PluginScope plugins;
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(QV_TEST_PLUGIN);
  ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
  VisBaseEntityWeakRef ref = Vision::Game.CreateEntity("TestPluginEntity", hkvVec3());
  VisBaseEntityWeakRef engineEntity = Vision::Game.CreateEntity("TestEntity", hkvVec3());
  ASSERT_TRUE(ref.IsValid());
  ASSERT_TRUE(Vision::Plugins.UnloadEnginePlugin(plugin));
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_TRUE(engineEntity.IsValid());  // only the library's entities went
  Vision::DeInit();
}

TEST_F(WeakRefTest, RemovedEntityAnswersUntilItsDisposalAndDuringIt) {
  TestEntity* e = Create("E");
  VisBaseEntityWeakRef ref = e;
  // Held by the test from its making: the host's exception as it joins leaves it the test's.
  const VSmartPtr<WatchingComponent> watcher = new WatchingComponent();
  ASSERT_TRUE(e->AddComponent(watcher));
  bool seenInDeInit = false;
  e->onDeInit = [&](TestEntity* self) { seenInDeInit = ref.Get() == self; };
  // The hook reads this test's locals: it goes with the test, however the test ends (an
  // entity a host's exception left is disposed of after it).
  const VOnExit unhook([&] {
    if (auto* left = static_cast<TestEntity*>(ref.Get())) left->onDeInit = nullptr;
  });
  e->Remove();
  EXPECT_EQ(ref.Get(), e);  // waits for the end of the frame
  EXPECT_TRUE(ref->IsDisposing());
  Vision::RunFrame(0.02f);
  EXPECT_TRUE(seenInDeInit);
  EXPECT_TRUE(watcher->m_bOwnerReachableAtDetach);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(watcher->m_Owner.Get(), nullptr);
}

TEST_F(WeakRefTest, EntityKeptAliveBySomeoneElseIsStillGoneForWeakReferences) {
  TestEntity* e = Create("E");
  VisBaseEntityWeakRef before = e;
  VisBaseEntityPtr keep = e;
  e->Remove();
  Vision::RunFrame(0.02f);
  ASSERT_EQ(TestEntity::s_iAlive, 1);  // the object lives on, out of the game
  EXPECT_EQ(before.Get(), nullptr);
  VisBaseEntityWeakRef after = keep.GetPtr();  // taken after the disposal: empty from the start
  EXPECT_EQ(after.Get(), nullptr);
  EXPECT_TRUE(keep->AreWeakReferencesCleared());
}

TEST(WeakRef, ObjectDestroyedByItsLastReferenceClearsTheReference) {
  VSmartPtr<VisObject3D_cl> object = new VisObject3D_cl();
  VisObject3DWeakRef ref = object.GetPtr();
  VWeakRef<VisTypedEngineObject_cl> asBase = object.GetPtr();
  ASSERT_TRUE(ref.IsValid());
  object = nullptr;
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(asBase.Get(), nullptr);

  // Also an object destroyed directly, without reference counting.
  auto* plain = new VisObject3D_cl();
  ref = plain;
  delete plain;
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST(WeakRef, ReferenceIsNullBeforeAnyDestructorRuns) {
  struct Probe : VisObject3D_cl {
    VisObject3DWeakRef* pRef = nullptr;
    bool* pNullInDestructor = nullptr;
    ~Probe() override { *pNullInDestructor = pRef->Get() == nullptr; }
  };
  bool nullInDestructor = false;
  VisObject3DWeakRef ref;
  VSmartPtr<Probe> probe = new Probe();
  ref = probe.GetPtr();
  probe->pRef = &ref;
  probe->pNullInDestructor = &nullInDestructor;
  probe = nullptr;
  EXPECT_TRUE(nullInDestructor);
}

TEST(WeakRef, DisposedParticleEffectClearsTheReference) {
  VisParticleGroupManager_cl& manager = VisParticleGroupManager_cl::GlobalManager();
  VisParticleEffectPtr kept = manager.AddEffect(new VisParticleEffect_cl());
  VisObject3DWeakRef disposed = kept.GetPtr();
  kept->DisposeObject();
  EXPECT_EQ(disposed.Get(), nullptr);  // the instance still exists: kept holds it
  VisObject3DWeakRef all = manager.AddEffect(new VisParticleEffect_cl());
  ASSERT_TRUE(all.IsValid());
  manager.RemoveAll();
  EXPECT_EQ(all.Get(), nullptr);
}

TEST_F(WeakRefTest, AnEntityMadeInTheMemoryOfADisposedOneIsNotTakenForIt) {
  VisBaseEntity_cl* first = Vision::Game.CreateEntity("SlotEntity", hkvVec3());
  ASSERT_NE(first, nullptr);
  VisBaseEntityWeakRef ref = first;
  first->Remove();
  Vision::RunFrame(0.02f);
  VisBaseEntity_cl* second = Vision::Game.CreateEntity("SlotEntity", hkvVec3());
  ASSERT_EQ(second, first);  // the same address
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_FALSE(ref == second);
  VisBaseEntityWeakRef fresh = second;
  EXPECT_EQ(fresh.Get(), second);
  second->Remove();
  Vision::RunFrame(0.02f);
}

TEST_F(WeakRefTest, CopiesAndMovesFollowTheSameObject) {
  TestEntity* e = Create("E");
  VWeakRef<TestEntity> original = e;
  VWeakRef<TestEntity> copy = original;
  VisBaseEntityWeakRef asEntity = original;  // to a base class
  VisObject3DWeakRef asObject = asEntity;
  VWeakRef<TestEntity> moved = std::move(copy);
  EXPECT_EQ(copy.Get(), nullptr);  // NOLINT(bugprone-use-after-move): a moved-from reference is empty
  EXPECT_FALSE(copy.IsExpired());
  VWeakRef<TestEntity> assigned;
  assigned = moved;
  VWeakRef<TestEntity> moveAssigned;
  moveAssigned = std::move(assigned);
  for (TestEntity* p : {original.Get(), moved.Get(), moveAssigned.Get()}) EXPECT_EQ(p, e);
  EXPECT_EQ(asEntity.Get(), e);
  EXPECT_EQ(asObject.Get(), e);
  EXPECT_TRUE(original == moved);

  // The references outlive each other in any order; the last one frees the link.
  { VWeakRef<TestEntity> scoped = original; }
  original.Reset();
  EXPECT_EQ(moved.Get(), e);
  e->Remove();
  Vision::RunFrame(0.02f);
  for (TestEntity* p : {moved.Get(), moveAssigned.Get()}) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(asObject.Get(), nullptr);
  VWeakRef<TestEntity> copyOfExpired = moved;
  EXPECT_TRUE(copyOfExpired.IsExpired());
  EXPECT_TRUE(copyOfExpired == original);  // both answer null
  VWeakRef<TestEntity>& same = moved;
  moved = same;  // self-assignment keeps it
  EXPECT_TRUE(moved.IsExpired());
}

TEST_F(WeakRefTest, ReassigningAReferenceLetsGoOfTheOldObject) {
  TestEntity* a = Create("A");
  TestEntity* b = Create("B");
  VisBaseEntityWeakRef ref = a;
  ref = b;
  a->Remove();
  Vision::RunFrame(0.02f);
  EXPECT_EQ(ref.Get(), b);
  ref = nullptr;
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_FALSE(ref.IsExpired());
}

TEST(WeakRef, CopiedObjectsKeepTheirOwnReferences) {
  auto* a = new VisObject3D_cl();
  auto* b = new VisObject3D_cl();
  VisObject3DWeakRef refA = a, refB = b;
  *b = *a;  // copies the object's state, not who refers to it
  EXPECT_EQ(refA.Get(), a);
  EXPECT_EQ(refB.Get(), b);
  delete a;
  EXPECT_EQ(refA.Get(), nullptr);
  EXPECT_EQ(refB.Get(), b);
  EXPECT_FALSE(b->AreWeakReferencesCleared());
  delete b;
  EXPECT_EQ(refB.Get(), nullptr);
}
