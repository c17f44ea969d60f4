// Entity disposal: order, deferral and what the game shows while a pass runs.
#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Vision/VEntityMaker.h"

using ::testing::ElementsAre;

namespace {
std::vector<std::string> Deinits() {
  std::vector<std::string> out;
  for (const std::string& e : Events())
    if (e.rfind("deinit:", 0) == 0) out.push_back(e.substr(7));
  return out;
}

// While an entity's DeInitFunction runs, the game lists no disposed entity but
// that one, and the list, the index and the membership test agree.
void ExpectCleanListDuring(TestEntity* self) {
  const std::vector<VisBaseEntity_cl*>& list = Vision::Game.GetEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), (int)list.size());
  EXPECT_TRUE(Vision::Game.IsEntityInGame(self));
  for (size_t i = 0; i < list.size(); ++i) {
    VisBaseEntity_cl* e = list[i];
    ASSERT_NE(e, nullptr) << "slot " << i;
    EXPECT_EQ(Vision::Game.GetEntity((int)i), e);
    EXPECT_TRUE(Vision::Game.IsEntityInGame(e));
    if (e != self) {
      EXPECT_FALSE(e->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED)) << e->GetEntityKey();
    }
    EXPECT_TRUE(Vision::Game.SearchEntity(e->GetEntityKey()) == nullptr || !e->IsDisposing());
  }
  EXPECT_EQ(Vision::Game.GetEntity((int)list.size()), nullptr);
}
}  // namespace

TEST_F(EngineTest, DisposeAllEntitiesTakesInWhatDeInitFunctionsRemoveAndCreate) {
  std::vector<TestEntity*> e;
  for (const char* key : {"A", "B", "C", "D", "E"}) {
    e.push_back(Create(key));
    e.back()->onDeInit = ExpectCleanListDuring;
  }
  e[3]->Remove();  // queued before the unload: disposed first
  e[0]->onDeInit = [this](TestEntity* self) {
    ExpectCleanListDuring(self);
    // F stays listed until the pass is over, so it goes in a further round, and
    // the H its DeInitFunction creates in one more.
    TestEntity* f = Create("F");
    f->onDeInit = [this](TestEntity* s) {
      ExpectCleanListDuring(s);
      Create("H")->onDeInit = ExpectCleanListDuring;
    };
    // G is removed in the same DeInitFunction: it joins the running pass.
    TestEntity* g = Create("G");
    g->onDeInit = ExpectCleanListDuring;
    g->Remove();
  };
  // Held weakly: an entity the host removed as it was made goes before B's DeInitFunction.
  const VWeakRef<TestEntity> c(e[2]);
  e[1]->onDeInit = [c](TestEntity* self) {
    ExpectCleanListDuring(self);
    if (TestEntity* queued = c.Get()) queued->Remove();  // already queued: no second DeInitFunction
  };
  Vision::Game.DisposeAllEntities();
  EXPECT_THAT(Deinits(), ElementsAre("D", "A", "B", "C", "E", "G", "F", "H"));
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_TRUE(Vision::Game.GetEntities().empty());
  EXPECT_EQ(TestEntity::s_iAlive, 0);
}

TEST_F(EngineTest, FrameEndPassKeepsCreationOrderOfWhatStays) {
  VTestHandle<TestEntity> a = Create("A");
  VTestHandle<TestEntity> b = Create("B");
  VTestHandle<TestEntity> c = Create("C");
  VTestHandle<TestEntity> d = Create("D");
  VTestHandle<TestEntity> added = nullptr;
  // The hooks below read this test's handles: they leave the entities that outlive the test
  // (the host's exception ends it before its frames).
  const VOnExit unhook([&] {
    for (const VTestHandle<TestEntity>* h : {&a, &b, &c, &d, &added})
      if (TestEntity* e = h->Get()) e->onDeInit = nullptr;
  });
  c->Remove();
  a->onThink = [](TestEntity* self) { self->Remove(); };
  // The disposals compare what is left (Get: a level change of the host's disposes of them all).
  c->onDeInit = [&](TestEntity* self) {
    ExpectCleanListDuring(self);
    EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(a.Get(), b.Get(), c.Get(), d.Get()));
  };
  a->onDeInit = [&](TestEntity* self) {
    ExpectCleanListDuring(self);
    EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(a.Get(), b.Get(), d.Get()));  // C is gone
    if (d) d->Remove();
    added = Create("New");
    EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(a.Get(), b.Get(), d.Get(), added.Get()));
  };
  d->onDeInit = [&](TestEntity* self) {
    ExpectCleanListDuring(self);
    EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(b.Get(), d.Get(), added.Get()));
  };
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(b, added);
  EXPECT_THAT(Deinits(), ElementsAre("C", "A", "D"));
  EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(b, added));
  EXPECT_EQ(Vision::Game.GetEntity(1), added);
  EXPECT_EQ(TestEntity::s_iAlive, 2);
  EXPECT_EQ(added->m_iThinks, 0);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(added);
  EXPECT_EQ(added->m_iThinks, 1);
}

