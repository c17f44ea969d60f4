#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "Base/VArchive.h"
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Components/CollisionAnimation/CollisionAnimation_ComponentManager.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"
#include "Support/MoveHook.h"
#include "Support/TestHandle.h"

namespace {
struct CollisionAnimationFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
    CollisionAnimation_ComponentManager::GlobalManager().RegisterCallbacks();
  }
  void TearDown() override {
    CollisionAnimation_ComponentManager::GlobalManager().DeregisterCallbacks();
    EngineOnTestData::TearDown();
  }
  static VisBaseEntity_cl* Entity(const char* model, const hkvVec3& at, const char* key = nullptr) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", at, model);
    if (e && key) e->SetEntityKey(key);
    return e;
  }
  // Answered taken when the host took it off as it joined.
  static VTestHandle<CollisionAnimationComponent> Attach(VisBaseEntity_cl* e, const char* anim, const char* key) {
    const VSmartPtr<CollisionAnimationComponent> c = new CollisionAnimationComponent();  // held while it joins
    c->AnimationName = anim;
    c->ObjectKey = key;
    EXPECT_TRUE(e->AddComponent(c));
    return c.GetPtr();
  }
};

int Count() { return CollisionAnimation_ComponentManager::GlobalManager().GetCollection().Count(); }
}  // namespace

// The owner plays its sequence once and is moved by the motion it carries; the
// entity of the object key is moved by the same amounts; at the end the config goes.
TEST_F(CollisionAnimationFixture, PlaysOnceAndMovesBothEntities) {
  VTestHandle<VisBaseEntity_cl> prop = Entity("look\\Prop.model", hkvVec3(0, 0, 0));
  VTestHandle<VisBaseEntity_cl> collider = Entity(nullptr, hkvVec3(100, 0, 0), "Collider");
  ASSERT_TRUE(prop && collider && prop->GetMesh());
  VTestHandle<CollisionAnimationComponent> c = Attach(prop, "Open", "Collider");
  ASSERT_TRUE(c->IsPlaying());
  EXPECT_FLOAT_EQ(c->GetLength(), 1.0f);
  EXPECT_EQ(c->GetLinkedEntity(), collider);
  ASSERT_NE(prop->GetAnimConfig(), nullptr);
  struct Step {
    hkvVec3 prop, collider;
    bool playing;
  } steps[] = {
      {{0, 10, 0}, {100, 10, 0}, true},   // 0.25: the first key
      {{0, 10, 0}, {100, 10, 0}, true},   // 0.5
      {{0, 10, 4}, {100, 10, 4}, true},   // 0.75: the second key
      {{0, 10, 4}, {100, 10, 4}, true},   // 1.0: not past the length yet
      {{0, 10, 4}, {100, 10, 4}, false},  // past it: the play ends
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(Vision::RunFrame(0.25f));
    QV_SKIP_IF_TAKEN(prop, collider, c);
    EXPECT_EQ(prop->GetPosition(), s.prop);
    EXPECT_EQ(collider->GetPosition(), s.collider);
    EXPECT_EQ(c->IsPlaying(), s.playing);
  }
  EXPECT_EQ(prop->GetAnimConfig(), nullptr);
  ASSERT_TRUE(Vision::RunFrame(0.25f));
  QV_SKIP_IF_TAKEN(prop);
  EXPECT_EQ(prop->GetPosition(), hkvVec3(0, 10, 4));
}

// Which sequence plays, in which config, and for how long.
TEST_F(CollisionAnimationFixture, SequenceChoice) {
  struct Case {
    const char* model;
    const char* name;
    float length;
    bool skeletal, vertex, morph;
  } cases[] = {
      {"look\\Prop.model", "Open", 1.0f, true, false, false},
      {"look\\Prop.model", "Wobble", 0.5f, false, true, false},
      {"look\\Prop.model", "Smile", 1.0f, false, false, true},       // a morph target plays one second
      {"look\\Prop.model", "NoSuchName", 1.0f, true, false, false},  // the first sequence of the first set
      {"look\\Face.model", "NoSuchName", 1.0f, false, false, true},  // ... which is a morph target here
      {"look\\Plain.model", "Idle", 0.4f, true, false, false},
  };
  for (const Case& k : cases) {
    VisBaseEntity_cl* e = Entity(k.model, hkvVec3());
    CollisionAnimationComponent* c = Attach(e, k.name, "");
    ASSERT_TRUE(c->IsPlaying()) << k.model << " " << k.name;
    EXPECT_FLOAT_EQ(c->GetLength(), k.length) << k.name;
    VisAnimConfig_cl* config = e->GetAnimConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetFinalResult() != nullptr, k.skeletal) << k.name;
    EXPECT_EQ(config->GetVertexAnimDeformer() != nullptr, k.vertex) << k.name;
    EXPECT_EQ(config->GetMorphingDeformer() != nullptr, k.morph) << k.name;
    e->Remove();
  }
  // A model without sequence sets, an entity without a model and an empty name play nothing.
  VisBaseEntity_cl* bare = Entity(nullptr, hkvVec3());
  EXPECT_FALSE(Attach(bare, "Open", "")->IsPlaying());
  VisBaseEntity_cl* prop = Entity("look\\Prop.model", hkvVec3());
  EXPECT_FALSE(Attach(prop, "", "")->IsPlaying());
  EXPECT_EQ(prop->GetAnimConfig(), nullptr);
}

