/*
 * Exercises an entity's life in the game: making by class name, search by key, thinking, model
 * names, removal and disposal. Remove only marks an entity, which searches then pass over at once;
 * it stays listed and alive until a frame's end or DisposeRemovedEntities disposes of it. Results
 * are read from the shared Events() log, where order matters, from counts of living objects, and
 * from actions hung on an entity's think function. Where an entity is read after a frame, several
 * tests hold it in a handle and check that first.
 */
#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>

#include "Base/VOnExit.h"

using ::testing::ElementsAre;

TEST_F(EngineTest, FactoryBuildsEntityByClassNameAndSetsItUpBeforeInit) {
  // The lower-case name still finds TestEntity, so class names match without regard to case. Of
  // the four property pieces, "broken" has no '=' and "=x" has no name, which leaves Speed and
  // Name.
  auto* e = static_cast<TestEntity*>(
      Vision::Game.CreateEntity("testentity", hkvVec3(1, 2, 3), "Models\\Gate.model", "Speed=5;Name=Door;broken;=x"));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsOfType(V_RUNTIME_CLASS(TestEntity)));
  EXPECT_EQ(e->m_vPosAtInit, hkvVec3(1, 2, 3));
  EXPECT_EQ(e->m_sMeshAtInit, "Models\\Gate.model");
  EXPECT_TRUE(e->HasMesh());
  EXPECT_STREQ(e->GetEntityProperty("Speed"), "5");
  EXPECT_STREQ(e->GetEntityProperty("Name"), "Door");
  EXPECT_EQ(e->GetEntityProperties().size(), 2u);  // pairs without a name or '=' are ignored
  EXPECT_EQ(e->GetEntityProperty("broken"), nullptr);
  EXPECT_TRUE(Vision::Game.IsEntityInGame(e));
  // The text after the colon is the entity's key, still empty because nothing has given it one by
  // the time InitFunction runs.
  EXPECT_EQ(Events(), std::vector<std::string>{"init:"});
}

TEST_F(EngineTest, FactoryRefusesUnknownAndNonEntityClasses) {
  struct Case {
    const char* cls;
    const char* warning;
  } cases[] = {
      {"NoSuchClass", "unknown class 'NoSuchClass'"},
      {"VisObject3D_cl", "is not an entity class"},  // abstract and not an entity
      {"VAction", "is not an entity class"},         // creatable, but not an entity
      {"TestComponent", "is not an entity class"},
      {nullptr, "unknown class ''"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that exactly one warning means one from this refusal, and the
    // entry at index 0 belongs to it.
    Vision::Error.ClearRecords();
    EXPECT_EQ(Vision::Game.CreateEntity(c.cls, hkvVec3(0, 0, 0)), nullptr) << (c.cls ? c.cls : "null");
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_NE(Vision::Error.GetWarnings()[0].find(c.warning), std::string::npos) << Vision::Error.GetWarnings()[0];
  }
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  // A refused component class must leave no instance behind either, so its living objects are
  // counted as well as the entities.
  EXPECT_EQ(TestComponent::s_iAlive, 0);
}

TEST_F(EngineTest, SearchEntityByKeyKeyListAndType) {
  TestEntity* a = Create("Door");
  TestEntity* b = Create("door");
  // Shares the key but is of the base class, so the type filter has something to leave out: three
  // matches for "door" without it, two with it.
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0))->SetEntityKey("Door");
  TestEntity* c = Create("Lamp");
  // Both a and b match when case is ignored; the single search gives the one created first.
  EXPECT_EQ(Vision::Game.SearchEntity("DOOR"), a);
  EXPECT_EQ(Vision::Game.SearchEntity("Lamp"), c);
  EXPECT_EQ(Vision::Game.SearchEntity("nothing"), nullptr);
  EXPECT_EQ(Vision::Game.SearchEntity(nullptr), nullptr);
  std::vector<VisBaseEntity_cl*> found;
  EXPECT_EQ(Vision::Game.SearchEntity("door", found), 3);
  found.clear();
  EXPECT_EQ(Vision::Game.SearchEntity("door", found, V_RUNTIME_CLASS(TestEntity)), 2);
  EXPECT_THAT(found, ElementsAre(a, b));
  found.clear();
  // The finds of all keys add up: one for "Lamp", none for "nothing", three for "DOOR".
  EXPECT_EQ(Vision::Game.SearchEntities({"Lamp", "nothing", "DOOR"}, found), 4);
  // A removed entity is no longer found, even before it is disposed.
  a->Remove();
  EXPECT_EQ(Vision::Game.SearchEntity("Door"), b);
}

TEST_F(EngineTest, DefaultThinkFunctionsSwitchThemselvesOff) {
  VTestHandle<VisBaseEntity_cl> e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  EXPECT_TRUE(e->GetThinkFunctionStatus());
  EXPECT_TRUE(e->GetPreThinkFunctionStatus());
  // One frame is enough: the base class's think and pre-think functions each run once and clear
  // their own status, so a plain entity costs no further calls.
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FALSE(e->GetThinkFunctionStatus());
  EXPECT_FALSE(e->GetPreThinkFunctionStatus());
}

