// The object manager base: the host's managers of game entities, their
// collection, the published instance and hub member 1.
#include <gtest/gtest.h>

#include <memory>

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Support/ActAtCallOut.h"
#include "Vision/Vision.h"

namespace {
// A host's manager.
class Manager : public VObjectManagerBase_cl {
 public:
  using VObjectManagerBase_cl::EntityOfAll;
  void Publish() { SetInstance(this); }
};

struct ObjectManager : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override { Vision::DeInit(); }
  static VisBaseEntity_cl* Keyed(const char* key) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    if (key) e->SetEntityKey(key);
    return e;
  }
  static void AnnounceGone(VisBaseEntity_cl* e) {
    VGameObjectDeletedDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted, e);
    QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.TriggerCallbacks(&data);
  }
};
}  // namespace

TEST_F(ObjectManager, EntitiesComeByCreationAndAppending) {
  Manager m;
  EXPECT_EQ(m.GetEntityOfAll()->GetNumEntries(), 0);
  EXPECT_EQ(m.GetEntityOfAll()->GetSize(), 256);
  EXPECT_EQ(m.GetEntityOfAll()->GetGrowBy(), 1024);
  VisBaseEntity_cl* made = m.CreateObject("VisBaseEntity_cl", "Models\\Nothing.model");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetMeshFileName(), "Models\\Nothing.model");
  EXPECT_TRUE(made->GetScaling().isEqual(hkvVec3(1, 1, 1), 0.0f));
  EXPECT_EQ(m.CreateObject("NoSuchClass", nullptr), nullptr);
  m.AppendEntity(7, nullptr);
  VisBaseEntity_cl* given = Keyed("Goblin");
  m.AppendEntity(3, given);
  ASSERT_EQ(m.GetEntityOfAll()->GetNumEntries(), 2);
  EXPECT_EQ(m.GetEntityOfAll()->GetEntry(0), made);
  EXPECT_EQ(m.GetEntityOfAll()->GetEntry(1), given);
  // Keys compare exactly.
  EXPECT_EQ(m.HasEntity("Goblin"), 1);
  EXPECT_EQ(m.HasEntity("goblin"), 0);
  EXPECT_EQ(m.HasEntity(""), 1);  // the created entity has no key
  EXPECT_EQ(m.HasEntity(nullptr), 0);
  Manager empty;
  EXPECT_EQ(empty.HasEntity("Goblin"), 0);
}

TEST_F(ObjectManager, RemovingTakesTheEntityOutOfTheSceneButEmptyingDoesNot) {
  Manager m;
  VisBaseEntity_cl* a = Keyed("A");
  VisBaseEntity_cl* b = Keyed("B");
  VisBaseEntity_cl* c = Keyed("C");
  VisBaseEntity_cl* stranger = Keyed("A");
  for (VisBaseEntity_cl* e : {a, b, c}) m.AppendEntity(0, e);
  EXPECT_EQ(m.RemoveEntity(stranger), 0);
  EXPECT_FALSE(stranger->IsDisposing());
  EXPECT_EQ(m.RemoveEntity(a), 1);
  EXPECT_TRUE(a->IsDisposing());
  EXPECT_EQ(m.RemoveEntity("b"), 0);
  EXPECT_EQ(m.RemoveEntity("B"), 1);
  EXPECT_TRUE(b->IsDisposing());
  EXPECT_EQ(m.RemoveEntity((VisBaseEntity_cl*)nullptr), 0);
  EXPECT_EQ(m.RemoveEntity((const char*)nullptr), 0);
  ASSERT_EQ(m.GetEntityOfAll()->GetNumEntries(), 1);
  m.RemoveAllEntity();
  EXPECT_EQ(m.GetEntityOfAll()->GetNumEntries(), 0);
  EXPECT_FALSE(c->IsDisposing());
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_FALSE(Vision::Game.IsEntityInGame(a));
  EXPECT_TRUE(Vision::Game.IsEntityInGame(c));
}