// EndAnimation lets the next update end the play and remove the config.
TEST_F(CollisionAnimationFixture, EndAnimation) {
  VTestHandle<VisBaseEntity_cl> e = Entity("look\\Plain.model", hkvVec3());
  VTestHandle<CollisionAnimationComponent> c = Attach(e, "Idle", "");
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(c, e);
  c->EndAnimation();
  EXPECT_FLOAT_EQ(c->GetElapsed(), c->GetLength());
  EXPECT_TRUE(c->IsPlaying());
  ASSERT_TRUE(Vision::RunFrame(0.01f));
  QV_SKIP_IF_TAKEN(c, e);
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_EQ(e->GetAnimConfig(), nullptr);
  c->EndAnimation();  // not playing: nothing
  EXPECT_FALSE(c->IsPlaying());
}

// The linked entity is held weakly: an entity created later under the key is found
// by the next update; one that is disposed is dropped and searched for again.
TEST_F(CollisionAnimationFixture, LinkedEntityFoundLaterAndDroppedWhenDisposed) {
  VTestHandle<VisBaseEntity_cl> prop = Entity("look\\Prop.model", hkvVec3());
  VTestHandle<CollisionAnimationComponent> c = Attach(prop, "Open", "Late");
  EXPECT_EQ(c->GetLinkedEntity(), nullptr);
  ASSERT_TRUE(Vision::RunFrame(0.25f));  // moves only the owner
  QV_SKIP_IF_TAKEN(prop, c);
  EXPECT_EQ(prop->GetPosition(), hkvVec3(0, 10, 0));
  VTestHandle<VisBaseEntity_cl> late = Entity(nullptr, hkvVec3(5, 0, 0), "Late");
  ASSERT_TRUE(Vision::RunFrame(0.25f));
  QV_SKIP_IF_TAKEN(prop, c, late);
  EXPECT_EQ(c->GetLinkedEntity(), late);
  late->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.25f));  // disposed at the end of this frame
  QV_SKIP_IF_TAKEN(prop, c);
  ASSERT_TRUE(Vision::RunFrame(0.0f));
  QV_SKIP_IF_TAKEN(prop, c);
  EXPECT_EQ(c->GetLinkedEntity(), nullptr);
  VTestHandle<VisBaseEntity_cl> again = Entity(nullptr, hkvVec3(7, 0, 0), "Late");
  ASSERT_TRUE(Vision::RunFrame(0.25f));
  QV_SKIP_IF_TAKEN(prop, c, again);
  EXPECT_EQ(c->GetLinkedEntity(), again);
  EXPECT_EQ(prop->GetPosition(), hkvVec3(0, 10, 4));
}

// The static mesh instance under the key is held the same way: found on attaching,
// dropped once disposed (or at the scene's unload) and found again by an update,
// never moved. An instance under another key is not taken.
TEST_F(CollisionAnimationFixture, LinkedStaticMeshHeldWeaklyAndSearchedAgain) {
  VisStaticMeshInstance_cl::Create("Models\\Other.vmesh", hkvVec3(), "Other");
  VTestHandle<VisStaticMeshInstance_cl> first = VisStaticMeshInstance_cl::Create("Models\\Gate.vmesh", hkvVec3(1, 2, 3), "GATE");
  VTestHandle<VisBaseEntity_cl> prop = Entity("look\\Prop.model", hkvVec3());
  VTestHandle<CollisionAnimationComponent> c = Attach(prop, "Open", "Gate");
  EXPECT_EQ(c->GetLinkedStaticMesh(), first);  // keys compare without case
  ASSERT_TRUE(Vision::RunFrame(0.25f));
  QV_SKIP_IF_TAKEN(prop, c, first);
  EXPECT_EQ(first->GetPosition(), hkvVec3(1, 2, 3));
  first->DisposeObject();
  EXPECT_EQ(c->GetLinkedStaticMesh(), nullptr);
  ASSERT_TRUE(Vision::RunFrame(0.25f));  // nothing under the key yet
  QV_SKIP_IF_TAKEN(prop, c);
  EXPECT_EQ(c->GetLinkedStaticMesh(), nullptr);
  VTestHandle<VisStaticMeshInstance_cl> second = VisStaticMeshInstance_cl::Create("Models\\Gate.vmesh", hkvVec3(), "Gate");
  ASSERT_TRUE(Vision::RunFrame(0.25f));
  QV_SKIP_IF_TAKEN(prop, c, second);
  EXPECT_EQ(c->GetLinkedStaticMesh(), second);
  Vision::Game.DisposeAllStaticMeshInstances();
  EXPECT_EQ(c->GetLinkedStaticMesh(), nullptr);
  ASSERT_TRUE(Vision::RunFrame(0.25f));
  QV_SKIP_IF_TAKEN(prop, c);
  EXPECT_EQ(c->GetLinkedStaticMesh(), nullptr);
  prop->RemoveComponent(c);
}

