// The particle group manager's live instances at the size of a level: IsLive and the
// list (creation order) agree through every road an instance leaves by, and an
// instance made in the memory of a gone one is not taken for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VWeakRef.h"
#include "Support/ActOnLeaving.h"
#include "Support/TestHandle.h"
#include "Vision/Vision.h"

namespace {
// A component that, when its finished instance is disposed by the tick and lets it go,
// runs the manager's tick once more and disposes another instance, as a host's
// component may.
struct TickingComponent : IVObjectComponent {
  VisParticleEffect_cl* other = nullptr;
  int lettingGo = 0;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (pOwner || lettingGo++) return;
    VisParticleGroupManager_cl::GlobalManager().Tick(0.0f);
    if (other) other->DisposeObject();
  }
};

struct ParticleLivenessTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Vision::Init());
    file = new VisParticleEffectFile_cl();
    const std::string text = "<ParticleEffect><Group lifetime='1'/></ParticleEffect>";
    ASSERT_TRUE(file->ParseText(text.data(), text.size()));
    file->SetLoaded(true);
  }
  void TearDown() override {
    Manager().RemoveAll();
    file = nullptr;
    Vision::DeInit();
  }
  static VisParticleGroupManager_cl& Manager() { return VisParticleGroupManager_cl::GlobalManager(); }
  void ExpectLive(const std::vector<VisParticleEffect_cl*>& expected) {
    ASSERT_EQ(Manager().GetEffectCount(), (int)expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(Manager().GetEffect((int)i), expected[i]) << i;
      ASSERT_TRUE(Manager().IsLive(expected[i])) << i;
    }
  }
  VisParticleEffectFilePtr file;
};
}  // namespace

TEST_F(ParticleLivenessTest, EveryRoadOutLeavesTheListAndTheAnswerAlike) {
  std::vector<VisParticleEffect_cl*> all;
  std::vector<VisParticleEffectPtr> held;  // kept alive to ask about them afterwards
  for (int i = 0; i < 2000; ++i) {
    VisParticleEffect_cl* e = file->CreateParticleEffectInstance(hkvVec3((float)i, 0, 0), hkvVec3(), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Manager().AddEffect(e), e);  // added twice: listed once
    all.push_back(e);
    held.push_back(e);
  }
  ExpectLive(all);
  // 0: stays; 1: disposed; 2: taken out without disposal; 3: finished and removed by the tick.
  std::vector<VisParticleEffect_cl*> staying;
  for (size_t i = 0; i < all.size(); ++i) {
    switch (i % 4) {
      case 0: staying.push_back(all[i]); break;
      case 1: all[i]->DisposeObject(); break;
      case 2: Manager().RemoveEffect(all[i]); break;
      default:
        all[i]->SetRemoveWhenFinished(true);
        all[i]->Finish();
    }
  }
  Manager().Tick(0.0f);
  ExpectLive(staying);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(Manager().IsLive(all[i]), i % 4 == 0) << i;
    EXPECT_EQ(all[i]->IsDisposed(), i % 4 == 1 || i % 4 == 3) << i;
  }
  // Taken out without disposal, it may come back: at the end of the list.
  Manager().AddEffect(all[2]);
  staying.push_back(all[2]);
  ExpectLive(staying);
  // The world's end disposes the rest.
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  ExpectLive({});
  for (VisParticleEffect_cl* e : all) EXPECT_FALSE(Manager().IsLive(e));
}

TEST_F(ParticleLivenessTest, AnInstanceInTheMemoryOfAGoneOneIsLiveOnlyAsItself) {
  // Instances come and go until the memory of a gone one is handed out again (not every
  // allocator does that soon; the answers must hold either way).
  std::vector<const VisParticleEffect_cl*> gone;  // addresses only compared
  for (int i = 0; i < 200; ++i) {
    VisParticleEffect_cl* e = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
    ASSERT_NE(e, nullptr);
    VWeakRef<VisParticleEffect_cl> ref(e);
    const bool reused = std::find(gone.begin(), gone.end(), e) != gone.end();
    EXPECT_TRUE(Manager().IsLive(e));
    EXPECT_EQ(ref.Get(), e);
    if (reused) {
      EXPECT_EQ(Manager().GetEffectCount(), 1);
    }
    e->DisposeObject();  // the manager held the only reference: it is destroyed
    EXPECT_EQ(ref.Get(), nullptr);
    gone.push_back(e);
    for (const VisParticleEffect_cl* g : gone) ASSERT_FALSE(Manager().IsLive(g));
  }
  EXPECT_EQ(Manager().GetEffectCount(), 0);
}

