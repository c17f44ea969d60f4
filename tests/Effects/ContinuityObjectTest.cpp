// Particle rows between two characters: the row count, the layout, growing,
// holding and shrinking, ends that go away mid-life, and the manager.
#include "ParticleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Effects/ContinuityObjectManager.h"
#include "Vision/IVObjectComponent.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/ActOnLeaving.h"
#include "Support/MoveHook.h"

namespace {
ContinuityObjectManager& Rows() { return *ContinuityObjectManager::GetInstance(); }
bool Hooked(IVisCallbackHandler_cl* h) { return Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(h); }

struct RowFixture : ParticleFixture {
  // The two characters: held by handle, the host may take them at any call out.
  VTestHandle<AnchorMover> from;
  VTestHandle<AnchorMover> to;
  void SetUp() override {
    ParticleFixture::SetUp();
    from = Character(hkvVec3(0, 0, 0));
    QV_SKIP_IF_TAKEN(from);
    to = Character(hkvVec3(300, 0, 0));
    QV_SKIP_IF_TAKEN(from, to);
    ASSERT_NE(from.Get(), nullptr);
    ASSERT_NE(to.Get(), nullptr);
    // Removed by the host as they were made: they go at the next frame.
    QV_SKIP_IF_GONE(from->IsDisposing() || to->IsDisposing());
    from->PlaceBone("Bip01 Head", hkvVec3(0, 0, 100));
    to->PlaceBone("Bip01 Head", hkvVec3(300, 0, 100));
  }
  void TearDown() override {
    Rows().ClearObject();
    Rows().DeInitFunction();
    ParticleFixture::TearDown();
  }
  // A row of "Beam" (elements 30 long) from one head to the other, initialised.
  ContinuityObject* Beam(float play, float fade) {
    ContinuityObject* row = Rows().CreateObject("Particles\\Beam.xml", from, "Bip01 Head", to, "Bip01 Head");
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->InitFunction();
    EXPECT_TRUE(row->Play(play, fade));
    return row;
  }
};
}  // namespace

TEST(ContinuityRowCount, ByDistanceElementLengthAndFade) {
  const hkvVec3 a(0, 0, 0), b(100, 0, 0);
  struct { float element, elapsed, play, fade; int count; } cases[] = {
      {30, 0, 10, 0, 3},          // 100 / 30
      {1, 0, 10, 0, 30},          // capped
      {1e-30f, 0, 10, 0, 30},     // capped before the conversion: no overflow
      {0, 0, 10, 0, 1},           // no element length
      {-5, 0, 10, 0, 1},
      {200, 0, 10, 0, 1},         // shorter than one element
      {10, 0.5f, 10, 1, 5},       // growing: half the distance
      {10, 0, 10, 1, 1},          // at the start of a fade
      {10, 1, 10, 1, 10},         // grown
      {10, 5, 10, 1, 10},         // holding
      {10, 9.5f, 10, 1, 5},       // shrinking
      {10, 10, 10, 1, 1},         // shrunk to one
      {NAN, 0, 10, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContinuityObject::CalcRowCount(a, b, c.element, c.elapsed, c.play, c.fade), c.count)
        << c.element << " " << c.elapsed << " " << c.play << " " << c.fade;
  EXPECT_EQ(ContinuityObject::CalcRowCount(hkvVec3(NAN, 0, 0), b, 10, 0, 10, 0), 1);
  EXPECT_EQ(ContinuityObject::CalcRowCount(a, hkvVec3(INFINITY, 0, 0), 10, 0, 10, 0), 30);
}

TEST_F(RowFixture, ARowOfElementsFromHeadToHead) {
  to->PlaceBone("Bip01 Head", hkvVec3(100, 0, 100));
  VTestHandle<ContinuityObject> row = Beam(10.0f, 0.0f);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetElementLength(), 30.0f);  // size 15 x layer scale 2
  EXPECT_EQ(row->GetRowEffectCount(), 3);
  EXPECT_TRUE(Hooked(row));
  Frame();
  QV_SKIP_IF_TAKEN(row);
  ASSERT_EQ(row->GetRowEffectCount(), 3);
  for (int i = 0; i < 3; ++i) {
    VisParticleEffect_cl* e = row->GetRowEffect(i);
    EXPECT_TRUE(e->GetPosition().isEqual(hkvVec3(30.0f * (i + 1), 0, 100), 1e-3f)) << i;
    EXPECT_TRUE(e->GetOrientation().isEqual(hkvVec3(90, 0, 0), 1e-3f)) << i;
  }
  // Looking along the row: the object's own rotation.
  EXPECT_TRUE(row->GetRotationMatrix().isEqual(hkvMat3(), 1e-5f));
  // The other way round the row turns with it.
  QV_SKIP_IF_TAKEN(to);
  to->PlaceBone("Bip01 Head", hkvVec3(0, 100, 100));
  Frame();
  QV_SKIP_IF_TAKEN(row);
  ASSERT_GE(row->GetRowEffectCount(), 1);
  EXPECT_TRUE(row->GetRowEffect(0)->GetPosition().isEqual(hkvVec3(0, 30, 100), 1e-3f));
  EXPECT_TRUE(row->GetRowEffect(0)->GetOrientation().isEqual(hkvVec3(180, 0, 0), 1e-3f));
}

