// The module-system hierarchy: children are told when their parent goes, on
// every road the engine disposes of an entity, and never again afterwards.
#include "VisionTestSupport.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Base/VNoThrow.h"

namespace {
// A child that records what it hears and whether its weak reference to the
// parent still answered at the time.
struct ListeningChild : VisObject3D_cl {
  VisBaseEntityWeakRef m_Parent;
  int m_iTold = 0;
  bool m_bParentAnsweredWhenTold = false;
  std::function<void(ListeningChild*)> onTold;
  void ModSysNotifyFunctionParentDestroyed() override {
    ++m_iTold;
    m_bParentAnsweredWhenTold = m_Parent.Get() != nullptr;
    if (onTold) onTold(this);
  }
  void Follow(VisBaseEntity_cl* parent) {
    m_Parent = parent;
    parent->AddModSysChild(this);
  }
};

enum class Road { RemoveAndFrame, SceneUnload, DisposeAll, EngineShutDown, Destruction };
}  // namespace

TEST_F(EngineTest, ModuleSystemChildrenAreToldOnEveryRoad) {
  for (Road road : {Road::RemoveAndFrame, Road::SceneUnload, Road::DisposeAll, Road::EngineShutDown, Road::Destruction}) {
    SCOPED_TRACE((int)road);
    if (!Vision::IsInitialized()) {
      ASSERT_TRUE(Vision::Init());
    }
    ListeningChild a, b;
    TestEntity* parent = Create("Parent");
    a.Follow(parent);
    b.Follow(parent);
    EXPECT_EQ(parent->GetModSysChildCount(), 2);
    EXPECT_EQ(a.GetModSysParent(), parent);
    switch (road) {
      case Road::RemoveAndFrame:
        parent->Remove();
        EXPECT_EQ(a.m_iTold, 0);  // removed, not yet disposed
        ASSERT_TRUE(Vision::RunFrame(0.1f));
        break;
      case Road::SceneUnload: Vision::UnloadScene(); break;
      case Road::DisposeAll: Vision::Game.DisposeAllEntities(); break;
      case Road::EngineShutDown: Vision::DeInit(); break;
      case Road::Destruction: {
        // A parent that is not in the game and is destroyed by its last reference.
        VSmartPtr<TestEntity> loose = new TestEntity();
        a.Follow(loose);
        b.Follow(loose);
        EXPECT_EQ(parent->GetModSysChildCount(), 0);  // moved over to the new parent
        loose = nullptr;
        break;
      }
    }
    EXPECT_EQ(a.m_iTold, 1);
    EXPECT_EQ(b.m_iTold, 1);
    EXPECT_EQ(a.GetModSysParent(), nullptr);
    if (road != Road::Destruction) {
      EXPECT_TRUE(a.m_bParentAnsweredWhenTold);  // told before the weak references are cleared
    }
  }
}

TEST_F(EngineTest, ModuleSystemChildrenMayGoOrComeBackWhileTheyAreTold) {
  TestEntity* parent = Create("Parent");
  auto a = std::make_unique<ListeningChild>();
  auto b = std::make_unique<ListeningChild>();
  ListeningChild c;
  a->Follow(parent);
  b->Follow(parent);
  c.Follow(parent);
  // The last child, told first, destroys another child; the next joins again at once.
  c.onTold = [&](ListeningChild*) { a.reset(); };
  b->onTold = [&](ListeningChild* self) { parent->AddModSysChild(self); };
  parent->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(c.m_iTold, 1);
  EXPECT_EQ(b->m_iTold, 1);  // told once, then only let go
  EXPECT_EQ(b->GetModSysParent(), nullptr);
  EXPECT_EQ(a, nullptr);
}

TEST_F(EngineTest, ModuleSystemChildLeavesItsParentWhenDestroyedAndRefusesItself) {
  TestEntity* parent = Create("Parent");
  {
    ListeningChild child;
    child.Follow(parent);
    EXPECT_EQ(parent->GetModSysChildCount(), 1);
  }
  EXPECT_EQ(parent->GetModSysChildCount(), 0);
  EXPECT_FALSE(parent->AddModSysChild(parent));
  EXPECT_FALSE(parent->AddModSysChild(nullptr));
  ListeningChild child;
  child.Follow(parent);
  EXPECT_TRUE(parent->RemoveModSysChild(&child));
  EXPECT_FALSE(parent->RemoveModSysChild(&child));
  parent->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(child.m_iTold, 0);
}

// A child that throws as it is told its parent goes does not keep the others from being told
// at the parent's disposal: each is told once, while the parent's weak references still
// answer, and lets go of its parent, whether or not the host still holds the parent. The
// first exception goes on to the frame's caller.
TEST_F(EngineTest, ModuleSystemChildrenAreAllToldWhenOneThrowsAtItsParentsDisposal) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "the parent held by the host" : "the parent let go of");
    ListeningChild a, b, c;
    TestEntity* parent = Create("Parent");
    a.Follow(parent);
    b.Follow(parent);
    c.Follow(parent);
    // The last child is told first.
    int thrown = 0;
    c.onTold = [&thrown](ListeningChild*) {
      if (thrown++ == 0) throw std::runtime_error("host failure");
    };
    VSmartPtr<TestEntity> hold = held ? parent : nullptr;
    parent->Remove();
    EXPECT_THROW(Vision::RunFrame(0.1f), std::runtime_error);
    EXPECT_EQ(thrown, 1);
    for (ListeningChild* child : {&a, &b, &c}) {
      EXPECT_EQ(child->m_iTold, 1);
      EXPECT_TRUE(child->m_bParentAnsweredWhenTold);
      EXPECT_EQ(child->GetModSysParent(), nullptr);
    }
    if (hold) {
      EXPECT_EQ(hold->GetModSysChildCount(), 0);
    }
  }
}

// Children that join while the others are told are told too, until none is left: a child that
// brings a new child in as it hears. One that brings one more in every round does not keep the
// notice going for ever: after VNoThrow::MAX_RUNS rounds the notice ends with a warning and
// the child brought in last is only let go (it hears nothing); none names the parent.
TEST_F(EngineTest, ModuleSystemChildrenThatJoinWhileTheParentGoesAreToldUntilNoneIsLeft) {
  const struct {
    const char* name;
    int brings;  // children brought in, in all
    int told;
    bool warned;
  } cases[] = {{"one brought in", 1, 2, false}, {"one more brought in every round", 4 * VNoThrow::MAX_RUNS, VNoThrow::MAX_RUNS, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestEntity* parent = Create("Parent");
    std::vector<std::unique_ptr<ListeningChild>> children;
    int left = c.brings, told = 0;
    const std::function<void(ListeningChild*)> bring = [&](ListeningChild*) {
      ++told;
      if (left <= 0) return;
      --left;
      children.push_back(std::make_unique<ListeningChild>());
      children.back()->onTold = bring;
      children.back()->Follow(parent);
    };
    children.push_back(std::make_unique<ListeningChild>());
    children.back()->onTold = bring;
    children.back()->Follow(parent);
    Vision::Error.ClearRecords();
    parent->Remove();
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(left, c.brings - (int)children.size() + 1);
    for (const auto& child : children) EXPECT_EQ(child->GetModSysParent(), nullptr);
    EXPECT_EQ(CountWarnings("some are still left after"), c.warned ? 1 : 0);
  }
}