// A tick started from within a tick (while a finished instance is disposed) walks a list
// of its own; both leave the list and the answers alike, and the next ticks go on.
TEST_F(ParticleLivenessTest, ATickStartedWithinATickLeavesTheListConsistent) {
  std::vector<VisParticleEffectPtr> held;
  for (int i = 0; i < 4; ++i) held.push_back(file->CreateParticleEffectInstance(hkvVec3((float)i, 0, 0), hkvVec3(), 0));
  VSmartPtr<TickingComponent> component = new TickingComponent();
  component->other = held[3];
  ASSERT_TRUE(held[1]->AddComponent(component));
  held[1]->SetRemoveWhenFinished(true);
  held[1]->Finish();
  held[2]->SetRemoveWhenFinished(true);
  held[2]->Finish();
  Manager().Tick(0.0f);
  EXPECT_EQ(component->lettingGo, 1);
  ExpectLive({held[0]});
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(held[(size_t)i]->IsDisposed()) << i;
  // The list a tick walks holds nothing back once the tick is over.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(held[(size_t)i]->GetRefCount(), 1) << i;
  for (int i = 0; i < 3; ++i) Manager().Tick(0.1f);
  ExpectLive({held[0]});
}

namespace {
// A component that throws as it comes off its instance.
struct ThrowingComponent : IVObjectComponent {
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner) throw std::runtime_error("component failed");
  }
};
}  // namespace

// A component that throws when the tick disposes of its finished instance ends the tick:
// the list the tick walked holds nothing back, and the next ticks walk and dispose as before.
TEST_F(ParticleLivenessTest, ATickLeftByAnExceptionHoldsNothingBack) {
  std::vector<VisParticleEffectPtr> held;
  for (int i = 0; i < 4; ++i) held.push_back(file->CreateParticleEffectInstance(hkvVec3((float)i, 0, 0), hkvVec3(), 0));
  ASSERT_TRUE(held[1]->AddComponent(IVObjectComponentPtr(new ThrowingComponent())));
  for (size_t i : {1u, 2u}) {
    held[i]->SetRemoveWhenFinished(true);
    held[i]->Finish();
  }
  EXPECT_THROW(Manager().Tick(0.0f), std::runtime_error);
  EXPECT_TRUE(held[1]->IsDisposed());
  ExpectLive({held[0], held[2], held[3]});
  // Beside the list of live instances, the manager holds nothing of them.
  EXPECT_EQ(held[1]->GetRefCount(), 1);
  for (size_t i : {0u, 2u, 3u}) EXPECT_EQ(held[i]->GetRefCount(), 2) << i;
  Manager().Tick(0.0f);
  ExpectLive({held[0], held[3]});
  EXPECT_EQ(held[2]->GetRefCount(), 1);
  Manager().RemoveAll();
  for (const VisParticleEffectPtr& e : held) EXPECT_EQ(e->GetRefCount(), 1);
}