TEST_F(RowFixture, GrowsHoldsShrinksAndIsLetGoAtTheEnd) {
  ContinuityObject* row = Rows().CreateObject("Particles\\Beam.xml", from, "Bip01 Head", to, "Bip01 Head");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->AddActionParticle("Particles\\Forever.xml", "Particles\\Forever.xml"));
  row->InitFunction();
  ASSERT_TRUE(row->Play(10.0f, 1.0f));
  EXPECT_EQ(row->GetRowEffectCount(), 1);  // no length yet at the start of the fade
  ASSERT_NE(row->GetStartEffect(), nullptr);
  EXPECT_EQ(row->GetEndEffect(), nullptr);
  VWeakRef<ContinuityObject> watch = row;
  std::vector<int> counts;
  for (int frame = 1; frame <= 22; ++frame) {
    Frame(0.5f);
    if (frame <= 3) QV_SKIP_IF_GONE(!watch.Get());  // read below: the host may take the row before its end
    if (frame == 2) {
      EXPECT_FALSE(row->IsEndEffectShown());  // elapsed 1: not yet beyond the fade time
    }
    if (frame == 3) {
      ASSERT_TRUE(row->IsEndEffectShown());
      EXPECT_TRUE(row->GetEndEffect()->GetPosition().isEqual(hkvVec3(300, 0, 100), 1e-3f));
      EXPECT_TRUE(row->GetStartEffect()->GetPosition().isEqual(hkvVec3(0, 0, 100), 1e-3f));
    }
    if (!watch.Get()) break;
    counts.push_back(row->GetRowEffectCount());
  }
  // 300 long, elements of 30: 5 at half the fade, 10 held, back to 5 and 1.
  std::vector<int> expected = {5};
  expected.insert(expected.end(), 17, 10);
  expected.insert(expected.end(), {5, 1, 1});
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(watch.Get(), nullptr);  // the manager de-initialised and deleted it
  EXPECT_EQ(Rows().GetObjectCount(), 0);
}

