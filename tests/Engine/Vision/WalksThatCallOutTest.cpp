// Walks of the engine over its own lists whose bodies call out: what a callee does to the
// list (an entity destroyed behind the game's back and the list handed out, so that its
// holes close; a component that drops its owner; an object made while all are disposed
// of) does not make the walk skip, repeat or touch what went, nor leave behind what came.
// The sanitizer build checks that nothing freed is touched.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "VisionTestSupport.h"

// Named (not anonymous): the class macros define functions a test may not call.
namespace walks_that_call_out {
std::vector<std::string> g_Log;

// An entity that thinks and animates (a config of a one-bone model), logging each, and
// may act once at either.
class WalkEntity : public VisBaseEntity_cl {
 public:
  void ThinkFunction() override {
    g_Log.push_back(std::string("think:") + GetEntityKey());
    if (auto once = std::move(onThink)) once();
  }
  void UpdateAnimation(float dt) override {
    g_Log.push_back(std::string("animate:") + GetEntityKey());
    if (auto once = std::move(onAnimate)) once();
    VisBaseEntity_cl::UpdateAnimation(dt);
  }
  std::function<void()> onThink, onAnimate;
  V_DECLARE_DYNCREATE(WalkEntity)
};
V_IMPLEMENT_DYNCREATE(WalkEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

// The log's entries that start with the prefix, without it.
std::vector<std::string> Logged(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : g_Log)
    if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s.substr(prefix.size()));
  return out;
}

// A physics object (as a rigid body is) that logs its attachments and may act once when
// it is taken off.
class PhysicsComponent : public IVObjectComponent {
 public:
  explicit PhysicsComponent(const char* name, bool physics = true) : m_sName(name), m_bPhysics(physics) { ++s_iAlive; }
  ~PhysicsComponent() override { --s_iAlive; }
  bool IsPhysicsObject() const override { return m_bPhysics; }
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    g_Log.push_back(m_sName + (pOwner ? " attached" : " detached"));
    if (!pOwner)
      if (auto once = std::move(onDetach)) once();
  }
  std::string m_sName;
  bool m_bPhysics;
  std::function<void()> onDetach;
  static int s_iAlive;
};
int PhysicsComponent::s_iAlive = 0;

class WalksThatCallOut : public EngineTest {
 protected:
  void TearDown() override {
    g_Log.clear();
    EngineTest::TearDown();
    EXPECT_EQ(PhysicsComponent::s_iAlive, 0);
  }
};
}  // namespace walks_that_call_out
using namespace walks_that_call_out;

