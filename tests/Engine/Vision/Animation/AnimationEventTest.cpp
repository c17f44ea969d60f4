// Animation events as the engine delivers them: the event-string table, the
// control's own event list, the entity message with the event id and the sending
// control, the state machine's forwarding to its owner; and the bone world
// transformations, the mesh's sequence-set collection and the transition
// manager's list of state machines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

namespace {
// Records the messages it receives: id, parameter A, parameter B.
class EventEntity : public VisBaseEntity_cl {
 public:
  struct Msg {
    int id;
    intptr_t a, b;
  };
  void MessageFunction(int id, intptr_t a, intptr_t b) override { m_Msgs.push_back({id, a, b}); }
  std::vector<Msg> Of(int id) const {
    std::vector<Msg> out;
    for (const Msg& m : m_Msgs)
      if (m.id == id) out.push_back(m);
    return out;
  }
  std::vector<Msg> m_Msgs;
  V_DECLARE_DYNCREATE(EventEntity)
};
}  // namespace
V_IMPLEMENT_DYNCREATE(EventEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

namespace {
class AnimEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str());
    ASSERT_TRUE(Vision::Init());
  }
  void TearDown() override {
    Vision::DeInit();
    VisAnimFileIO::ClearDataRoots();
  }

  // A sequence of length 1 with a string event "step" at 0.25 and a numbered event 7 at 0.5.
  static VSmartPtr<VisSkeletalAnimSequence_cl> StepSequence() {
    VSmartPtr<VisSkeletalAnimSequence_cl> seq = new VisSkeletalAnimSequence_cl();
    seq->SetName("Step");
    seq->SetLength(1.0f);
    EXPECT_TRUE(seq->AddEvent(0.25f, "step"));
    seq->AddEvent(0.5f, 7);
    return seq;
  }

  // An entity in the game on the small model with a state machine on the small transitions.
  EventEntity* Animated(VTransitionStateMachine*& sm) {
    auto* e = static_cast<EventEntity*>(Vision::Game.CreateEntity("EventEntity", hkvVec3(), "Small.model"));
    EXPECT_NE(e, nullptr);
    VTransitionTable* table = VTransitionManager::GlobalManager().LoadTransitionTable(e->GetMesh(), "Small.vTransition");
    sm = new VTransitionStateMachine();
    EXPECT_TRUE(sm->Init(e, table, true));
    EXPECT_TRUE(e->AddComponent(sm));
    return e;
  }
};
}  // namespace

TEST_F(AnimEvents, EventStringsKeepOneIdPerTextWithBit31) {
  VisAnimManager_cl& m = Vision::Animations;
  const int before = m.GetEventStringCount();
  const int a = m.RegisterEvent("AnimEventTest_A");
  const int b = m.RegisterEvent("AnimEventTest_B");
  EXPECT_TRUE(VisAnimManager_cl::IsStringEvent(a));
  EXPECT_EQ((unsigned int)a & ~VisAnimManager_cl::EVENT_STRING_BIT, (unsigned int)before);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(m.RegisterEvent("AnimEventTest_A"), a);  // the same text, the same id
  EXPECT_EQ(m.GetEventStringCount(), before + 2);
  EXPECT_STREQ(m.GetEventString(a), "AnimEventTest_A");
  EXPECT_STREQ(m.GetEventString(a & 0x7FFFFFFF), "AnimEventTest_A");  // bit 31 cleared: the same entry
  EXPECT_EQ(m.GetEventString((int)(VisAnimManager_cl::EVENT_STRING_BIT | 0x7FFFFFF0u)), nullptr);
  EXPECT_EQ(m.RegisterEvent(""), 0);
  EXPECT_EQ(m.RegisterEvent(nullptr), 0);
  EXPECT_FALSE(VisAnimManager_cl::IsStringEvent(4));
  EXPECT_FALSE(VisAnimManager_cl::IsStringEvent(VIS_ANIM_EVENT_SEQUENCE_END));
}

TEST_F(AnimEvents, FilesGiveStringAndNumberedEvents) {
  VisAnimSequenceSet_cl set("events.anim");
  ASSERT_TRUE(set.LoadFromText(
      "<sequenceset><sequence name=\"A\" length=\"1\">"
      "<event time=\"0.5\" name=\"AnimEventTest_Hit\"/><event time=\"0.75\" id=\"12\"/></sequence></sequenceset>"));
  const VisAnimSequence_cl* seq = set.GetSequence("A");
  ASSERT_EQ(seq->GetEventCount(), 2);
  EXPECT_EQ(seq->GetEvent(0).iEventID, Vision::Animations.RegisterEvent("AnimEventTest_Hit"));
  EXPECT_EQ(seq->GetEvent(0).m_sName, "AnimEventTest_Hit");
  EXPECT_EQ(seq->GetEvent(1).iEventID, 12);
  // A copy keeps the events.
  VSmartPtr<VisAnimSequence_cl> copy = seq->Clone();
  EXPECT_EQ(copy->GetEventCount(), 2);
}

