// The character's model and animation set-up (SetMeshData with an engine
// sequence-set file or an animation list, missing data, reuse, keys) and its
// sequences (ChangeSequence in its cases, the kind-14 record, slow motion,
// time, flags and the upper-body, damage and pitch layers).
#include <array>
#include <functional>
#include <string>

#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "MoverTestSupport.h"
#include "Support/WarningAction.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

namespace {
constexpr const char* kPlayerBase = "Character\\Player\\PC_A\\PC_A";

class MoverAnimation : public MoverFixture {
 protected:
  uint32_t Key(CMover* m, const char* name) { return m->GetAnimIndex(VString(name)); }
  const char* Playing(CMover* m) {
    VisSkeletalAnimControl_cl* c = m->GetCurrentControl();
    return c && c->GetAnimSequence() ? c->GetAnimSequence()->GetName() : "";
  }
  // The records of the action queue, as (kind, time).
  std::vector<std::pair<int, float>> Queue(CMover* m) {
    std::vector<std::pair<int, float>> out;
    for (int i = 0; i < m->GetActionBuffer().GetCount(); ++i) {
      const tagACTION_BUFFER* r = m->GetActionBuffer().GetAt(i);
      const int kind = r->m_byKind;
      const float time = r->m_fTime;  // a copy: the record is packed
      out.emplace_back(kind, time);
    }
    return out;
  }
};
}  // namespace

// ---------------------------------------------------------------- set-up

TEST_F(MoverAnimation, AnEngineSequenceSetGivesEverySequenceAKey) {
  TestMover* m = Hero();
  EXPECT_STREQ(m->GetModelPath(), "Hero");
  EXPECT_STREQ(m->GetAnimationPath(), "");
  EXPECT_FALSE(m->IsXmlAnimationMode());
  EXPECT_FALSE(m->IsAnimationDataMissing());
  // The host's key first, then the others under 48 + counter, a win motion raising the counter first.
  EXPECT_EQ(Key(m, "B_Stand"), 5100u);
  EXPECT_EQ(Key(m, "B_Run"), 49000u);
  EXPECT_NE(m->GetAnimSeq(49100u), nullptr);  // the alternative key of the same sequence
  EXPECT_EQ(Key(m, "A_Attack01"), 50000u);
  EXPECT_EQ(m->m_WinMotions, (std::vector<std::pair<short, std::string>>{{51, "B_Win01"}}));
  EXPECT_EQ(Key(m, "B_Win01"), 52000u);
  EXPECT_EQ(Key(m, "Jump"), 56000u);
  EXPECT_EQ(m->GetRegistrationCounter(), 9);
  // The engine objects.
  VTransitionStateMachine* sm = m->GetStateMachine();
  EXPECT_EQ(sm->GetOwner(), m);
  EXPECT_TRUE(sm->IsEventForwarding());
  EXPECT_TRUE(sm->GetActiveControl()->HasEventListener(m));
  EXPECT_EQ(m->GetTransitionTable(), sm->GetTransitionTable());
  EXPECT_TRUE(m->GetTransitionTable()->IsBlendInfoModified());
  EXPECT_EQ(m->GetTransitionTable()->GetResourceFlags() & 0x200u, 0x200u);
  EXPECT_TRUE(m->GetSequenceSet()->HasResourceFlag(0x200));
  EXPECT_TRUE(m->GetMesh()->ContainsSequenceSet(m->GetSequenceSet()));
  EXPECT_EQ(m->GetAnimConfig(), m->GetSkeletalConfig());
  EXPECT_EQ(m->GetSkinningMode(), 1);
  EXPECT_GE(m->GetBaseBone(), 0);
  EXPECT_EQ(m->GetDownHitStatus(), 2);  // no key 18102
  EXPECT_EQ(m->GetAnimationIdx(), -1);
  // With a key 18102 the down hit status is 7.
  TestMover* down = Create();
  down->m_HostKeys.push_back({18, 2, "D_Hit", 1});
  down->m_HostKeys.push_back({18, 2, "B_Stand", 1});
  down->SetMeshData("Hero", nullptr, 0);
  EXPECT_EQ(down->GetDownHitStatus(), 7);
}