TEST_F(EngineTest, AnEntityDestroyedBehindTheGamesBackLeavesTheListAndTheQueue) {
  TestEntity* a = Create("A");
  TestEntity* b = Create("B");
  TestEntity* c = Create("C");
  TestEntity* d = Create("D");
  b->Release();  // the game's own reference: the entity is destroyed while listed
  EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(a, c, d));
  EXPECT_EQ(Vision::Game.GetEntityCount(), 3);
  c->Remove();
  c->Release();  // destroyed while waiting for disposal
  a->onThink = [&](TestEntity*) {
    if (!d) return;
    d->Release();  // destroyed during the think pass, before its turn
    d = nullptr;
    EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
  };
  Vision::RunFrame(0.1f);
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "think:D"), 0);
  EXPECT_TRUE(Deinits().empty());
  EXPECT_THAT(Vision::Game.GetEntities(), ElementsAre(a));
  EXPECT_EQ(TestEntity::s_iAlive, 1);
  Vision::Game.DisposeAllEntities();
  EXPECT_THAT(Deinits(), ElementsAre("A"));
}

TEST_F(EngineTest, QueuedMessagesAreCountedThroughDeliveryWithdrawalAndDisposal) {
  VTestHandle<TestEntity> a = Create("A");
  VTestHandle<TestEntity> b = Create("B");
  VTestHandle<TestEntity> c = Create("C");
  c->onMessage = [](TestEntity* self, int id) {
    if (id != 1) return;
    Vision::Game.PostMsg(self, 2);
    Vision::Game.PostMsg(self, 3);
  };
  Vision::Game.PostMsg(c, 1);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(a, b, c);
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 2);
  EXPECT_EQ(Vision::Game.RemoveMsg(c, 2), 1);
  EXPECT_EQ(Vision::Game.RemoveMsg(c), 1);
  EXPECT_EQ(Vision::Game.RemoveMsg(c), 0);

  // Posted from a DeInitFunction: to an entity disposed in the same pass (withdrawn
  // with it) and to one that stays (delivered next frame).
  a->onDeInit = [&](TestEntity*) {
    Vision::Game.PostMsg(b, 4);
    Vision::Game.PostMsg(c, 5);
    Vision::Game.PostMsg(c, 6);
    b->Remove();
  };
  // The hook reads this test's handles: it leaves A if A outlives the test (the host's
  // exception ends it before the frame).
  const VOnExit unhook([&a] {
    if (TestEntity* e = a.Get()) e->onDeInit = nullptr;
  });
  a->Remove();
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_THAT(Deinits(), ElementsAre("A", "B"));
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 2);
  EXPECT_EQ(Vision::Game.RemoveMsg(c, 6), 1);
  Vision::RunFrame(0.1f);  // would reach the freed B if its message had stayed
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->m_Messages, (std::vector<int>{1, 5}));
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 0);
  EXPECT_EQ(Vision::Game.RemoveMsg(c), 0);
}