// A finished instance that the tick disposes has a component that disposes another
// instance further down the list, as a host's component may: the tick goes on over the
// instances still live at their turn, and one disposed before its turn does not age.
TEST_F(ParticleLivenessTest, AnInstanceDisposedDuringTheTickIsNotTickedAtItsTurn) {
  struct DisposingComponent : IVObjectComponent {
    VisParticleEffect_cl* other = nullptr;
    void SetOwner(VisTypedEngineObject_cl* pOwner) override {
      IVObjectComponent::SetOwner(pOwner);
      if (pOwner || !other) return;
      other->DisposeObject();
      other = nullptr;
    }
  };
  std::vector<VisParticleEffectPtr> held;
  for (int i = 0; i < 4; ++i) held.push_back(file->CreateParticleEffectInstance(hkvVec3((float)i, 0, 0), hkvVec3(), 0));
  VSmartPtr<DisposingComponent> component = new DisposingComponent();
  component->other = held[3];
  ASSERT_TRUE(held[1]->AddComponent(component));
  held[1]->SetRemoveWhenFinished(true);
  held[1]->Finish();
  Manager().Tick(0.25f);
  ExpectLive({held[0], held[2]});
  EXPECT_TRUE(held[3]->IsDisposed());
  for (size_t i : {0u, 2u}) EXPECT_FLOAT_EQ(held[i]->GetParticleGroup(0)->GetAge(), 0.25f) << i;
  EXPECT_FLOAT_EQ(held[3]->GetParticleGroup(0)->GetAge(), 0.0f);
}

// The scene's end takes every instance away; the component of one of them, coming off,
// makes a new instance (as a host's component may leave a last effect behind). That one
// goes as well: the manager lists none afterwards.
TEST_F(ParticleLivenessTest, RemovingAllTakesAwayTheInstancesMadeMeanwhile) {
  struct MakingComponent : IVObjectComponent {
    VisParticleEffectFile_cl* file = nullptr;
    VisParticleEffectPtr made;
    void SetOwner(VisTypedEngineObject_cl* pOwner) override {
      IVObjectComponent::SetOwner(pOwner);
      if (pOwner || made) return;
      made = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
    }
  };
  VisParticleEffectPtr first = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
  VSmartPtr<MakingComponent> component = new MakingComponent();
  component->file = file;
  ASSERT_TRUE(first->AddComponent(component));
  Manager().RemoveAll();
  ASSERT_NE(component->made, nullptr);
  EXPECT_TRUE(first->IsDisposed());
  EXPECT_TRUE(component->made->IsDisposed());
  ExpectLive({});
}

// The manager's removal of every instance meets a component that throws as its instance is
// disposed of: the exception goes on to the caller; the instance that threw is disposed of
// and out of the world (its weak references cleared), and the instances the removal had not
// reached stay live on the list, in their order, for the next removal, which takes them.
TEST_F(ParticleLivenessTest, ARemovalLeftByAnExceptionLeavesTheRestLiveForTheNext) {
  std::vector<VisParticleEffectPtr> held;
  for (int i = 0; i < 4; ++i) held.push_back(file->CreateParticleEffectInstance(hkvVec3((float)i, 0, 0), hkvVec3(), 0));
  ASSERT_TRUE(held[1]->AddComponent(IVObjectComponentPtr(new ThrowingComponent())));
  const VWeakRef<VisParticleEffect_cl> thrower = held[1].GetPtr();
  EXPECT_THROW(Manager().RemoveAll(), std::runtime_error);
  EXPECT_TRUE(held[0]->IsDisposed());
  EXPECT_TRUE(held[1]->IsDisposed());
  EXPECT_EQ(thrower.Get(), nullptr);
  ExpectLive({held[2], held[3]});
  for (size_t i : {2u, 3u}) EXPECT_FALSE(held[i]->IsDisposed()) << i;
  Manager().RemoveAll();
  ExpectLive({});
  for (const VisParticleEffectPtr& e : held) {
    EXPECT_TRUE(e->IsDisposed());
    EXPECT_EQ(e->GetRefCount(), 1);  // the test's alone
  }
}