TEST_F(MoverAnimation, ASecondBaseNamesTheSequencesAndTransitions) {
  TestMover* m = Create();
  m->SetMeshData("Hero", "HeroAlt", 0);
  EXPECT_STREQ(m->GetModelPath(), "Hero");
  EXPECT_STREQ(m->GetAnimationPath(), "HeroAlt");
  EXPECT_STREQ(m->GetMesh()->GetFilename(), "Hero.model");
  EXPECT_STREQ(m->GetSequenceSet()->GetFilename(), "HeroAlt.anim");
  EXPECT_FLOAT_EQ(m->GetAnimSeq(Key(m, "B_Stand"))->GetLength(), 2.0f);
  EXPECT_NE(Key(m, "B_Walk"), VAnimationEntity_cl::INVALID_KEY);
  EXPECT_EQ(Key(m, "B_Run"), VAnimationEntity_cl::INVALID_KEY);
}

TEST_F(MoverAnimation, AnAnimationListLoadsItsSequencesOnDemand) {
  TestMover* m = Create();
  m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
  m->SetMeshData(kPlayerBase, nullptr, 0);
  ASSERT_NE(m->GetStateMachine(), nullptr);
  EXPECT_TRUE(m->IsXmlAnimationMode());
  VisAnimSequenceSet_cl* set = m->GetSequenceSet();
  EXPECT_STREQ(set->GetFilename(), "Character\\Player\\PC_A\\PC_A.xml");
  // The host's key was activated at set-up; the listed ones load when asked for.
  EXPECT_EQ(set->GetSequenceCount(), 1);
  EXPECT_NE(m->GetAnimSeq(5100u), nullptr);
  EXPECT_EQ(Key(m, "B_Run"), 49000u);
  EXPECT_EQ(Key(m, "D_Hit"), 55000u);
  EXPECT_NE(m->GetAnimSeq(49000u), nullptr);
  EXPECT_EQ(set->GetSequenceCount(), 2);
  ASSERT_EQ(m->ChangeSequence(m->GetAnimationIdx(), Key(m, "A_Attack01"), 1, 1), 1);
  EXPECT_STREQ(Playing(m), "A_Attack01");
  // The list's names without the stand animations.
  std::vector<VString> names;
  m->GetPostProcessAnimationList("unused", names);
  std::vector<std::string> got;
  for (const VString& n : names) got.push_back(n.str());
  EXPECT_EQ(got, (std::vector<std::string>{"B_Run", "A_Attack01", "B_RuU_F", "U_Wave", "D_Hit"}));

  // A second character of the model finds the set made by the first and still gets every key.
  TestMover* other = Create();
  other->SetMeshData(kPlayerBase, nullptr, 0);
  EXPECT_EQ(other->GetSequenceSet(), set);
  EXPECT_EQ(Key(other, "B_Stand"), 49000u);  // no host key: the list's first name takes the first key
  EXPECT_EQ(Key(other, "B_Run"), 50000u);
  other->ChangeSequence("B_Run", 1);
  EXPECT_STREQ(Playing(other), "B_Run");
  EXPECT_EQ(set->GetSequenceCount(), 3);  // the set's B_Run serves both characters
}

TEST_F(MoverAnimation, WithLoadAllEveryListedSequenceLoadsAtSetUp) {
  VisAnimSequenceSetManager_cl& sets = VisAnimSequenceSetManager_cl::GlobalManager();
  if (VisAnimSequenceSet_cl* made = sets.FindSequenceSet("Character\\Player\\PC_A\\PC_A.xml")) sets.RemoveSequenceSet(made);
  CMover::m_bLoadAllAnimXML = true;
  TestMover* m = Create();
  m->SetMeshData(kPlayerBase, nullptr, 0);
  CMover::m_bLoadAllAnimXML = false;
  ASSERT_NE(m->GetSequenceSet(), nullptr);
  EXPECT_EQ(m->GetSequenceSet()->GetSequenceCount(), 8);
  EXPECT_TRUE(m->GetSequenceSet()->HasSkeletonInfo());
  EXPECT_EQ(m->GetSequenceSet()->GetSequence("B_Run")->GetOwnerSequenceSet(), m->GetSequenceSet());
}