TEST_F(RowFixture, AnEndThatIsNoCharacterEndsTheRowAtItsStartUnlessAPositionIsSet) {
  VTestHandle<VisBaseEntity_cl> post = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(300, 0, 0));
  VTestHandle<ContinuityObject> row = Rows().CreateObject("Particles\\Beam.xml", from, "Bip01 Head", post, "AnyBone");
  ASSERT_NE(row, nullptr);
  row->InitFunction();
  ASSERT_TRUE(row->Play(10.0f, 0.0f));
  Frame();
  QV_SKIP_IF_TAKEN(row);
  EXPECT_EQ(row->GetRowEffectCount(), 1);
  row->SetEndPosition(hkvVec3(90, 0, 100));
  Frame();
  QV_SKIP_IF_TAKEN(row);
  EXPECT_EQ(row->GetRowEffectCount(), 3);
  row->SetStartPosition(hkvVec3(30, 0, 100));
  row->SetEndPosition(hkvVec3(NAN, 0, 0));  // ignored
  Frame();
  QV_SKIP_IF_TAKEN(row);
  ASSERT_EQ(row->GetRowEffectCount(), 2);
  EXPECT_TRUE(row->GetRowEffect(1)->GetPosition().isEqual(hkvVec3(90, 0, 100), 1e-3f));
}

TEST_F(RowFixture, StartAndEndCheckTheCharactersBones) {
  ContinuityObject row;
  EXPECT_FALSE(row.Start(nullptr, "Bip01"));
  EXPECT_FALSE(row.Start(from, nullptr));
  EXPECT_FALSE(row.Start(from, "No Such Bone"));
  EXPECT_EQ(row.GetOwner(), from);  // the owner stays set
  EXPECT_FALSE(row.End(to, "No Such Bone"));
  EXPECT_TRUE(row.End(to, "BIP01 HEAD"));  // a character's bones in any letter case
  EXPECT_TRUE(row.Start(from, "Bip01 Head"));
  EXPECT_FALSE(row.Play(1.0f, 0.0f));  // no file
  EXPECT_FALSE(row.SetParticle("Particles\\Missing.xml"));
  EXPECT_STREQ(row.GetParticleFileName(), "");
  EXPECT_TRUE(row.SetParticle("Particles\\Beam.xml"));
  // Times that are not numbers would never run out: refused.
  EXPECT_FALSE(row.Play(NAN, 0.0f));
  EXPECT_FALSE(row.Play(1.0f, INFINITY));
  EXPECT_EQ(row.GetPlayTime(), -1.0f);
  // An owner that is not a character cannot be placed.
  row.Start(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()), "Bip01 Head");
  EXPECT_FALSE(row.Play(1.0f, 0.0f));
  // The manager keeps nothing that does not start.
  const int before = Rows().GetObjectCount();
  EXPECT_EQ(Rows().CreateObject("Particles\\Missing.xml", from, "Bip01 Head", to, "Bip01 Head"), nullptr);
  EXPECT_EQ(Rows().CreateObject("Particles\\Beam.xml", from, "Nose", to, "Bip01 Head"), nullptr);
  EXPECT_EQ(Rows().CreateObject("Particles\\Beam.xml", from, "Bip01 Head", nullptr, "Bip01 Head"), nullptr);
  EXPECT_EQ(Rows().GetObjectCount(), before);
  EXPECT_FALSE(Rows().IsRegistered());
}