// Entities A, B, C, D (and E when a row makes it) in the game; at C's turn of a pass, C
// destroys an entity listed before it behind the game's back (the game's own reference
// let go of) and asks for the list, whose holes close then. The pass goes on with D: every
// entity listed when the pass began and still there at its turn takes part once, and one
// made meanwhile waits for the next frame.
TEST_F(WalksThatCallOut, EntityPassesGoOnWhereTheyWereWhenTheListClosesItsHoles) {
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("walk.model");
  ASSERT_TRUE(mesh->LoadFromText("<model><skeleton><bone name=\"a\"/></skeleton></model>"));
  struct Case {
    const char* name;
    const char* pass;  // "think:" or "animate:"
    const char* destroyed;
    bool makeOne;
    std::vector<std::string> took;
  } cases[] = {
      {"think: the first entity", "think:", "A", false, {"A", "B", "C", "D"}},
      {"think: the one before", "think:", "B", false, {"A", "B", "C", "D"}},
      {"think: the first entity, and one made", "think:", "A", true, {"A", "B", "C", "D"}},
      {"animation: the first entity", "animate:", "A", false, {"A", "B", "C", "D"}},
      {"animation: the first entity, and one made", "animate:", "A", true, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    std::vector<WalkEntity*> made;
    auto make = [&](const char* key) {
      auto* e = static_cast<WalkEntity*>(Vision::Game.CreateEntity("WalkEntity", hkvVec3(0, 0, 0)));
      e->SetEntityKey(key);
      e->SetMesh(mesh);
      EXPECT_TRUE(e->SetAnimConfig(VisAnimConfig_cl::CreateSkeletalConfig(mesh)));
      made.push_back(e);
      return e;
    };
    for (const char* key : {"A", "B", "C", "D"}) make(key);
    WalkEntity* victim = made[c.destroyed[0] - 'A'];
    std::function<void()> act = [&, victim] {
      victim->Release();  // the game's own reference: destroyed while listed
      if (c.makeOne) make("E");
      EXPECT_EQ(Vision::Game.GetEntities().size(), c.makeOne ? 4u : 3u) << c.name;
    };
    (std::string(c.pass) == "think:" ? made[2]->onThink : made[2]->onAnimate) = act;
    g_Log.clear();
    ASSERT_TRUE(Vision::RunFrame(0.1f)) << c.name;
    EXPECT_EQ(Logged(c.pass), c.took) << c.name;
    g_Log.clear();
    ASSERT_TRUE(Vision::RunFrame(0.1f)) << c.name;
    std::vector<std::string> next;
    for (const char* key : {"A", "B", "C", "D", "E"})
      if (key != std::string(c.destroyed) && (c.makeOne || key != std::string("E"))) next.push_back(key);
    EXPECT_EQ(Logged(c.pass), next) << c.name;
    Vision::Game.DisposeAllEntities();
  }
}

// The physics objects of an entity that only the caller's reference keeps: one told that
// it came off drops that reference. The entity lives until every physics object due to
// come off is off, then goes (taking its other components off), and each component is
// told once.
TEST_F(WalksThatCallOut, DeletePhysicsObjectWhoseComponentDropsTheEntity) {
  struct Case {
    const char* name;
    int dropper;  // the component (0..2: physics, other, physics) that drops the entity
    std::vector<std::string> heard;
  } cases[] = {
      {"the last physics object drops it", 2, {"p2 detached", "p0 detached", "c1 detached"}},
      {"the first physics object drops it", 0, {"p2 detached", "p0 detached", "c1 detached"}},
  };
  for (const Case& c : cases) {
    VisBaseEntityPtr entity = new VisBaseEntity_cl();
    PhysicsComponent* parts[3] = {new PhysicsComponent("p0"), new PhysicsComponent("c1", false), new PhysicsComponent("p2")};
    {
      // Held until the entity has them all (a joining is heard: the host may throw there).
      const VSmartPtr<PhysicsComponent> held[3] = {parts[0], parts[1], parts[2]};
      for (PhysicsComponent* p : parts) ASSERT_TRUE(entity->AddComponent(p)) << c.name;
    }
    parts[c.dropper]->onDetach = [&entity] { entity = nullptr; };
    VisBaseEntity_cl* e = entity;
    g_Log.clear();
    e->DeletePhysicsObject();
    EXPECT_EQ(g_Log, c.heard) << c.name;
    EXPECT_EQ(entity.GetPtr(), nullptr) << c.name;
    EXPECT_EQ(PhysicsComponent::s_iAlive, 0) << c.name;
  }
}

namespace walks_that_call_out {
// A component that, when it comes off, runs an action once.
class MakingComponent : public IVObjectComponent {
 public:
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner)
      if (auto once = std::move(onDetach)) once();
  }
  std::function<void()> onDetach;
};
}  // namespace walks_that_call_out

// The game disposes of all its mesh instances (or lights) at the scene's unload; the
// component of one of them, coming off, makes a new one that the game lists (and the
// maker holds). That one is disposed as well: the game lists none afterwards, and the
// maker's holds a disposed object.
TEST_F(WalksThatCallOut, DisposingAllMeshInstancesOrLightsDisposesThoseMadeMeanwhile) {
  struct Case {
    const char* name;
    std::function<VisObject3D_cl*()> make;  // a new object the game lists
    std::function<bool(VisObject3D_cl*)> disposed;
    std::function<int()> listed;
    std::function<void()> disposeAll;
  } cases[] = {
      {"mesh instances", [] { return VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3()); },
       [](VisObject3D_cl* o) { return static_cast<VisStaticMeshInstance_cl*>(o)->IsDisposed(); },
       [] { return Vision::Game.GetStaticMeshInstanceCount(); }, [] { Vision::Game.DisposeAllStaticMeshInstances(); }},
      {"lights",
       [] {
         auto* l = new VisLightSource_cl(VIS_LIGHT_POINT);
         Vision::Game.AddLightSource(l);
         return l;
       },
       [](VisObject3D_cl* o) { return static_cast<VisLightSource_cl*>(o)->IsDisposed(); },
       [] { return Vision::Game.GetLightSourceCount(); }, [] { Vision::Game.DisposeAllLightSources(); }},
  };
  for (const Case& c : cases) {
    VSmartPtr<VisObject3D_cl> first = c.make(), made;
    // Held by the test too: the host's exception as it joins leaves it the test's.
    const VSmartPtr<MakingComponent> component = new MakingComponent();
    ASSERT_TRUE(first->AddComponent(component)) << c.name;
    component->onDetach = [&] { made = c.make(); };
    c.disposeAll();
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_TRUE(c.disposed(first)) << c.name;
    EXPECT_TRUE(c.disposed(made)) << c.name;
    EXPECT_EQ(c.listed(), 0) << c.name;
  }
}