// A sequence's owner is the set that lists it: the set clears the back pointer of every
// sequence it lists when it goes. With every listed sequence loaded at set-up, a missing
// file's warning is a call out where the host sets up a second character of the list: it
// finds the set being filled and loads the sequence it plays into it. The first set-up then
// fills the set, and the sequence it puts in that sequence's place no longer has the set as
// its owner; once every holder of the set lets go, no sequence a host still holds points to
// it.
TEST_F(MoverAnimation, ASequenceReplacedInItsSetNoLongerNamesTheSetAsItsOwner) {
  VSmartPtr<VisAnimSequence_cl> held;
  VisAnimSequenceSet_cl* other = nullptr;
  TestMover* second = nullptr;
  CMover::m_bLoadAllAnimXML = true;
  TestMover* m = Create();
  {
    WarningAction host([&] {
      CMover::m_bLoadAllAnimXML = false;
      second = Create();
      second->SetMeshData(kPlayerBase, "Gappy", 0);
      second->ChangeSequence("B_Run", 1);
      held = second->GetAnimSeq(VString("B_Run"));
      other = second->GetSequenceSet();
      CMover::m_bLoadAllAnimXML = true;
    });
    m->SetMeshData(kPlayerBase, "Gappy", 0);
  }
  CMover::m_bLoadAllAnimXML = false;
  ASSERT_NE(second, nullptr);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(other, m->GetSequenceSet());
  VisAnimSequenceSet_cl* set = m->GetSequenceSet();
  bool listed = false;
  for (int i = 0; i < set->GetSequenceCount(); ++i) listed = listed || set->GetSequence(i) == held.GetPtr();
  EXPECT_EQ(held->GetOwnerSequenceSet() == set, listed);
  // Every holder of the set lets go: the characters, the models and the managers.
  Vision::Game.DisposeAllEntities();
  Vision::FrameDriver.RunPendingLevelChanges();
  Frames(1, 0.05f);
  DeleteAllResourcesEverywhere();
  ASSERT_FALSE(VManagedResource::IsAlive(set)) << "the set is gone";
  EXPECT_EQ(held->GetOwnerSequenceSet(), nullptr);
}

TEST_F(MoverAnimation, MissingDataLeavesTheCharacterWithoutAnimation) {
  // No model file: nothing happens at all.
  TestMover* m = Create();
  m->SetMeshData("Nope", nullptr, 0);
  EXPECT_EQ(m->GetMesh(), nullptr);
  EXPECT_STREQ(m->GetModelPath(), "");
  // A model without a skeleton.
  TestMover* flat = Create();
  flat->SetName("Flat");
  flat->SetMeshData("Flat", nullptr, 0);
  EXPECT_TRUE(LogContains("No mesh or skeleton!!! (Flat)"));
  EXPECT_EQ(flat->GetStateMachine(), nullptr);
  // A sequence-set file without sequences: no state machine, no restore, the sequence operations do nothing.
  TestMover* hero = Hero();
  hero->ChangeSequence("B_Run", 1);
  const int playing = hero->GetAnimationIdx();
  m_Hub.m_Changes.clear();
  hero->SetMeshData("Hollow", nullptr, 0);
  EXPECT_TRUE(hero->IsAnimationDataMissing());
  EXPECT_EQ(hero->GetStateMachine(), nullptr);
  EXPECT_EQ(hero->GetAnimationIdx(), playing);
  EXPECT_TRUE(m_Hub.m_Changes.empty());
  EXPECT_EQ(hero->ChangeSequence(VAnimationEntity_cl::INVALID_KEY, Key(hero, "B_Run"), 1, 1), 0);
  // A good set afterwards brings the animation back.
  hero->SetMeshData("Hero", nullptr, 0);
  EXPECT_FALSE(hero->IsAnimationDataMissing());
  ASSERT_NE(hero->GetStateMachine(), nullptr);
  hero->ChangeSequence("B_Run", 1);
  EXPECT_STREQ(Playing(hero), "B_Run");
}

// The set-up ends with the outline colour of the model's surfaces (the last surface
// that names one wins); a set-up whose animation data is missing leaves it.
TEST_F(MoverAnimation, TheSetUpTakesTheOutlineColourOfTheSurfaces) {
  TestMover* m = Create();
  ASSERT_TRUE(m->HasEquip());
  EXPECT_EQ(m->GetOutlineColor(), hkvVec3(0, 0, 0));
  m->SetMeshData("Outlined", "Hero", 0);
  ASSERT_FALSE(m->IsAnimationDataMissing());
  EXPECT_EQ(m->GetOutlineColor(), hkvVec3(0.25f, 0.5f, 1.0f));
  TestMover* hollow = Create();
  hollow->SetMeshData("Outlined", "Hollow", 0);
  EXPECT_TRUE(hollow->IsAnimationDataMissing());
  EXPECT_EQ(hollow->GetOutlineColor(), hkvVec3(0, 0, 0));
}