TEST_F(RowFixture, EndsThatGoAwayMidLifeAreForgotten) {
  enum class Road { EndRemoved, EndReportedGone, OwnerRemoved, OwnerReportedGone };
  for (Road road : {Road::EndRemoved, Road::EndReportedGone, Road::OwnerRemoved, Road::OwnerReportedGone}) {
    SCOPED_TRACE((int)road);
    from = Character(hkvVec3());
    to = Character(hkvVec3(300, 0, 0));
    from->PlaceBone("Bip01 Head", hkvVec3(0, 0, 100));
    to->PlaceBone("Bip01 Head", hkvVec3(300, 0, 100));
    VTestHandle<ContinuityObject> row = Beam(10.0f, 0.0f);
    ASSERT_NE(row, nullptr);
    Frame();
    QV_SKIP_IF_TAKEN(row);
    ASSERT_EQ(row->GetRowEffectCount(), 10);
    const hkvVec3 firstBefore = row->GetRowEffect(0)->GetPosition();
    QV_SKIP_IF_TAKEN(from, to);
    const bool endGoes = road == Road::EndRemoved || road == Road::EndReportedGone;
    const VTestHandle<AnchorMover> gone = endGoes ? to : from;
    const VTestHandle<AnchorMover> stays = endGoes ? from : to;
    if (road == Road::EndRemoved || road == Road::OwnerRemoved) {
      gone->Remove();
      Frame();  // disposed at the end of this frame
    } else {
      // The library's report of a character that goes: the row lets go at once.
      VGameObjectDeletedDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnGameObjectDeleted, gone);
      QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.TriggerCallbacks(&data);
    }
    QV_SKIP_IF_TAKEN(row);
    if (endGoes) {
      EXPECT_EQ(row->GetEndEntity(), nullptr);
      Frame();
      QV_SKIP_IF_TAKEN(row);
      EXPECT_EQ(row->GetRowEffectCount(), 1);  // ends at its start now
    } else {
      EXPECT_EQ(row->GetOwner(), nullptr);
      QV_SKIP_IF_TAKEN(stays);
      stays->PlaceBone("Bip01 Head", hkvVec3(90, 0, 100));
      Frame();
      QV_SKIP_IF_TAKEN(row);
      ASSERT_EQ(row->GetRowEffectCount(), 10);  // no longer laid out
      EXPECT_TRUE(row->GetRowEffect(0)->GetPosition().isEqual(firstBefore, 1e-4f));
    }
    const float elapsed = row->GetElapsed();
    Frame();
    QV_SKIP_IF_TAKEN(row);
    EXPECT_GT(row->GetElapsed(), elapsed);  // the clock runs on
    Rows().ClearObject();
    Vision::Game.DisposeAllEntities();
  }
}

TEST_F(RowFixture, AHiddenRowKeepsItsClockButIsNotLaidOut) {
  VTestHandle<ContinuityObject> row = Beam(10.0f, 0.0f);
  Frame();
  QV_SKIP_IF_TAKEN(row);
  ASSERT_EQ(row->GetRowEffectCount(), 10);
  row->SetVisibleBitmask(0);
  for (int i = 0; i < row->GetRowEffectCount(); ++i) EXPECT_FALSE(row->GetRowEffect(i)->IsVisible());
  QV_SKIP_IF_TAKEN(to);
  to->PlaceBone("Bip01 Head", hkvVec3(90, 0, 100));
  const float elapsed = row->GetElapsed();
  Frame();
  QV_SKIP_IF_TAKEN(row);
  EXPECT_EQ(row->GetRowEffectCount(), 10);
  EXPECT_GT(row->GetElapsed(), elapsed);
  row->SetVisibleBitmask(1);
  QV_SKIP_IF_TAKEN(row);
  ASSERT_GE(row->GetRowEffectCount(), 1);  // the host may let go of the row's effects at a call out
  EXPECT_TRUE(row->GetRowEffect(0)->IsVisible());
  Frame();
  QV_SKIP_IF_TAKEN(row);
  EXPECT_EQ(row->GetRowEffectCount(), 3);
}