// The removal of every instance meets a host's component on the first instance that, as it
// comes off, does something to the instances after it, and throws or not. The removal
// disposes of each instance as the list holds it at its turn: one the component disposed of
// or took out is not listed again (and one taken out is not disposed of: it is no longer the
// manager's), one it listed again or made takes its place at the end of the list, and the
// instance on its way out is not listed again. When the component threw, what is left stays
// listed as the component left it, in its order, for the next removal; otherwise nothing is.
TEST_F(ParticleLivenessTest, ARemovalDisposesOfTheInstancesAsTheListHoldsThemAtTheirTurn) {
  // The instances: 0 to 3 made before, 4 the one the component makes.
  using Held = std::vector<VisParticleEffectPtr>;
  struct Case {
    const char* name;
    std::function<void(Held&)> act;
    bool throws;
    std::vector<size_t> left;      // expected: listed afterwards, in order
    std::vector<size_t> disposed;  // expected: the instances disposed of
  };
  auto disposeThird = [](Held& held) { held[2]->DisposeObject(); };
  auto takeThirdOut = [](Held& held) { Manager().RemoveEffect(held[2]); };
  auto listThirdAgain = [](Held& held) {
    Manager().RemoveEffect(held[2]);
    Manager().AddEffect(held[2]);
  };
  auto listItselfAgain = [](Held& held) { EXPECT_EQ(Manager().AddEffect(held[0]), held[0]); };
  VisParticleEffectFile_cl* const made = file;
  auto make = [made](Held& held) { held.push_back(made->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0)); };
  auto removeAll = [](Held&) { Manager().RemoveAll(); };
  const Case cases[] = {
      {"disposes of the third", disposeThird, true, {1, 3}, {0, 2}},
      {"disposes of the third", disposeThird, false, {}, {0, 1, 2, 3}},
      {"takes the third out", takeThirdOut, true, {1, 3}, {0}},
      {"takes the third out", takeThirdOut, false, {}, {0, 1, 3}},
      {"takes the third out and lists it again", listThirdAgain, true, {1, 3, 2}, {0}},
      {"takes the third out and lists it again", listThirdAgain, false, {}, {0, 1, 2, 3}},
      {"lists its own instance again", listItselfAgain, true, {1, 2, 3}, {0}},
      {"makes an instance", make, true, {1, 2, 3, 4}, {0}},
      {"makes an instance", make, false, {}, {0, 1, 2, 3, 4}},
      {"removes every instance", removeAll, true, {}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.throws ? ", and throws" : ""));
    Held held;
    for (int i = 0; i < 4; ++i) held.push_back(file->CreateParticleEffectInstance(hkvVec3((float)i, 0, 0), hkvVec3(), 0));
    for (const VisParticleEffectPtr& e : held) ASSERT_NE(e, nullptr);
    // The component acts only while the case runs (the host may leave it on an instance that
    // goes with the test's list).
    const auto reach = std::make_shared<Held*>(&held);
    const VOnExit disarm([reach] { *reach = nullptr; });
    ASSERT_TRUE(held[0]->AddComponent(VSmartPtr<IVObjectComponent>(new ActOnLeaving([reach, &c] {
      if (!*reach) return;
      c.act(**reach);
      if (c.throws) throw std::runtime_error("component failed");
    }))));
    if (c.throws) EXPECT_THROW(Manager().RemoveAll(), std::runtime_error);
    else Manager().RemoveAll();
    // The instance the component makes is there unless the host took the component meanwhile.
    QV_SKIP_IF_GONE(held.size() <= std::max(*std::max_element(c.disposed.begin(), c.disposed.end()),
                                            c.left.empty() ? 0 : *std::max_element(c.left.begin(), c.left.end())));
    std::vector<VisParticleEffect_cl*> left;
    for (size_t i : c.left) left.push_back(held[i]);
    ExpectLive(left);
    for (size_t i = 0; i < held.size(); ++i) {
      const bool disposed = std::find(c.disposed.begin(), c.disposed.end(), i) != c.disposed.end();
      EXPECT_EQ(held[i]->IsDisposed(), disposed) << i;
      EXPECT_EQ(Manager().IsLive(held[i]), std::find(c.left.begin(), c.left.end(), i) != c.left.end()) << i;
    }
    // The next removal takes what is left; beside the test, nothing holds an instance.
    Manager().RemoveAll();
    ExpectLive({});
    for (size_t i : c.left) EXPECT_TRUE(held[i]->IsDisposed()) << i;
    for (const VisParticleEffectPtr& e : held) EXPECT_EQ(e->GetRefCount(), 1);
  }
}