TEST_F(MoverAnimation, NamesThatDoNotFitAreRefusedAndTheSetUpStays) {
  TestMover* m = Hero();
  m->ChangeSequence("B_Run", 1);
  VTransitionStateMachine* sm = m->GetStateMachine();
  VisAnimSequenceSet_cl* set = m->GetSequenceSet();
  const std::string longBase(CMover::MAX_FILE_NAME - 8, 'x');  // "x...x.vTransition" does not fit, "x...x.anim" would
  ClearLog();
  m->SetMeshData(longBase.c_str(), nullptr, 0);
  m->SetMeshData("Hero", longBase.c_str(), 0);
  EXPECT_EQ(LogCount("SetMeshData>> File name too long"), 2);
  EXPECT_TRUE(LogContains("LOGLV 0 : "));
  EXPECT_EQ(m->GetStateMachine(), sm);
  EXPECT_EQ(m->GetSequenceSet(), set);
  EXPECT_STREQ(m->GetModelPath(), "Hero");
  EXPECT_STREQ(Playing(m), "B_Run");
  // One character shorter fits.
  const std::string fits(CMover::MAX_FILE_NAME - 13, 'y');
  m->SetMeshData("Hero", fits.c_str(), 0);
  EXPECT_FALSE(LogContains(std::string("File name too long (") + fits));
}

TEST_F(MoverAnimation, SettingUpAgainReusesTheSetAndComesBackToTheSequence) {
  TestMover* m = Hero();
  m->ChangeSequence("B_Run", 1);
  m->ChangeSequenceTime(0.5f);
  VisAnimSequenceSet_cl* set = m->GetSequenceSet();
  VSmartPtr<VTransitionStateMachine> old = m->GetStateMachine();
  m_Hub.m_Changes.clear();
  m->SetMeshData("Hero", nullptr, 0);
  EXPECT_EQ(m->GetSequenceSet(), set);
  EXPECT_NE(m->GetStateMachine(), old.GetPtr());
  EXPECT_EQ(old->GetOwner(), nullptr);
  EXPECT_STREQ(Playing(m), "B_Run");
  EXPECT_NEAR(m->GetCurrentSequenceTime(), 0.5f, 1e-5f);
  EXPECT_EQ(m->GetAnimationIdx(), (int)Key(m, "B_Run"));
  ASSERT_EQ(m_Hub.m_Changes.size(), 1u);
  EXPECT_EQ(m_Hub.m_Changes[0].name, "B_Run");
  // Another set: the time comes back clamped to the new sequence's length.
  TestMover* alt = Create();
  alt->SetMeshData("Hero", "HeroAlt", 0);
  alt->ChangeSequence("B_Stand", 1);
  alt->ChangeSequenceTime(1.5f);
  alt->SetMeshData("Hero", nullptr, 0);
  EXPECT_STREQ(Playing(alt), "B_Stand");
  EXPECT_FLOAT_EQ(alt->GetCurrentSequenceTime(), 1.0f);
  EXPECT_STREQ(alt->GetSequenceSet()->GetFilename(), "Hero.anim");
}

TEST_F(MoverAnimation, AnimsetNamesChangeTheirSuffix) {
  struct {
    const char* name;
    int from, to;
    const char* expect;
  } cases[] = {
      {"Town_Lobby", 0, 3, "Town_Event"},      {"Town", 2, 1, "Town_District"}, {"Town", 0, -1, "Town_Lobby"},
      {"Town_District", 1, 2, "Town"},         {"Town", 2, 2, "Town"},          {"Town_Event", 3, 0, "Town_Lobby"},
      {"Town", 7, 1, "Town"},                  {"Town", 0, 9, "Town"},          {"Town", -2, 1, "Town"},
      {"Town", 9, -1, "Town"},                 {"", 2, 3, "_Event"},
  };
  for (auto& c : cases)
    EXPECT_EQ(CMover::ConvertAnimsetName(c.name, (eANIMSET_TYPE)c.from, (eANIMSET_TYPE)c.to), c.expect)
        << c.name << " " << c.from << " " << c.to;
}