TEST_F(EngineTest, ThinkRunsEveryFrameUntilSwitchedOff) {
  VTestHandle<TestEntity> e = Create("A");
  e->onThink = [](TestEntity* self) {
    // The count already includes the running call: the second think sees 2 and switches off, so
    // the third and fourth frames add nothing.
    if (self->m_iThinks == 2) self->SetThinkFunctionStatus(FALSE);
  };
  for (int i = 0; i < 4; ++i) Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->m_iThinks, 2);
  e->SetThinkFunctionStatus(TRUE);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->m_iThinks, 3);
}

TEST_F(EngineTest, RemovalDuringOwnThinkDisposesAtEndOfFrame) {
  TestEntity* e = Create("Self");
  TestEntity* other = Create("Other");
  // Remove is called here while the entity's own function is still on the stack, which is why
  // disposal has to wait for the frame's end.
  e->onThink = [](TestEntity* self) {
    self->Remove();
    self->Remove();  // a second call changes nothing
    // Still a valid object for the rest of the frame.
    EXPECT_STREQ(self->GetEntityKey(), "Self");
    EXPECT_TRUE(self->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSING));
  };
  NamedRecorder late;
  // Runs after the thinks and before disposal, the stretch in which the removed entity is still in
  // the game but can't be found by key.
  late.onCall = [&](IVisCallbackDataObject_cl*) {
    EXPECT_TRUE(Vision::Game.IsEntityInGame(e));
    EXPECT_EQ(Vision::Game.SearchEntity("Self"), nullptr);
  };
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(&late);
  Vision::RunFrame(0.1f);
  // The recorder is a local object, so it has to leave the callback's list before the test
  // returns.
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(&late);
  EXPECT_EQ(Vision::Game.GetEntityCount(), 1);
  EXPECT_EQ(Vision::Game.GetEntity(0), other);
  EXPECT_EQ(TestEntity::s_iAlive, 1);
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "deinit:Self"), 1);
  // deinit comes after every think and the late update of that frame
  auto deinit = std::find(Events().begin(), Events().end(), "deinit:Self");
  auto lateCb = std::find(Events().begin(), Events().end(), "cb:OnPerFrameSceneUpdateLate");
  // A missing late update would give the end iterator and fail here; a missing deinit would pass,
  // but the count above already rules that out.
  EXPECT_LT(lateCb, deinit);
}

TEST_F(EngineTest, EntityRemovedByAnotherDoesNotThinkAndNewEntitiesThinkNextFrame) {
  VTestHandle<TestEntity> a = Create("A");
  VTestHandle<TestEntity> b = Create("B");
  VTestHandle<TestEntity> spawned = nullptr;
  a->onThink = [&](TestEntity*) {
    // A thinks again in the second frame, when B is already disposed of; without this test it
    // would call through B's cleared handle and make another entity. In the first frame A comes
    // before B in creation order, so B is marked before its turn.
    if (!spawned) {
      b->Remove();
      spawned = Create("C");
    }
  };
  Vision::RunFrame(0.1f);
  // A removed by the host before it thought made nothing.
  QV_SKIP_IF_TAKEN(a, spawned);
  EXPECT_THAT(Events(), ::testing::Contains("deinit:B"));
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "think:B"), 0);
  EXPECT_EQ(spawned->m_iThinks, 0);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(spawned);
  EXPECT_EQ(spawned->m_iThinks, 1);
}

TEST_F(EngineTest, RemoveOutsideAFrameWaitsForTheNextFrameEnd) {
  TestEntity* e = Create("E");
  e->Remove();
  EXPECT_EQ(TestEntity::s_iAlive, 1);
  EXPECT_EQ(Vision::Game.SearchEntity("E"), nullptr);
  // A frame of zero length still disposes of what was removed, and the marked entity gets no think
  // on the way.
  Vision::RunFrame(0.0f);
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "think:E"), 0);
  EXPECT_EQ(TestEntity::s_iAlive, 0);
}

TEST_F(EngineTest, AnEntityHeldElsewhereOutlivesItsDisposal) {
  // The smart pointer holds a reference of its own, so disposal takes the entity out of the game
  // and sets its flag, while the object is destroyed only when this last reference is dropped.
  VisBaseEntityPtr keep = Create("Kept");
  keep->Remove();
  Vision::RunFrame(0.0f);
  EXPECT_EQ(TestEntity::s_iAlive, 1);
  EXPECT_FALSE(Vision::Game.IsEntityInGame(keep));
  EXPECT_TRUE(keep->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED));
  keep = nullptr;
  EXPECT_EQ(TestEntity::s_iAlive, 0);
}