TEST_F(RowFixture, DeInitDisposesEveryEffectAndUnhooksAndTheWorldTakesTheRows) {
  VTestHandle<ContinuityObject> row = Rows().CreateObject("Particles\\Beam.xml", from, "Bip01 Head", to, "Bip01 Head");
  ASSERT_NE(row, nullptr);
  row->AddActionParticle("Particles\\Forever.xml", "Particles\\Forever.xml");
  row->InitFunction();
  row->Play(10.0f, 0.0f);
  Frames(3);
  QV_SKIP_IF_TAKEN(row);
  std::vector<VisParticleEffectPtr> effects;
  for (int i = 0; i < row->GetRowEffectCount(); ++i) effects.push_back(row->GetRowEffect(i));
  effects.push_back(row->GetStartEffect());
  effects.push_back(row->GetEndEffect());
  EXPECT_TRUE(QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.IsRegistered(row));
  row->DeInitFunction();
  for (const VisParticleEffectPtr& e : effects) EXPECT_TRUE(e->IsDisposed());
  EXPECT_EQ(row->GetRowEffectCount(), 0);
  EXPECT_FALSE(Hooked(row));
  EXPECT_FALSE(QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.IsRegistered(row));
  // Playing again replaces the start effect: the former one is disposed, not left behind.
  QV_SKIP_IF_TAKEN(from, to);
  VTestHandle<ContinuityObject> again = Beam(10.0f, 0.0f);
  ASSERT_NE(again, nullptr);
  again->AddActionParticle("Particles\\Forever.xml", nullptr);
  ASSERT_TRUE(again->Play(10.0f, 0.0f));
  VisParticleEffectPtr firstStart = again->GetStartEffect();
  ASSERT_NE(firstStart, nullptr);
  ASSERT_TRUE(again->Play(10.0f, 0.0f));
  EXPECT_TRUE(firstStart->IsDisposed());
  EXPECT_NE(again->GetStartEffect(), firstStart);
  // A file taken away empties the row too.
  QV_SKIP_IF_TAKEN(again, from, to);
  VTestHandle<ContinuityObject> second = Beam(10.0f, 0.0f);
  ASSERT_NE(second, nullptr);
  Frame();
  QV_SKIP_IF_TAKEN(second);
  EXPECT_GT(second->GetRowEffectCount(), 0);
  EXPECT_FALSE(second->SetParticle(nullptr));
  EXPECT_EQ(second->GetRowEffectCount(), 0);
  // The world goes: the manager lets go of its rows and unhooks.
  VWeakRef<ContinuityObject> watch = second;
  EXPECT_TRUE(Rows().IsRegistered());
  Vision::UnloadScene();
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(Rows().GetObjectCount(), 0);
  EXPECT_FALSE(Rows().IsRegistered());
  EXPECT_FALSE(Hooked(&Rows()));
}

TEST_F(ParticleFixture, ARowMadeByTheEngineLeavesTheCallbacksWhenDisposed) {
  VTestHandle<AnchorMover> from = Character();
  from->PlaceBone("Bip01 Head", hkvVec3(0, 0, 100));
  VTestHandle<ContinuityObject> row = static_cast<ContinuityObject*>(Vision::Game.CreateEntity("ContinuityObject", hkvVec3()));
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->SetParticle("Particles\\Beam.xml"));
  ASSERT_TRUE(row->Start(from, "Bip01 Head"));
  ASSERT_TRUE(row->Play(1.0f, 0.0f));
  EXPECT_TRUE(Hooked(row));
  Frames(2);
  QV_SKIP_IF_TAKEN(row);
  EXPECT_FALSE(row->GetThinkFunctionStatus());  // driven by the callback only
  Vision::UnloadScene();
  EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount(), 0);
}

namespace {

// A character whose bone answers run the host's action first.
class AskedAnchor : public AnchorMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    const bool found = AnchorMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
    if (auto once = std::move(m_OnAsked)) once();  // the character is not touched after the action
    return found;
  }
  std::function<void()> m_OnAsked;
  V_DECLARE_DYNCREATE(AskedAnchor)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(AskedAnchor, AnchorMover, &Vision::GetEngineModule())