TEST_F(MoverAnimation, ItemSequencesTakeTheirSlotOfARegisteredAnimation) {
  struct ItemMover : TestMover {
    void SetAnimSeq(uint32_t index, uint32_t key, unsigned char slot, VisSkeletalAnimSequence_cl*) override {
      reported.push_back({index, key, slot});
    }
    std::vector<std::array<uint32_t, 3>> reported;
  };
  VSmartPtr<ItemMover> m = new ItemMover();
  m->SetMesh(VDynamicMesh::LoadDynamicMesh("Hero.model"));
  m->SetObjectIndex(9);
  m->SetType(1);
  m->SetMeshData("Hero", nullptr, 0);
  auto* run = static_cast<VisSkeletalAnimSequence_cl*>(m->GetSequenceSet()->GetSequence("B_Run"));
  EXPECT_EQ(m->RegisterItemAnimInfo(2, run), 1);
  EXPECT_EQ(m->GetAnimInfoMap()[50000u]->m_spData[2].GetPtr(), run);
  EXPECT_EQ(m->reported, (std::vector<std::array<uint32_t, 3>>{{9, 50000, 2}}));
  VSmartPtr<VisSkeletalAnimSequence_cl> stranger = new VisSkeletalAnimSequence_cl();
  stranger->SetName("Stranger");
  EXPECT_EQ(m->RegisterItemAnimInfo(2, stranger), 0);
  EXPECT_EQ(m->RegisterItemAnimInfo(8, run), 0);  // no such slot
  EXPECT_EQ(m->RegisterItemAnimInfo(2, nullptr), 0);
  m->ClearAnimInfo(2);
  EXPECT_EQ(m->GetAnimInfoMap()[50000u]->m_spData[2].GetPtr(), nullptr);
  m->ClearAnimInfo(200);  // ignored
  m->Destroy();
}

// ---------------------------------------------------------------- sequences

TEST_F(MoverAnimation, TheSameSequencePlaysAgainWithItsEndEvent) {
  // The control is held by the test.
  VTestHandle<TestMover> m = Hero();
  ASSERT_TRUE(m);
  m->ChangeSequence("B_Run", 1);
  const VSmartPtr<VisSkeletalAnimControl_cl> c = m->GetCurrentControl();
  ASSERT_NE(c, nullptr);
  const uint32_t run = Key(m, "B_Run");
  Frames(1, 0.3f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_FALSE(c->GetEventList()->HasEvent(CMover::SEQUENCE_END_EVENT));
  m_Hub.m_Changes.clear();
  ASSERT_EQ(m->ChangeSequence(run, run, 1, 1), 1);
  EXPECT_EQ(m->GetCurrentControl(), c);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 0.0f);  // played again from the start
  ASSERT_TRUE(c->GetEventList()->HasEvent(CMover::SEQUENCE_END_EVENT));
  m->ChangeSequence(run, run, 1, 1);
  int ends = 0;
  for (int i = 0; i < c->GetEventList()->GetEventCount(); ++i)
    if (c->GetEventList()->GetEvent(i).iEventID == CMover::SEQUENCE_END_EVENT) {
      ++ends;
      EXPECT_FLOAT_EQ(c->GetEventList()->GetEvent(i).fTimeValue, 0.8f);
    }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(m_Hub.m_Changes.size(), 2u);  // hub member 0 each time
  // The looping run passes its end event without stopping.
  Frames(2, 0.5f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->m_iEndHooks, 0);
}

TEST_F(MoverAnimation, ANewSequenceWithoutNotifyRestoresTheCurrentControl) {
  TestMover* m = Hero();
  m->ChangeSequence("B_Stand", 1);
  VisSkeletalAnimControl_cl* before = m->GetCurrentControl();
  m_Hub.m_Changes.clear();
  ASSERT_EQ(m->ChangeSequence(VAnimationEntity_cl::INVALID_KEY, Key(m, "B_Run"), 0, 0), 1);
  EXPECT_STREQ(m->GetStateMachine()->GetActiveState()->GetName(), "B_Run");
  EXPECT_EQ(m->GetCurrentControl(), before);
  EXPECT_TRUE(m_Hub.m_Changes.empty());
  EXPECT_TRUE(m->GetActionBuffer().GetCount() == 0);
}

TEST_F(MoverAnimation, AMissingSequenceFallsBackToTheStandKey) {
  TestMover* m = Hero();
  ClearLog();
  EXPECT_EQ(m->ChangeSequence(VAnimationEntity_cl::INVALID_KEY, 99999u, 1, 1), 0);  // no key 1100 either
  EXPECT_TRUE(LogContains("ChangeSequence>> Sequence missing! 99999"));
  TestMover* f = Create();
  f->m_HostKeys.push_back({1, 0, "B_Win01", 1});
  f->SetMeshData("Hero", nullptr, 0);
  m_Hub.m_Changes.clear();
  EXPECT_EQ(f->ChangeSequence(VAnimationEntity_cl::INVALID_KEY, 99999u, 1, 1), 1);
  EXPECT_STREQ(Playing(f), "B_Win01");
  ASSERT_EQ(m_Hub.m_Changes.size(), 1u);
  EXPECT_EQ(m_Hub.m_Changes[0].name, "B_Win01");
  // Without a state machine or transition table nothing changes.
  TestMover* bare = Create();
  EXPECT_EQ(bare->ChangeSequence(0u, 1u, 1, 1), 0);
}