// An entity made for an object (its maker, held weakly) that the maker left in the game once
// it went is counted where every entity is disposed of at once; one removed before, one whose
// maker still lives (it goes in the same pass) and one without a maker are not. A maker that
// is not an engine object carries a life of its own (VEntityMakerLife); one disposed of
// already when it is named counts as gone from the start.
TEST_F(EngineTest, EntitiesLeftByMakersThatWentAreCountedWhereEveryEntityGoes) {
  ASSERT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), 0);  // what every test leaves
  // What this test leaves to makers that go is left on purpose, however it ends (the host
  // may end it early): its entities go and the count is forgotten with it.
  const VOnExit leftOnPurpose([] {
    Vision::Game.DisposeAllEntities();
    VisGame_cl::ForgetEntitiesLeftByMakers();
  });
  VTestHandle<TestEntity> gone = Create("Gone");
  VTestHandle<TestEntity> living = Create("Living");
  const VSmartPtr<TestEntity> disposed = Create("Disposed");
  Create("Left")->SetMaker(gone);
  Create("Removed")->SetMaker(gone);
  Create("OfTheLiving")->SetMaker(living);
  VTestHandle<TestEntity> alone = Create("Alone");
  auto life = std::make_unique<VEntityMakerLife>();
  Create("LeftByAnObject")->SetMaker(*life);
  // The host may have removed any of them as they were made (Remove: they go at the next
  // disposal, and searches skip them).
  auto found = [](const char* key) { return Vision::Game.SearchEntity(key) != nullptr; };
  QV_SKIP_IF_GONE(!found("Removed"));
  Vision::Game.SearchEntity("Removed")->Remove();
  gone->Remove();
  disposed->Remove();
  Vision::Game.DisposeRemovedEntities();
  QV_SKIP_IF_TAKEN(living, alone);
  life.reset();
  Create("MadeForTheDisposed")->SetMaker(disposed.GetPtr());
  QV_SKIP_IF_GONE(!found("Left") || !found("LeftByAnObject") || !found("MadeForTheDisposed") || !found("OfTheLiving"));
  EXPECT_FALSE(alone->HasMaker());
  EXPECT_TRUE(Vision::Game.SearchEntity("Left")->IsMakerGone());
  EXPECT_TRUE(Vision::Game.SearchEntity("LeftByAnObject")->IsMakerGone());
  EXPECT_TRUE(Vision::Game.SearchEntity("MadeForTheDisposed")->IsMakerGone());
  EXPECT_FALSE(Vision::Game.SearchEntity("OfTheLiving")->IsMakerGone());
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), 0);  // nothing is counted at a removal
  Vision::Game.DisposeAllEntities();
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), 3);
  EXPECT_THAT(VisGame_cl::GetEntitiesLeftByMakersNamed(), ElementsAre("TestEntity ''", "TestEntity ''", "TestEntity ''"));
  VisGame_cl::ForgetEntitiesLeftByMakers();  // left on purpose
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), 0);
  EXPECT_TRUE(VisGame_cl::GetEntitiesLeftByMakersNamed().empty());
}

// The removal of several components goes on until none is left, in rounds: an entity's
// disposal, RemoveAllComponents and RemoveComponentsOfType take off a component that one coming
// off puts on the object (each told once). One that puts one more on every round does not keep
// the removal going for ever: after VNoThrow::MAX_RUNS rounds the removal ends with a warning
// and the component put on last stays on the object (a disposed entity is out of the game all
// the same); it comes off when the object goes.
TEST_F(EngineTest, ARemovalOfComponentsTakesOffThoseAddedAsOthersComeOffUntilNoneIsLeft) {
  const struct {
    const char* name;
    std::function<void(VisBaseEntity_cl*)> remove;
    bool disposed;
  } removals[] = {
      {"the entity's disposal", [](VisBaseEntity_cl* e) {
         e->Remove();
         Vision::Game.DisposeRemovedEntities();
       },
       true},
      {"RemoveAllComponents", [](VisBaseEntity_cl* e) { e->RemoveAllComponents(); }, false},
      {"RemoveComponentsOfType",
       [](VisBaseEntity_cl* e) { e->RemoveComponentsOfType(V_RUNTIME_CLASS(IVObjectComponent)); }, false},
  };
  const struct {
    const char* name;
    int makes;  // components put on in all
    int left;   // on the object after the removal
  } makers[] = {{"one put on", 1, 0}, {"one more put on every round", 4 * VNoThrow::MAX_RUNS, 1}};
  for (const auto& r : removals)
    for (const auto& m : makers) {
      SCOPED_TRACE(std::string(r.name) + ", " + m.name);
      const auto left = std::make_shared<int>(m.makes);
      const VSmartPtr<VisBaseEntity_cl> held = Create();  // lives on with what is left on it
      ASSERT_NE(held, nullptr);
      // However the test ends, the host puts nothing more on it.
      const VOnExit noMore([&left] { *left = 0; });
      const IVObjectComponentPtr maker = new MakesMoreAsItComesOff(nullptr, left);  // held until its owner has it
      ASSERT_TRUE(held->AddComponent(maker));
      Vision::Error.ClearRecords();
      r.remove(held);
      EXPECT_EQ(Vision::Game.IsEntityInGame(held), !r.disposed);
      EXPECT_EQ(held->GetComponentCount(), m.left);
      EXPECT_EQ(*left, m.left ? m.makes - VNoThrow::MAX_RUNS : 0);
      EXPECT_EQ(CountWarnings("some are still left after"), m.left);
      if (!r.disposed) held->Remove();
    }
}