TEST_F(AnimEvents, AControlSendsItsOwnListWhichItsSequenceFills) {
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = StepSequence(), other = StepSequence();
  other->AddEvent(0.1f, 9);
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(VDynamicMesh::LoadDynamicMesh("Small.model")->GetSkeleton(), 0);
  c->SetAnimSequence(seq);
  ASSERT_EQ(c->GetEventList()->GetEventCount(), 2);
  EXPECT_FALSE(c->GetEventList()->HasEvent(4));
  c->GetEventList()->AddEvent(1.0f, 4);  // an event of the control alone, at the end
  EXPECT_TRUE(c->GetEventList()->HasEvent(4));
  EXPECT_FALSE(seq->GetEventList().HasEvent(4));  // the sequence is untouched

  struct Log : IVisAnimEventListener_cl {
    std::vector<int> ids;
    void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl& e) override { ids.push_back(e.iEventID); }
  } log;
  c->AddEventListener(&log);
  c->Play();
  c->UpdateAnimState(2.0f, 0);
  const int step = Vision::Animations.RegisterEvent("step");
  EXPECT_EQ(log.ids, (std::vector<int>{step, 7, 4, VIS_ANIM_EVENT_SEQUENCE_END}));

  // The same sequence again keeps the list; another sequence brings its own.
  c->SetAnimSequence(seq);
  EXPECT_TRUE(c->GetEventList()->HasEvent(4));
  c->SetAnimSequence(other);
  EXPECT_FALSE(c->GetEventList()->HasEvent(4));
  EXPECT_TRUE(c->GetEventList()->HasEvent(9));
  EXPECT_EQ(c->GetEventList()->RemoveEvents(9), 1);
  c->SetAnimSequence(nullptr);
  EXPECT_EQ(c->GetEventList()->GetEventCount(), 0);
}

TEST_F(AnimEvents, EntitiesReceiveTheEventIdAndTheControlAndTheStateMachineForwardsWhenAsked) {
  VTransitionStateMachine* sm = nullptr;
  VTestHandle<EventEntity> e = Animated(sm);
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = StepSequence();
  ASSERT_TRUE(sm->SetState(seq));
  VisSkeletalAnimControl_cl* active = sm->GetActiveControl();
  active->GetEventList()->AddEvent(1.0f, 4);
  EXPECT_FALSE(sm->IsEventForwarding());
  Vision::RunFrame(0.3f);  // crosses "step"
  QV_SKIP_IF_TAKEN(e);
  std::vector<EventEntity::Msg> events = e->Of(VIS_MSG_EVENT);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].a, Vision::Animations.RegisterEvent("step"));
  EXPECT_EQ(events[0].b, (intptr_t)active);
  EXPECT_STREQ(Vision::Animations.GetEventString((int)events[0].a), "step");
  EXPECT_TRUE(e->Of(VIS_MSG_TRANSITIONSTATEMACHINE).empty());  // forwarding is off

  sm->SetEventForwarding(true);
  e->m_Msgs.clear();
  Vision::RunFrame(0.8f);  // crosses 7 at 0.5 and the control's 4 at the end (the state machine loops)
  QV_SKIP_IF_TAKEN(e);
  std::vector<EventEntity::Msg> forwarded = e->Of(VIS_MSG_TRANSITIONSTATEMACHINE);
  ASSERT_GE(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0].a, 7);
  EXPECT_EQ(forwarded[1].a, 4);
  EXPECT_EQ(forwarded[1].b, (intptr_t)active);
  // Each forwarded event also reached the entity directly, after the forwarding.
  ASSERT_GE(e->m_Msgs.size(), 4u);
  EXPECT_EQ(e->m_Msgs[0].id, VIS_MSG_TRANSITIONSTATEMACHINE);
  EXPECT_EQ(e->m_Msgs[1].id, VIS_MSG_EVENT);

  // A sequence that does not loop: its end is forwarded as the event 4.
  e->m_Msgs.clear();
  active->RemoveFlags(VANIMCTRL_LOOP);
  active->SetCurrentSequenceTime(0.9f);
  Vision::RunFrame(0.2f);
  QV_SKIP_IF_TAKEN(e);
  forwarded = e->Of(VIS_MSG_TRANSITIONSTATEMACHINE);
  ASSERT_EQ(forwarded.size(), 2u);  // the control's own 4 at the end, then the end itself
  EXPECT_EQ(forwarded[0].a, 4);
  EXPECT_EQ(forwarded[1].a, VIS_TRANSITION_EVENT_SEQUENCE_END);
  EXPECT_EQ(e->Of(VIS_MSG_EVENT).back().a, VIS_ANIM_EVENT_SEQUENCE_END);  // the entity hears the end as it is

  // Taken off its owner, the state machine forwards nothing and the entity hears nothing.
  VSmartPtr<VTransitionStateMachine> keep = sm;
  ASSERT_TRUE(e->RemoveComponent(sm));
  e->m_Msgs.clear();
  active->Play();
  active->UpdateAnimState(0.9f, 0);
  EXPECT_TRUE(e->m_Msgs.empty());
}