// Placing the row moves its effects, which what they carry hears: it may play the row anew
// (its effects replaced) or let the manager release the row. The placing touches only the
// effects still in the row, and the row itself lives until the placing is over.
TEST_F(RowFixture, PlacingTheRowSurvivesWhatAnEffectsMoveMakesTheHostDo) {
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "the row released" : "the row played anew");
    QV_SKIP_IF_TAKEN(from, to);
    VTestHandle<ContinuityObject> row = Beam(10.0f, 0.0f);
    ASSERT_NE(row, nullptr);
    const int count = row->GetRowEffectCount();
    ASSERT_GT(count, 1);
    VisParticleEffect_cl* first = row->GetRowEffect(0);
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
    first->AddComponent(hook);
    bool acted = false;
    hook->m_OnMove = [&] {
      acted = true;
      if (release) Rows().ClearObject();
      else row->Play(10.0f, 0.0f);
    };
    Frame();
    if (!release) QV_SKIP_IF_TAKEN(row);
    EXPECT_TRUE(acted);
    EXPECT_EQ(Rows().GetObjectCount(), release ? 0 : 1);
    if (!release) { EXPECT_EQ(row->GetRowEffectCount(), count); }
    Rows().ClearObject();
  }
}

// A row's play asks the characters for their bones: their overrides are calls out. A level
// change asked for there waits until the play is over, and a row released there lives
// until then; released (de-initialised), it is on its way out: that play makes nothing and
// answers false.
TEST_F(RowFixture, ARowsPlayAsksTheCharactersBonesAsACallOut) {
  for (bool think : {false, true})
  for (bool release : {false, true}) {
    SCOPED_TRACE(std::string(think ? "its think, " : "its play, ") + (release ? "the row released" : "every entity disposed of"));
    VTestHandle<AskedAnchor> asked = static_cast<AskedAnchor*>(Vision::Game.CreateEntity("AskedAnchor", hkvVec3()));
    asked->SetType(1);
    asked->SetMeshData("Hero", nullptr, 0);
    asked->PlaceBone("Bip01 Head", hkvVec3(0, 0, 100));
    QV_SKIP_IF_TAKEN(asked, to);
    VTestHandle<ContinuityObject> row = Rows().CreateObject("Particles\\Beam.xml", asked, "Bip01 Head", to, "Bip01 Head");
    ASSERT_NE(row, nullptr);
    auto act = [&] {
      if (release) Rows().ClearObject();
      else Vision::Game.DisposeAllEntities();
    };
    if (think) {
      EXPECT_TRUE(row->Play(10.0f, 0.0f));
      asked->m_OnAsked = act;
      Vision::GetTimer()->Advance(0.1f);
      row->ThinkFunction();  // the host thinks it between frames
    } else {
      asked->m_OnAsked = act;
      EXPECT_EQ(row->Play(10.0f, 0.0f), !release);
    }
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), release ? 0 : 1);
    EXPECT_EQ(Rows().GetObjectCount(), release ? 0 : 1);
    Vision::FrameDriver.RunPendingLevelChanges();
    Rows().ClearObject();
    if (!release) {
      // The characters went with the change: the fixture's too.
      from = Character(hkvVec3(0, 0, 0));
      to = Character(hkvVec3(300, 0, 0));
      from->PlaceBone("Bip01 Head", hkvVec3(0, 0, 100));
      to->PlaceBone("Bip01 Head", hkvVec3(300, 0, 100));
    } else {
      QV_SKIP_IF_TAKEN(asked);
      asked->Remove();
    }
  }
}