TEST_F(MoverAnimation, LoopingFollowsTheEndTypeAndTheFixedLoopKeys) {
  TestMover* m = Create();
  m->m_HostKeys.push_back({3, 0, "A_Attack01", 0});  // a fixed-loop motion type
  m->SetMeshData("Hero", nullptr, 0);
  struct {
    const char* name;
    bool loops;
  } cases[] = {{"B_Run", true}, {"B_Stand", false}, {"E_Events", false}};  // end types 0, 1, 1
  for (auto& c : cases) {
    m->ChangeSequence(c.name, 1);
    EXPECT_EQ((m->GetCurrentSequenceFlags() & VANIMCTRL_LOOP) != 0, c.loops) << c.name;
  }
  VSequenceDef* attack = m->GetTransitionTable()->GetSequenceDef("A_Attack01");
  ASSERT_EQ(attack->m_iEndOfAnimationType, 2);
  ASSERT_EQ(m->ChangeSequence(m->GetAnimationIdx(), 3000u, 1, 1), 1);
  EXPECT_TRUE(m->GetCurrentSequenceFlags() & VANIMCTRL_LOOP);
  EXPECT_EQ(attack->m_iEndOfAnimationType, 0);
  // A sequence without a definition gets one.
  EXPECT_EQ(m->GetTransitionTable()->GetSequenceDef("B_Win01"), nullptr);
  m->ChangeSequence("B_Win01", 1);
  EXPECT_NE(m->GetTransitionTable()->GetSequenceDef("B_Win01"), nullptr);
}

TEST_F(MoverAnimation, APlayerQueuesTheBlendIntoTheStandAnimation) {
  struct {
    const char* props;
    bool standKey;
    bool queued;
  } cases[] = {{"ObjectType=1", true, true}, {"ObjectType=1", false, false}, {"ObjectType=2", true, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.props << " stand key " << c.standKey);
    TestMover* m = Create(c.props);
    if (c.standKey) m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
    m->SetMeshData("Hero", nullptr, 0);
    m->ChangeSequence("B_Run", 1);  // the first change has no sequence to come from: no record
    EXPECT_TRUE(Queue(m).empty());
    m->ChangeSequence("A_Attack01", 1);  // length 1.5; to B_Stand: type 2 over 0.2
    if (c.queued) {
      ASSERT_EQ(Queue(m).size(), 1u);
      EXPECT_EQ(Queue(m)[0].first, 14);
      EXPECT_NEAR(Queue(m)[0].second, 1.3f, 1e-5f);
    } else {
      EXPECT_TRUE(Queue(m).empty());
    }
    m->ChangeSequence("B_Run", 1);  // B_Run to B_Stand is a plain cross-fade: nothing more
    EXPECT_EQ(Queue(m).size(), c.queued ? 1u : 0u);
  }
}

TEST_F(MoverAnimation, ASequenceChangeEndsTheWorldSpaceSequence) {
  VTestHandle<TestMover> m = Hero();
  m->ChangeSequence("E_Events", 1);
  Frames(1, 0.15f);
  QV_SKIP_IF_TAKEN(m);
  ASSERT_TRUE(m->IsWorldSpaceSequence());
  m->ChangeSequence("B_Run", 1);
  EXPECT_FALSE(m->IsWorldSpaceSequence());
  EXPECT_FALSE(m->GetStateMachine()->GetInactiveControl()->GetFlags() & CMover::SEQUENCE_FLAG_WORLD);
  EXPECT_TRUE(m->GetSequenceMotionOffset().isZero());
}

