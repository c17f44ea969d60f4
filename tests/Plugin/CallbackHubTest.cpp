/*
 * Checks the hub of callback members: which number and address an index yields, how a handler
 * learns which member called it, and what data objects hold when no handler answers. A trigger
 * passes one data object to the registered handlers, which read its sender and may write an answer
 * into it for the caller. The hub is shared by the tests, so a handler living on a test's stack
 * has to be deregistered before it goes out of scope; the last test shows that the engine state
 * snapshot notices one left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/TestSupport.h"

namespace {
QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }

// Keeps only the sender pointers, in the order of the calls, so nothing refers to a data object
// after its trigger has returned.
struct SenderRecorder : IVisCallbackHandler_cl {
  std::vector<VCallback*> senders;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override { senders.push_back(d->m_pSender); }
};
}  // namespace

TEST(CallbackHub, MembersCarryTheirNumbersInOrder) {
  // 0..24 -> 500..524, 25..31 -> 420, 32..34 -> 525..527.
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) {
    // The numbering after the shared block goes on where it stopped: member 24 has 524, members 25
    // to 31 have 420, and member 32 has 525 + 0.
    int expected = i <= 24 ? 500 + i : (i <= 31 ? 420 : 525 + (i - 32));
    ASSERT_NE(Hub().GetMember(i), nullptr);
    EXPECT_EQ(Hub().GetMember(i)->GetCallbackNumber(), expected) << "member " << i;
  }
  // The indexes just outside 0..34 yield null instead of a neighbouring member.
  EXPECT_EQ(Hub().GetMember(-1), nullptr);
  EXPECT_EQ(Hub().GetMember(35), nullptr);
  EXPECT_EQ(Hub().GetMember(0), &Hub().OnSequenceChanged);
  EXPECT_EQ(Hub().GetMember(22), &Hub().OnMazeQuery);
  EXPECT_EQ(Hub().GetMember(26), &Hub().OnBatchLayer);
  EXPECT_EQ(Hub().GetMember(34), &Hub().OnWeaponDisplay);
  EXPECT_STREQ(Hub().OnMazeQuery.GetName(), "QuenvarelCallbackManager_cl::OnMazeQuery");
}

TEST(CallbackHub, HandlersTellMembersApartBySenderNotNumber) {
  // Members 25..31 share the number 420; only the sender field tells them apart.
  SenderRecorder r;
  Hub().OnCutScenePreloadSound.RegisterCallback(&r);
  Hub().OnMoviePlay.RegisterCallback(&r);
  VFmodEventRemoveDataObject_cl preload;
  VMoviePlay_cl movie;
  // Triggered in the reverse order of registration, so the recorded order can only come from the
  // triggers.
  Hub().OnMoviePlay.TriggerCallbacks(&movie);
  Hub().OnCutScenePreloadSound.TriggerCallbacks(&preload);
  ASSERT_EQ(r.senders.size(), 2u);
  EXPECT_EQ(r.senders[0], &Hub().OnMoviePlay);
  EXPECT_EQ(r.senders[1], &Hub().OnCutScenePreloadSound);
  EXPECT_EQ(r.senders[0]->GetCallbackNumber(), r.senders[1]->GetCallbackNumber());
  Hub().OnCutScenePreloadSound.DeregisterCallback(&r);
  Hub().OnMoviePlay.DeregisterCallback(&r);
}

TEST(CallbackHub, QueriesKeepTheirDefaultsWithoutAHostHandler) {
  VMaze_cl maze;
  Hub().OnMazeQuery.TriggerCallbacks(&maze);
  EXPECT_EQ(maze.m_iAnswer, 0);
  // The sender is set by the trigger itself, even with no handler registered.
  EXPECT_EQ(maze.m_pSender, &Hub().OnMazeQuery);

  VTableData_cl table;
  Hub().OnTableData.TriggerCallbacks(&table);
  EXPECT_TRUE(table.m_sAnswer.IsEmpty());
  EXPECT_TRUE(table.m_wsAnswer.empty());

  VQuest_cl quest;
  Hub().OnQuest.TriggerCallbacks(&quest);
  EXPECT_TRUE(quest.m_sAnswer.IsEmpty());
}

TEST(CallbackHub, HostAnswersAQueryDuringTheTrigger) {
  struct MazeHost : IVisCallbackHandler_cl {
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      // The sender is checked before the cast, because the base object alone does not tell which
      // data type was passed.
      if (d->m_pSender == &QuenvarelCallbacks::Callbacks.OnMazeQuery) static_cast<VMaze_cl*>(d)->m_iAnswer = 1;
    }
  } host;
  Hub().OnMazeQuery.RegisterCallback(&host);
  VMaze_cl maze;
  Hub().OnMazeQuery.TriggerCallbacks(&maze);
  EXPECT_EQ(maze.m_iAnswer, 1);
  Hub().OnMazeQuery.DeregisterCallback(&host);
}

TEST(CallbackHub, DataObjectDefaults) {
  VSequenceChangeDataObject_cl seq;
  const int expected[7] = {-1, -1, -1, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seq.m_iFilter[i], expected[i]);
  EXPECT_EQ(seq.m_pSender, nullptr);
  VTalkEnd_cl end;
  EXPECT_EQ(end.m_iGroupID, -1);
  EXPECT_EQ(end.m_iTalkID, -1);
  EXPECT_TRUE(end.m_bEnded);
  VBatchLayerDataObject_cl layer;
  EXPECT_EQ(layer.m_iBatchLayer, -1);
}

// Every test program checks around each test that the test leaves the engine's
// singletons as it found them: a handler a test leaves on any member of the hub (a
// host's handler on the stack of a test that returned) is named there, not met by a
// later test that triggers the member.
TEST(CallbackHub, TheTestProgramsCheckSeesAHandlerLeftOnAnyMember) {
  const std::vector<std::string> before = TakeEngineState();
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) {
    VisCallback_cl* member = Hub().GetMember(i);
    SenderRecorder left;
    member->RegisterCallback(&left);
    // A failed EXPECT does not leave the test, so the handler is still deregistered before it is
    // destroyed at the end of the round.
    EXPECT_NE(TakeEngineState(), before) << member->GetName();
    member->DeregisterCallback(&left);
    EXPECT_EQ(TakeEngineState(), before) << member->GetName();
  }
}