// Two of a row's effects carry a host's component that throws as it is taken off. The
// manager clearing its rows de-initialises the row all the same: every effect goes and the
// first exception goes on to the caller (the second is reported as a warning); a row
// destroyed without its de-init cannot pass an exception on from its destructor: both are
// reported and every effect goes. Either way nothing of the row is left behind.
TEST_F(RowFixture, ComponentsThatThrowAsTheEffectsGoLeaveNothingBehind) {
  struct Case {
    const char* name;
    bool managed;  // made by the manager, which clears it; otherwise made and destroyed by the test
    int reported;  // exceptions reported as warnings
  } cases[] = {
      {"cleared by the manager", true, 1},
      {"destroyed without its de-init", false, 2},
  };
  VisParticleGroupManager_cl& all = VisParticleGroupManager_cl::GlobalManager();
  // The components throw only while the test's body runs: a body ended early (a host's
  // exception) leaves its tear-down nothing that throws.
  const auto armed = std::make_shared<bool>(true);
  struct Disarm {
    std::shared_ptr<bool> m_pArmed;
    ~Disarm() { *m_pArmed = false; }
  } const disarm{armed};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QV_SKIP_IF_TAKEN(from, to);
    const int effectsBefore = all.GetEffectCount();
    VSmartPtr<ContinuityObject> held;
    if (k.managed) {
      held = Beam(10.0f, 0.0f);
    } else {
      held = new ContinuityObject();
      ASSERT_TRUE(held->SetParticle("Particles\\Beam.xml"));
      ASSERT_TRUE(held->Start(from, "Bip01 Head"));
      ASSERT_TRUE(held->End(to, "Bip01 Head"));
      held->InitFunction();
      ASSERT_TRUE(held->Play(10.0f, 0.0f));
    }
    ASSERT_NE(held, nullptr);
    Frames(3);
    ASSERT_GE(held->GetRowEffectCount(), 2);
    std::vector<VisParticleEffectPtr> effects;
    for (int i = 0; i < held->GetRowEffectCount(); ++i) effects.push_back(held->GetRowEffect(i));
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(effects[(size_t)i]->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([armed] {
        if (*armed) throw std::runtime_error("component failed");
      }))));
    const VWeakRef<ContinuityObject> row = held.GetPtr();
    Vision::Error.ClearRecords();
    held = nullptr;
    if (k.managed) { EXPECT_THROW(Rows().ClearObject(), std::runtime_error); }
    EXPECT_EQ(row.Get(), nullptr);
    size_t reported = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) reported += w.find("component failed") != std::string::npos;
    EXPECT_EQ(reported, (size_t)k.reported);
    for (const VisParticleEffectPtr& e : effects) {
      EXPECT_TRUE(e->IsDisposed());
      EXPECT_EQ(e->GetComponentCount(), 0);
      EXPECT_EQ(e->GetRefCount(), 1);  // the test's alone
    }
    effects.clear();
    EXPECT_EQ(all.GetEffectCount(), effectsBefore);
    EXPECT_EQ(Rows().GetObjectCount(), 0);
  }
}

// The manager lets go of its rows (the plug-in's shut-down clears it and unhooks it; the
// world's de-init does the same): a row's de-init is heard by its effects' components, and a
// host there asks the manager for a new row and plays it. The manager, letting go of its rows,
// makes none: nothing stays behind in it once it stopped, and no effect of it plays on.
TEST_F(RowFixture, ARowAskedForWhileTheManagerLetsGoOfItsRowsIsNotMade) {
  VisParticleGroupManager_cl& all = VisParticleGroupManager_cl::GlobalManager();
  const int effectsBefore = all.GetEffectCount();
  VTestHandle<ContinuityObject> row = Beam(10.0f, 0.0f);
  ASSERT_NE(row, nullptr);
  QV_SKIP_IF_GONE(row->GetRowEffectCount() == 0);
  // Shared with the component, which asks only while the clearing runs.
  struct Asked {
    bool armed = true;
    int asked = 0;
    bool made = false;
  };
  const auto heard = std::make_shared<Asked>();
  ASSERT_TRUE(row->GetRowEffect(0)->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(
      [heard, start = VWeakRef<AnchorMover>(from.Get()), end = VWeakRef<AnchorMover>(to.Get())] {
        if (!heard->armed) return;
        ++heard->asked;
        ContinuityObject* again = Rows().CreateObject("Particles\\Beam.xml", start.Get(), "Bip01 Head", end.Get(), "Bip01 Head");
        heard->made = again != nullptr;
        if (!again) return;
        again->InitFunction();
        again->Play(10.0f, 0.0f);
      }))));
  Rows().ClearObject();
  Rows().DeInitFunction();
  heard->armed = false;
  EXPECT_EQ(heard->asked, 1);
  EXPECT_FALSE(heard->made);
  EXPECT_EQ(Rows().GetObjectCount(), 0);
  EXPECT_EQ(all.GetEffectCount(), effectsBefore);
  EXPECT_FALSE(Hooked(&Rows()));
}