// The manager lists attached components only and lets them all go with the world.
TEST_F(CollisionAnimationFixture, CollectionFollowsOwnersAndTheWorld) {
  VisBaseEntity_cl* a = Entity("look\\Prop.model", hkvVec3());
  CollisionAnimationComponent* c = Attach(a, "Open", "");
  EXPECT_EQ(Count(), 1);
  a->RemoveComponent(c);
  EXPECT_EQ(Count(), 0);
  Attach(a, "Open", "");
  Attach(Entity("look\\Prop.model", hkvVec3()), "Open", "");
  EXPECT_EQ(Count(), 2);
  Vision::UnloadScene();
  IVisCallbackDataObject_cl deInit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deInit);
  EXPECT_EQ(Count(), 0);
}

TEST_F(CollisionAnimationFixture, OwnersArchivesAndSerialisationRelevance) {
  VString error;
  VisObject3D_cl object;
  CollisionAnimationComponent c;
  EXPECT_FALSE(c.CanAttachToObject(&object, error));
  EXPECT_STREQ(error, "Component can only be added to instances of VisBaseEntity_cl or derived classes.");
  EXPECT_FALSE(c.IsRelevantForSerialization());  // no animation name
  c.AnimationName = "Open";
  c.ObjectKey = "Door01";
  EXPECT_TRUE(c.IsRelevantForSerialization());
  c.SetComponentFlags(IVObjectComponent::VIS_OBJECTCOMPONENTFLAG_NOSERIALIZE);
  EXPECT_FALSE(c.IsRelevantForSerialization());

  VArchive out;
  out.OpenForWriting();
  c.Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  auto load = [](const std::vector<uint8_t>& b, CollisionAnimationComponent& into) {
    VArchive in;
    in.OpenForReading(b.data(), b.size());
    into.Serialize(in);
  };
  CollisionAnimationComponent d;
  load(bytes, d);
  EXPECT_STREQ(d.AnimationName, "Open");
  EXPECT_STREQ(d.ObjectKey, "Door01");
  // Cut short anywhere, or of another version: a log line and nothing taken.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CollisionAnimationComponent e;
    load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n), e);
    EXPECT_TRUE(e.AnimationName.IsEmpty()) << n;
  }
  std::vector<uint8_t> other = bytes;
  other[0] = 1;  // the version byte (the component base writes nothing before it)
  CollisionAnimationComponent f;
  load(other, f);
  EXPECT_TRUE(f.AnimationName.IsEmpty());
}