TEST_F(ObjectManager, AnEntityAnnouncedGoneLeavesEveryCollectionButStaysInTheScene) {
  Manager first, second;
  VisBaseEntity_cl* trap = Keyed("Trap");
  first.AppendEntity(0, trap);
  second.AppendEntity(0, trap);
  AnnounceGone(trap);
  EXPECT_EQ(first.GetEntityOfAll()->GetNumEntries(), 0);
  EXPECT_EQ(second.GetEntityOfAll()->GetNumEntries(), 0);
  EXPECT_FALSE(trap->IsDisposing());
  // Other callbacks of the hub are not its concern.
  first.AppendEntity(0, trap);
  VGameObjectDeletedDataObject_cl other(&QuenvarelCallbacks::Callbacks.OnGameObjectDeleted, trap);
  first.OnHandleCallback(&other);
  EXPECT_EQ(first.GetEntityOfAll()->GetNumEntries(), 1);
}

TEST_F(ObjectManager, AnEntityDisposedByAnyRoadLeavesTheCollection) {
  Manager m;
  m.Publish();
  VisBaseEntity_cl* removed = Keyed("Removed");
  VisBaseEntity_cl* kept = Keyed("Kept");
  m.AppendEntity(0, removed);
  m.AppendEntity(0, kept);
  removed->Remove();
  EXPECT_EQ(m.GetEntityOfAll()->GetNumEntries(), 2);  // still in the game until the frame ends
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(m.HasEntity("Removed"), 0);
  ASSERT_EQ(Manager::EntityOfAll()->GetNumEntries(), 1);
  EXPECT_EQ(Manager::EntityOfAll()->GetEntry(0), kept);
  // Scene unload.
  Vision::UnloadScene();
  EXPECT_EQ(m.GetEntityOfAll()->GetNumEntries(), 0);
  EXPECT_EQ(m.RemoveEntity("Kept"), 0);
  // Shut-down.
  m.AppendEntity(0, Keyed("Late"));
  Vision::DeInit();
  EXPECT_EQ(m.GetEntityOfAll()->GetNumEntries(), 0);
  ASSERT_TRUE(Vision::Init());
}

TEST_F(ObjectManager, ThePublishedManagerAndTheHub) {
  const int handlers = QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.GetCallbackCount();
  EXPECT_EQ(VObjectManagerBase_cl::GetInstance(), nullptr);
  EXPECT_EQ(Manager::EntityOfAll()->GetNumEntries(), 0);
  {
    Manager m;
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.GetCallbackCount(), handlers + 1);
    EXPECT_EQ(VObjectManagerBase_cl::GetInstance(), nullptr);
    m.Publish();
    EXPECT_EQ(VObjectManagerBase_cl::GetInstance(), &m);
    m.AppendEntity(0, Keyed("X"));
    EXPECT_EQ(Manager::EntityOfAll()->GetNumEntries(), 1);
  }
  // A published manager that goes is no longer published, and it left the hub.
  EXPECT_EQ(VObjectManagerBase_cl::GetInstance(), nullptr);
  EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.GetCallbackCount(), handlers);
  EXPECT_EQ(Manager::EntityOfAll()->GetNumEntries(), 0);
}

// A walk over the published manager's collection is heard once it is listed, where the
// host's override would answer the collection: a host that destroys the manager there ends
// the walk, which asks the manager nothing more (before, the hook heard the walk before it
// was listed, and the walk asked the manager freed under it for its collection).
TEST_F(ObjectManager, AManagerDestroyedAtItsWalksCallOutEndsTheWalk) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  auto m = std::make_unique<Manager>();
  m->Publish();
  m->AppendEntity(0, Keyed("X"));
  int visited = 0;
  {
    ActAtFirstCallOut host([&](const VCallOutPlace&) { m.reset(); });
    for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) ++visited;
    EXPECT_TRUE(host.Acted());
  }
  EXPECT_EQ(visited, 0);
  EXPECT_EQ(VObjectManagerBase_cl::GetInstance(), nullptr);
#endif
}