// Entities given the same model text one after another keep the text each as given,
// whatever the others are given later; an entity's own text or another's may be given
// back to it; no text (null or empty) is no model.
TEST_F(EngineTest, ModelFileNamesStayAsGivenWhenEntitiesShareThem) {
  VisBaseEntity_cl* a = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "Models\\Gate.model");
  VisBaseEntity_cl* b = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "Models\\Gate.model");
  VisBaseEntity_cl* c = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "models\\gate.MODEL");
  ASSERT_TRUE(a && b && c);
  // One change per row, then the texts expected of a, b and c. The first row has no entity and
  // checks the starting state; the third gives c the text of a, and the next changes a while c
  // must keep "Models\\Door.model".
  const struct Step {
    VisBaseEntity_cl* entity;
    const char* text;  // null: the text of the entity in `from`
    VisBaseEntity_cl* from;
    const char* expected[3];
  } steps[] = {
      {nullptr, nullptr, nullptr, {"Models\\Gate.model", "Models\\Gate.model", "models\\gate.MODEL"}},
      {a, "Models\\Door.model", nullptr, {"Models\\Door.model", "Models\\Gate.model", "models\\gate.MODEL"}},
      {b, nullptr, b, {"Models\\Door.model", "Models\\Gate.model", "models\\gate.MODEL"}},
      {c, nullptr, a, {"Models\\Door.model", "Models\\Gate.model", "Models\\Door.model"}},
      {a, nullptr, b, {"Models\\Gate.model", "Models\\Gate.model", "Models\\Door.model"}},
      {b, "", nullptr, {"Models\\Gate.model", "", "Models\\Door.model"}},
      {c, nullptr, b, {"Models\\Gate.model", "", ""}},
      {a, "Models\\Gate.model", nullptr, {"Models\\Gate.model", "", ""}},
  };
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    const Step& s = steps[i];
    // The pointer passed may be the entity's own stored text, as when b is given b's, so SetMesh
    // must not let go of the old text before it has taken the new.
    if (s.entity) s.entity->SetMesh(s.from ? s.from->GetMeshFileName() : s.text);
    VisBaseEntity_cl* all[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      EXPECT_STREQ(all[k]->GetMeshFileName(), s.expected[k]) << "step " << i << " entity " << k;
      EXPECT_EQ(all[k]->HasMesh(), *s.expected[k] != 0) << "step " << i << " entity " << k;
    }
  }
  // b has been without a model since the row that gave it the empty text; null must be accepted
  // too and leave it so.
  b->SetMesh(static_cast<const char*>(nullptr));
  EXPECT_FALSE(b->HasMesh());
  EXPECT_STREQ(b->GetMeshFileName(), "");
}

namespace {
// An entity whose set-up a callee of the host's interrupts: its InitFunction, or a setter
// before it (its model), throws.
class InterruptedEntity : public VisBaseEntity_cl {
 public:
  InterruptedEntity() { ++s_iAlive; }
  ~InterruptedEntity() override { --s_iAlive; }
  void InitFunction() override {
    if (s_bThrowAtInit) throw std::runtime_error("the host's own, at the InitFunction");
  }
  void DeInitFunction() override { ++s_iDeInits; }
  void SetMesh(const char* szFile) override {
    // Thrown before the base class is called, so the entity has no model yet and its InitFunction
    // is never reached.
    if (s_bThrowAtMesh) throw std::runtime_error("the host's own, at the model");
    VisBaseEntity_cl::SetMesh(szFile);
  }
  static inline int s_iAlive = 0;
  static inline int s_iDeInits = 0;
  // The switches are static because CreateEntity makes the object itself: the test has no instance
  // to arm beforehand.
  static inline bool s_bThrowAtInit = false;
  static inline bool s_bThrowAtMesh = false;
  V_DECLARE_DYNCREATE(InterruptedEntity)
};
V_IMPLEMENT_DYNCREATE(InterruptedEntity, VisBaseEntity_cl, &Vision::GetEngineModule())
}  // namespace

// A callee's exception while an entity is made goes on to the caller, who never had the
// entity: the entity is removed and goes at the next disposal, nothing of it left in the game
// (before, it stayed in the game for good, nobody knowing it).
TEST_F(EngineTest, AnEntityWhoseMakingACalleeInterruptsIsRemoved) {
  for (const bool atInit : {true, false}) {
    SCOPED_TRACE(atInit ? "at the InitFunction" : "at the model");
    const int before = Vision::Game.GetEntityCount();
    InterruptedEntity::s_iDeInits = 0;
    InterruptedEntity::s_bThrowAtInit = atInit;
    InterruptedEntity::s_bThrowAtMesh = !atInit;
    // Runs at the end of each round, however it is left, so that no later creation of this class
    // throws by surprise.
    const VOnExit reset([] { InterruptedEntity::s_bThrowAtInit = InterruptedEntity::s_bThrowAtMesh = false; });
    // A model name is passed in both rounds, since the throw in SetMesh needs the factory to set
    // one.
    EXPECT_THROW(Vision::Game.CreateEntity("InterruptedEntity", hkvVec3(0, 0, 0), "Models\\Gate.model"), std::runtime_error);
    Vision::Game.DisposeRemovedEntities();
    EXPECT_EQ(Vision::Game.GetEntityCount(), before);
    EXPECT_EQ(InterruptedEntity::s_iAlive, 0);
    // One DeInitFunction call is due even though InitFunction threw in one round and never ran in
    // the other, so clean-up there can't count on a completed init.
    EXPECT_EQ(InterruptedEntity::s_iDeInits, 1);
  }
}