TEST_F(MoverAnimation, SlowMotionKeepsTheNormalSpeedForItsEnd) {
  TestMover* m = Hero();
  m->ChangeSequence("B_Run", 1);
  m->m_MovePos.x = 10;  // moving
  m->SetSlowTime(0.5f, 0.2f);
  EXPECT_EQ(m->GetSlowMovementState(), 2);
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 0.2f);
  EXPECT_FLOAT_EQ(m->GetNormalAnimSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetAnimationSpeed(), 1.0f);  // the normal speed while slow
  m->SetSlowTime(0.5f, 0.1f);  // a running period: the saved speed stays
  EXPECT_FLOAT_EQ(m->GetNormalAnimSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 0.1f);
  m->ChangeSequence("B_Stand", 1);  // a change during the period plays slow
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 0.1f);
  m->SetSlowTime(0.0f, m->GetNormalAnimSpeed());
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetAnimationSpeed(), 1.0f);
  m->m_MovePos.x = 0;
  m->SetSlowTime(0.3f, 0.5f);
  EXPECT_EQ(m->GetSlowMovementState(), 0);
  m->SetSlowTime(0.0f, 1.0f);
  m->SetStatus(0x400);
  m->SetSlowTime(0.3f, 0.5f);
  EXPECT_EQ(m->GetSlowMovementState(), 1);
}

TEST_F(MoverAnimation, TimePositionFlagsAndStop) {
  TestMover* m = Hero();
  EXPECT_FLOAT_EQ(m->GetCurrentSequenceTime(), 0.0f);
  EXPECT_EQ(m->GetCurrentSequenceFlags(), 0);
  EXPECT_FALSE(m->IsAnimPlay());
  m->ChangeSequence("B_Run", 1);
  EXPECT_FLOAT_EQ(m->GetCurrentAnimationLength(), 0.8f);
  m->SetCurrentSequenceTime(0.4f);
  EXPECT_FLOAT_EQ(m->GetCurrentSequenceTime(), 0.4f);
  m->CheckAnimationEnd();
  m->SetCurrentSequencePosition(0.25f);
  EXPECT_FLOAT_EQ(m->GetCurrentSequenceTime(), 0.2f);
  EXPECT_TRUE(m->IsAnimPlay());
  m->AnimationStop(1.0f);
  EXPECT_FALSE(m->IsAnimPlay());
  EXPECT_FLOAT_EQ(m->GetCurrentSequenceTime(), 0.8f);
  m->AnimPlay(true);
  EXPECT_TRUE(m->IsAnimPlay());
  m->AnimPause();
  EXPECT_FALSE(m->IsAnimPlay());
  m->SetCurrentSequenceFlags(0);
  EXPECT_EQ(m->GetCurrentSequenceFlags(), 0);
  m->SetAnimSpeed(1.5f);
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetSpeed(), 1.5f);
  m->SetFrameSkip(2.0f);
  EXPECT_FLOAT_EQ(m->GetCurrentControl()->GetFrameSkip(), 2.0f);
  m->RefreshAnimationMultiThread();
  EXPECT_FLOAT_EQ(m->GetCurrentAnimationTime(), m->GetCurrentSequenceTime());
}

TEST_F(MoverAnimation, UpperBodyDamageAndPitchLayers) {
  VTestHandle<TestMover> m = Hero();
  m->ChangeSequence("B_Run", 1);
  m->ChangeSequenceTime(0.4f);  // half of the run
  ClearLog();
  m->BlendInUpperBodyAnimation(0.0f, 99999u, 1, 1.0f, 0.0f);
  EXPECT_TRUE(LogContains("BlendInUpperBodyAnimation>> Not exist animation sequence.(99999)"));
  EXPECT_EQ(m->GetActiveUpperInput(), -1);
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(m);
  m->BlendInUpperBodyAnimation(0.0f, Key(m, "A_Attack01"), 1, 1.0f, -1.0f);
  ASSERT_EQ(m->GetActiveUpperInput(), 0);
  // The start from the run's position, the blend over the rest of the attack: (1 - 0.5) * 1.5 - 0.2.
  EXPECT_NEAR(m->GetUpperControl(0)->GetCurrentSequencePosition(), 0.5f, 1e-5f);
  EXPECT_NEAR(m->GetUpperRemainTime(), 0.55f, 1e-5f);
  m->BlendOutUpperBodyAnimation();
  EXPECT_EQ(m->GetActiveUpperInput(), -1);
  EXPECT_EQ(m->GetCurrentControl(), m->GetStateMachine()->GetActiveControl());
  m->BlendOutUpperBodyAnimation();  // nothing blended in: nothing happens

  m->UpperDamageAnimation(0.5f, Key(m, "A_Attack01"));
  EXPECT_STREQ(m->GetDamageControl()->GetAnimSequence()->GetName(), "A_Attack01");
  EXPECT_FLOAT_EQ(m->GetDamageTime(), 0.5f);
  m->UpperDamageAnimationClear();
  EXPECT_FLOAT_EQ(m->GetDamageTime(), 0.0f);
  m->UpperDamageAnimation(0.5f, 99999u);  // no sequence: nothing
  EXPECT_FLOAT_EQ(m->GetDamageTime(), 0.0f);

  ClearLog();
  m->SetPitchBlendAnimation(0, Key(m, "Jump_H"), 1, 1.0f, 0.25f);
  EXPECT_EQ(m->IsPitchActive(), 1);
  EXPECT_STREQ(m->GetPitchControl(0)->GetAnimSequence()->GetName(), "Jump_H");
  m->SetPitchBlendAnimation(1, 99999u, 1, 1.0f, 0.0f);
  EXPECT_EQ(LogCount("SetPitchBlendAnimation>> Not exist animation sequence.(99999)"), 2);  // the animation entity's and the character's
  m->UpdatePitchBlendWeight(0.5f);
  m->ClearPitchBlendAnimation();
  EXPECT_EQ(m->IsPitchActive(), 0);
}