// The row lets go of its effects (its file taken away, or played anew) and the host's
// component on its first effect, as it comes off, disposes of the second effect or plays the
// row anew, and throws. The exception goes on; the row keeps only live effects: those its
// disposal had not reached and nobody disposed of meanwhile, or the effects of the row played
// anew, and nothing of the row it replaced.
TEST_F(RowFixture, ARowLeftByAnExceptionKeepsNoEffectACalleeDisposedOf) {
  struct Case {
    const char* name;
    bool playAgain;  // the row is played anew (else its file taken away)
    bool callee;     // what the component does: play the row anew (else dispose of the second effect)
  } cases[] = {
      {"the file taken away, the second effect disposed of", false, false},
      {"played anew, the second effect disposed of", true, false},
      {"played anew, played anew by the component", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QV_SKIP_IF_TAKEN(from, to);
    VTestHandle<ContinuityObject> row = Beam(10.0f, 0.0f);
    ASSERT_NE(row, nullptr);
    ASSERT_GE(row->GetRowEffectCount(), 3);
    std::vector<VisParticleEffectPtr> before;
    for (int i = 0; i < row->GetRowEffectCount(); ++i) before.push_back(row->GetRowEffect(i));
    const VisParticleEffectPtr second = before[1];
    // The component acts only while the case runs (the host may leave it on an effect that
    // goes with the test's list).
    const auto armed = std::make_shared<bool>(true);
    const VOnExit disarm([armed] { *armed = false; });
    ASSERT_TRUE(before[0]->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([&c, &row, second, armed] {
      if (!*armed) return;
      if (!c.callee) second->DisposeObject();
      else if (ContinuityObject* played = row.Get()) played->Play(10.0f, 0.0f);
      throw std::runtime_error("component failed");
    }))));
    if (c.playAgain) EXPECT_THROW(row->Play(10.0f, 0.0f), std::runtime_error);
    else EXPECT_THROW(row->SetParticle(nullptr), std::runtime_error);
    QV_SKIP_IF_TAKEN(row);
    EXPECT_TRUE(before[0]->IsDisposed());
    EXPECT_TRUE(before[1]->IsDisposed());
    std::vector<VisParticleEffectPtr> kept;
    for (int i = 0; i < row->GetRowEffectCount(); ++i) {
      VisParticleEffect_cl* e = row->GetRowEffect(i);
      kept.push_back(e);
      EXPECT_FALSE(e->IsDisposed()) << i;
      EXPECT_TRUE(VisParticleGroupManager_cl::GlobalManager().IsLive(e)) << i;
    }
    if (c.callee) {
      // The row played anew: its own effects only, the former all gone.
      EXPECT_EQ(row->GetRowEffectCount(), row->GetRowCount());
      for (const VisParticleEffectPtr& e : before) {
        EXPECT_TRUE(e->IsDisposed());
        EXPECT_EQ(std::count(kept.begin(), kept.end(), e), 0);
      }
    } else {
      // The effects the disposal had not reached, in their order.
      const std::vector<VisParticleEffectPtr> rest(before.begin() + 2, before.end());
      EXPECT_TRUE(kept == rest);
    }
    // The row's de-init disposes of what it kept.
    row->DeInitFunction();
    EXPECT_EQ(row->GetRowEffectCount(), 0);
    for (const VisParticleEffectPtr& e : kept) EXPECT_TRUE(e->IsDisposed());
    Rows().ClearObject();
  }
}