TEST_F(AnimEvents, BoneWorldTransformationsFollowThePoseAndThePlacement) {
  VTransitionStateMachine* sm = nullptr;
  EventEntity* e = Animated(sm);
  VisSkeleton_cl* s = e->GetMesh()->GetSkeleton();
  const int head = s->GetBoneIndexByName("Head"), arm = s->GetBoneIndexByName("Arm");
  hkvVec3 pos;
  hkvQuat rot;
  ASSERT_TRUE(e->GetBoneCurrentWorldSpaceTransformation(head, pos, rot));
  EXPECT_TRUE(pos.isEqual(hkvVec3(0, 0, 130), 1e-4f));  // the bind pose: 100 + 10 + 20

  e->SetPosition(100, 0, 0);
  e->SetOrientation(90, 0, 0);  // yaw: x turns into y
  ASSERT_TRUE(e->GetBoneCurrentWorldSpaceTransformation(arm, pos, rot));
  EXPECT_TRUE(pos.isEqual(hkvVec3(90, 0, 125), 1e-3f)) << pos.x << " " << pos.y << " " << pos.z;
  EXPECT_TRUE(rot.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(-1, 0, 0), 1e-4f));  // the entity's and the arm's quarter turns

  e->SetScaling(2.0f);
  ASSERT_TRUE(e->GetBoneCurrentWorldSpaceTransformation(head, pos, rot));
  EXPECT_TRUE(pos.isEqual(hkvVec3(100, 0, 260), 1e-3f));
  // A custom translation of the pose moves the world position too.
  e->GetAnimConfig()->GetFinalResult()->SetCustomBoneTranslation(head, hkvVec3(0, 0, 5), VIS_MODIFY_BONE | VIS_LOCAL_SPACE);
  ASSERT_TRUE(e->GetBoneCurrentWorldSpaceTransformation(head, pos, rot));
  EXPECT_TRUE(pos.isEqual(hkvVec3(100, 0, 270), 1e-3f));

  hkvVec3 untouched(1, 2, 3);
  EXPECT_FALSE(e->GetBoneCurrentWorldSpaceTransformation(99, untouched, rot));
  EXPECT_FALSE(e->GetBoneCurrentWorldSpaceTransformation(-1, untouched, rot));
  EXPECT_TRUE(untouched.isEqual(hkvVec3(1, 2, 3), 0.0f));
  e->SetAnimConfig(nullptr);
  EXPECT_FALSE(e->GetBoneCurrentWorldSpaceTransformation(head, untouched, rot));
}

TEST_F(AnimEvents, AMeshReleasesItsSequenceSets) {
  VTestHandle<VDynamicMesh> mesh = VDynamicMesh::LoadDynamicMesh("Small.model");
  VSmartPtr<VisAnimSequenceSet_cl> run = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Run.anim");
  VSmartPtr<VisAnimSequenceSet_cl> own = new VisAnimSequenceSet_cl("own");
  mesh->AddSequenceSet(run);
  mesh->AddSequenceSet(own);
  const int refs = own->GetRefCount();
  mesh->ReleaseSequenceSets();
  EXPECT_EQ(mesh->GetSequenceSetCount(), 0);
  EXPECT_EQ(own->GetRefCount(), refs - 1);
  EXPECT_FALSE(mesh->ContainsSequenceSet(run));
  mesh->ReleaseSequenceSets();  // an empty collection: nothing happens
}

TEST_F(AnimEvents, TheTransitionManagerKeepsHandedStateMachinesUntilTheSceneGoes) {
  VTransitionManager& tm = VTransitionManager::GlobalManager();
  VTransitionStateMachine* sm = nullptr;
  Animated(sm);
  {
    VWeakRef<VTransitionStateMachine> weak(sm);
    tm.AddStateMachine(sm);
    tm.AddStateMachine(sm);  // once
    EXPECT_EQ(tm.GetStateMachineCount(), 1);
    EXPECT_TRUE(tm.ContainsStateMachine(sm));
    Vision::UnloadScene();  // the entity goes; the list held the state machine until now
    EXPECT_EQ(tm.GetStateMachineCount(), 0);
    EXPECT_EQ(weak.Get(), nullptr);
  }
}