namespace {
// An entity whose move runs code of its own once it is armed: linked to the playing
// props by its key, it is moved inside the manager's walk.
class MovedEntity : public VisBaseEntity_cl {
 public:
  void SetPosition(const hkvVec3& pos) override {
    VisBaseEntity_cl::SetPosition(pos);
    if (auto once = std::move(m_OnMove)) {
      m_OnMove = nullptr;
      once();
    }
  }
  std::function<void()> m_OnMove;
  V_DECLARE_DYNCREATE(MovedEntity)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(MovedEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

// Code that runs inside the manager's walk (the first prop moves the linked entity)
// takes components off, removes a prop, adds a component or takes the manager off:
// the walk updates the components still listed at their turn, one added meanwhile
// starts with the next frame, and nothing freed is touched.
TEST_F(CollisionAnimationFixture, TheFrameWalkSurvivesComponentsComingAndGoing) {
  typedef std::vector<VisBaseEntity_cl*> Props;
  struct Case {
    const char* name;
    std::function<void(Props&)> action;
    std::vector<bool> moved;  // the four props in the frame (the fourth has no component yet)
    int listed;               // after the frame
  };
  const std::vector<Case> cases = {
      {"nothing", [](Props&) {}, {true, true, true, false}, 3},
      {"takes the mover's own off", [](Props& p) { p[0]->RemoveAllComponents(); }, {true, true, true, false}, 2},
      {"takes a later one off", [](Props& p) { p[1]->RemoveAllComponents(); }, {true, false, true, false}, 2},
      {"removes a later prop: it goes at the end of the frame",
       [](Props& p) {
         p[2]->Remove();
         p[2] = nullptr;
       },
       {true, true, true, false}, 2},
      {"adds one: it starts with the next frame", [](Props& p) { Attach(p[3], "Open", ""); }, {true, true, true, false}, 4},
      {"takes the manager off", [](Props&) { CollisionAnimation_ComponentManager::GlobalManager().DeregisterCallbacks(); },
       {true, false, false, false}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CollisionAnimation_ComponentManager::GlobalManager().RegisterCallbacks();
    VTestHandle<MovedEntity> linked = static_cast<MovedEntity*>(Vision::Game.CreateEntity("MovedEntity", hkvVec3(100, 0, 0), nullptr));
    ASSERT_NE(linked, nullptr);
    linked->SetEntityKey("Linked");
    Props props;
    for (int i = 0; i < 4; ++i) {
      props.push_back(Entity("look\\Prop.model", hkvVec3(10.0f * (float)i, 0, 0)));
      ASSERT_NE(props.back(), nullptr);
      if (i < 3) { ASSERT_TRUE(Attach(props.back(), "Open", "Linked")->IsPlaying()); }
    }
    const std::vector<VSmartPtr<VisBaseEntity_cl>> all(props.begin(), props.end());  // read after a removal
    linked->m_OnMove = [&] { k.action(props); };
    ASSERT_TRUE(Vision::RunFrame(0.25f));  // the first key: 10 along y
    QV_SKIP_IF_TAKEN(linked);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(all[i]->GetPosition().y, k.moved[i] ? 10.0f : 0.0f) << i;
    EXPECT_EQ(Count(), k.listed);
    linked->Remove();
    for (VisBaseEntity_cl* p : props)
      if (p) p->Remove();
    ASSERT_TRUE(Vision::RunFrame(0.25f));
    EXPECT_EQ(Count(), 0);
  }
}

// The owner's move is heard: a host's component on the owner takes the collision
// component away there. Taken off (and freed, when the host called the update itself),
// the component moves the linked entity no more and touches nothing of itself; an owner
// only removed keeps its component until its disposal, and the linked entity follows.
TEST_F(CollisionAnimationFixture, TheOwnersMoveMayTakeTheComponentAway) {
  enum class Road { REMOVE_COMPONENT, REMOVE_ALL_COMPONENTS, REMOVE_OWNER };
  const char* roads[] = {"RemoveComponent", "RemoveAllComponents", "the owner's Remove"};
  for (bool direct : {false, true})
    for (Road road : {Road::REMOVE_COMPONENT, Road::REMOVE_ALL_COMPONENTS, Road::REMOVE_OWNER}) {
      SCOPED_TRACE(std::string(direct ? "the host's update, " : "the frame, ") + roads[(int)road]);
      // Held: a removed owner goes at the frame's end.
      const VSmartPtr<VisBaseEntity_cl> linked = Entity(nullptr, hkvVec3(100, 0, 0), "Linked");
      const VSmartPtr<VisBaseEntity_cl> prop = Entity("look\\Prop.model", hkvVec3());
      ASSERT_TRUE(linked && prop);
      CollisionAnimationComponent* c = Attach(prop, "Open", "Linked");
      ASSERT_TRUE(c->IsPlaying());
      const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
      ASSERT_TRUE(prop->AddComponent(hook));
      hook->m_OnMove = [prop = prop.GetPtr(), c, road] {
        if (road == Road::REMOVE_COMPONENT) prop->RemoveComponent(c);
        else if (road == Road::REMOVE_ALL_COMPONENTS) prop->RemoveAllComponents();
        else prop->Remove();
      };
      if (direct) {
        prop->UpdateAnimation(0.25f);  // the first key: 10 along y
        c->Update(0.25f);
      } else {
        ASSERT_TRUE(Vision::RunFrame(0.25f));
      }
      EXPECT_EQ(prop->GetPosition().y, 10.0f);
      EXPECT_EQ(linked->GetPosition().y, road == Road::REMOVE_OWNER ? 10.0f : 0.0f);
      // Removed in the frame, the owner went at its end with its components.
      EXPECT_EQ(Count(), road == Road::REMOVE_OWNER && direct ? 1 : 0);
      linked->Remove();
      if (!prop->IsDisposing()) prop->Remove();
      ASSERT_TRUE(Vision::RunFrame(0.25f));
      EXPECT_EQ(Count(), 0);
    }
}