// The game disposes of all its mesh instances (or lights); the component of the first one,
// coming off, takes the second out of the game (its own now), and throws or not. The second
// is neither listed again nor disposed of: the walk disposes of what the game still lists at
// its turn. When the component threw, the third stays listed, live, for the next disposal.
TEST_F(WalksThatCallOut, DisposingAllMeshInstancesOrLightsLeavesThoseTakenOutMeanwhile) {
  struct Kind {
    const char* name;
    std::function<VisObject3D_cl*()> make;  // a new object the game lists
    std::function<bool(VisObject3D_cl*)> disposed;
    std::function<int()> listed;
    std::function<void(VisObject3D_cl*)> takeOut;
    std::function<void()> disposeAll;
  } kinds[] = {
      {"mesh instances", [] { return VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3()); },
       [](VisObject3D_cl* o) { return static_cast<VisStaticMeshInstance_cl*>(o)->IsDisposed(); },
       [] { return Vision::Game.GetStaticMeshInstanceCount(); },
       [](VisObject3D_cl* o) { Vision::Game.RemoveStaticMeshInstance(static_cast<VisStaticMeshInstance_cl*>(o)); },
       [] { Vision::Game.DisposeAllStaticMeshInstances(); }},
      {"lights",
       [] {
         auto* l = new VisLightSource_cl(VIS_LIGHT_POINT);
         Vision::Game.AddLightSource(l);
         return l;
       },
       [](VisObject3D_cl* o) { return static_cast<VisLightSource_cl*>(o)->IsDisposed(); },
       [] { return Vision::Game.GetLightSourceCount(); },
       [](VisObject3D_cl* o) { Vision::Game.RemoveLightSource(static_cast<VisLightSource_cl*>(o)); },
       [] { Vision::Game.DisposeAllLightSources(); }},
  };
  for (const Kind& k : kinds)
    for (bool throws : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (throws ? ", the component throws" : ""));
      std::vector<VSmartPtr<VisObject3D_cl>> made;
      for (int i = 0; i < 3; ++i) made.emplace_back(k.make());
      ASSERT_EQ(k.listed(), 3);
      // Held by the test too: the host's exception as it joins leaves it the test's.
      const VSmartPtr<MakingComponent> component = new MakingComponent();
      // The component acts only while the case runs (the host may leave it on an object that
      // goes with the test's list).
      const VOnExit disarm([&component] { component->onDetach = nullptr; });
      ASSERT_TRUE(made[0]->AddComponent(component));
      component->onDetach = [&] {
        k.takeOut(made[1]);
        if (throws) throw std::runtime_error("component failed");
      };
      if (throws) EXPECT_THROW(k.disposeAll(), std::runtime_error);
      else k.disposeAll();
      EXPECT_TRUE(k.disposed(made[0]));
      EXPECT_FALSE(k.disposed(made[1]));
      EXPECT_EQ(k.disposed(made[2]), !throws);
      EXPECT_EQ(k.listed(), throws ? 1 : 0);
      k.disposeAll();
      EXPECT_TRUE(k.disposed(made[2]));
      EXPECT_FALSE(k.disposed(made[1]));
      EXPECT_EQ(k.listed(), 0);
      EXPECT_EQ(made[1]->GetRefCount(), 1);  // the test's alone
    }
}