// Hub member 0 is a call out: a host handler may change the character's sequence again
// from inside the notice (the attack is refused, the character dies). That newer change
// is the one that stands: the character plays it, keeps its key, its action trigger name
// and its queue; nothing of the interrupted change (its key, its blend into the stand)
// is written after the notice. Every handler, also those after the newer change, is
// handed a control that lives.
TEST_F(MoverAnimation, AChangeMadeFromInsideTheNoticeTakesOver) {
  TestMover* m = Create("ObjectType=1");
  m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
  m->SetMeshData("Hero", nullptr, 0);
  m->ChangeSequence("B_Run", 1);
  struct Redirect : IVisCallbackHandler_cl {
    CMover* m_pMover = nullptr;
    std::vector<std::string> m_Heard;
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      auto* change = static_cast<VSequenceChangeDataObject_cl*>(d);
      m_Heard.push_back(std::string(change->m_szAnimationName) + " " + change->m_pAnimControl->GetAnimSequence()->GetName());
      if (std::string(change->m_szAnimationName) == "A_Attack01") m_pMover->ChangeSequence("B_Run", 1);
    }
  } redirect;
  redirect.m_pMover = m;
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(&redirect);  // after the fixture's log
  m_Hub.m_Changes.clear();
  m->ChangeSequence("A_Attack01", 1);  // would queue its blend into the stand (kind 14 at 1.3)
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(&redirect);
  // The nested notice is heard first by the handler that made it; the log before it heard the attack first.
  ASSERT_EQ(m_Hub.m_Changes.size(), 2u);
  EXPECT_EQ(m_Hub.m_Changes[0].name, "A_Attack01");
  EXPECT_EQ(m_Hub.m_Changes[1].name, "B_Run");
  ASSERT_EQ(redirect.m_Heard.size(), 2u);
  EXPECT_EQ(redirect.m_Heard[0].substr(0, 10), "A_Attack01");
  EXPECT_EQ(redirect.m_Heard[1].substr(0, 5), "B_Run");
  EXPECT_STREQ(Playing(m), "B_Run");
  EXPECT_EQ((uint32_t)m->GetAnimationIdx(), Key(m, "B_Run"));
  EXPECT_STREQ(m->GetCurActionTriggerName().AsChar(), "B_Run");
  EXPECT_TRUE(Queue(m).empty());
}

// A character that is not in the game and that only the host holds: a handler of its
// sequence-change notice lets go of it. The change ends on a character that still lives
// (it is held for the change), which goes when the change is over.
TEST_F(MoverAnimation, ACharacterLetGoOfInsideItsNoticeLivesToTheEndOfTheChange) {
  VSmartPtr<TestMover> held = new TestMover();
  held->SetType(1);
  held->SetMeshData("Hero", nullptr, 0);
  ASSERT_NE(held->GetStateMachine(), nullptr);
  VWeakRef<TestMover> watch = held.GetPtr();
  m_Hub.m_Changes.clear();
  struct LetGo : IVisCallbackHandler_cl {
    VSmartPtr<TestMover>* m_pHeld = nullptr;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override { *m_pHeld = nullptr; }
  } letGo;
  letGo.m_pHeld = &held;
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(&letGo);
  TestMover* m = held.GetPtr();
  m->ChangeSequence("B_Run", 1);
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(&letGo);
  EXPECT_EQ(m_Hub.m_Changes.size(), 1u);
  EXPECT_FALSE(watch.IsValid());  // gone once the change was over
}
