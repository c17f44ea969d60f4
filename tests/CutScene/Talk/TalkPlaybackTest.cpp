// Group talk playback: lines in step order with their voices and timing, the calls
// each line makes to the host, voices stopped by every end, and hosts that call back
// into the group from its notices.
#include <cmath>

#include "Base/VLocale.h"
#include "Support/TestSupport.h"
#include "CutScene/TalkTestSupport.h"

namespace {

bool HasWarning(const char* text) {
  for (const std::string& w : Vision::Error.GetWarnings())
    if (w.find(text) != std::string::npos) return true;
  return false;
}

class TalkPlay : public TalkEngine {
 protected:
  void SetUp() override {
    TalkEngine::SetUp();
    AnswerLineTables(m_Host);
  }
  // Runs frames of dt until the group stops playing (at most n frames); the frames run.
  int RunUntilEnd(VGroupTalkObject& g, float dt = 0.1f, int n = 200) {
    int i = 0;
    while (g.IsPlay() && i < n) Frame(dt), ++i;
    return i;
  }
  TalkHost m_Host;
};

TalkLineText Op(int id, int step, const char* voice, float delay = 0.0f, int group = 1) {
  TalkLineText l;
  l.id = id, l.step = step, l.voice = voice, l.delay = delay, l.group = group;
  return l;
}

TEST_F(TalkPlay, LinesPlayInStepOrderWithVoicesAndTiming) {
  auto g = Group({Op(30, 3, "Talk/Line03", 0.2f), Op(10, 1, "Talk/Line01"), Op(20, 2, "Talk/Line02", 0.5f), Op(99, 1, "", 0.0f, 2)});
  g->Play(nullptr, 1, 0, true, false);
  ASSERT_TRUE(g->IsPlay());
  ASSERT_EQ(g->GetPlayList().size(), 3u);
  EXPECT_EQ(g->GetPlayList()[0]->GetID(), 10);
  EXPECT_EQ(g->GetPlayList()[1]->GetID(), 20);
  EXPECT_EQ(g->GetPlayList()[2]->GetID(), 30);
  // The first voice's length reached its line: 1.5 s plus no delay.
  EXPECT_FLOAT_EQ(g->GetPlayList()[0]->GetTime(), 1.5f);
  ASSERT_EQ(g->GetVoiceCount(), 1);
  EXPECT_STREQ(g->GetVoice(0)->m_sName, "Talk/Line01");
  EXPECT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(g.get()));
  std::vector<std::pair<float, int>> ends;  // time of each line end
  const TalkHost::LineHookScope hook(m_Host, [&](const std::string& l) {
    if (l.rfind("21 ", 0) == 0) ends.push_back({Vision::GetTimer()->GetTime(), (int)ends.size()});
  });
  RunUntilEnd(*g);
  EXPECT_FALSE(g->IsPlay());
  // Calls in order: the operation call (a line's time is known once its voice starts), the chat line, the end.
  const std::vector<std::string> expect = {
      "17 tb_NPC 12 NPC_Operation_SWF []", "18 onLoadCinemaTalk SetOperation 4:1 2:npc_op.gfx 0:0.000000 6:2 6:10 4:1", "19 100 3 12 1 0",
      "18 onLoadCinemaTalk OperationRemove 6:1 6:10", "21 1 10 0",
      "17 tb_NPC 12 NPC_Operation_SWF []", "18 onLoadCinemaTalk SetOperation 4:1 2:npc_op.gfx 0:0.000000 6:2 6:20 4:1", "19 100 3 12 1 0",
      "18 onLoadCinemaTalk OperationRemove 6:1 6:20", "21 1 20 0",
      "17 tb_NPC 12 NPC_Operation_SWF []", "18 onLoadCinemaTalk SetOperation 4:1 2:npc_op.gfx 0:0.000000 6:2 6:30 4:1", "19 100 3 12 1 0",
      "18 onLoadCinemaTalk OperationRemove 6:1 6:30", "21 1 30 0", "21 -1 -1 1"};
  EXPECT_EQ(m_Host.Lines(), expect);
  // One frame for the first voice to be playing, then 1.5 s, 2.5 s and 0.7 s (a frame
  // more where the sums of the frame times fall just short).
  m_Host.m_OnLine = nullptr;
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_NEAR(ends[0].first, 1.6f, 0.11f);
  EXPECT_NEAR(ends[1].first, 4.1f, 0.11f);
  EXPECT_NEAR(ends[2].first, 4.8f, 0.11f);
  EXPECT_EQ(PlayingVoices(), 0);
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(g.get()));
  EXPECT_TRUE(LogContains("New CinemaTalk Report [SetOperation] : (1, npc_op.gfx, 0.000000, 2, 10, 1)"));
}

TEST_F(TalkPlay, SituationLineCallsItsBoxAndFadesWhereItStands) {
  TalkLineText l = Op(5, 1, "Talk/Line02");
  l.kind = "VSituationTalk", l.position = 1;
  auto g = Group({l});
  g->Play(nullptr, 1, 0, false, false);
  EXPECT_TRUE(g->IsSituationSlotActive(1));
  EXPECT_EQ(g->GetSituationSlotTalk(1), 5);
  RunUntilEnd(*g);
  const std::vector<std::string> expect = {"17 tb_NPC 12 NPC_Situation_SWF []",
                                           "17 tb_Cinema_String 100 NPC_String []",
                                           "17 tb_NPC_Script 12 NPC_Name_D []",
                                           "18 onLoadCinemaTalk SetSituation 6:1 2:npc_sit.gfx 3:Hello 6:2 3:Ama",
                                           "19 100 3 12 0 0",
                                           "18 onLoadCinemaTalk SetSituationText 3:Hello 6:2",
                                           "18 onLoadCinemaTalk DeleteSituation 6:1",
                                           "21 1 5 0",
                                           "21 -1 -1 1"};
  EXPECT_EQ(m_Host.Lines(), expect);
  EXPECT_FALSE(g->IsSituationSlotActive(1));
}

TEST_F(TalkPlay, SituationSlotHoldingAnotherLineSendsNothing) {
  TalkLineText l = Op(5, 1, "");
  l.kind = "VSituationTalk";
  auto g = Group({l});
  g->Play(nullptr, 1, 0, false, false);
  g->SituationBegin(77, false);
  QV_SKIP_IF_GONE(g->GetPlayList().empty());  // the host ended or cleared the group at a call out of the play
  m_Host.Clear();
  g->FadeawayTalk(g->GetPlayList()[0], false);
  EXPECT_TRUE(m_Host.Lines().empty());
  EXPECT_EQ(g->GetSituationSlotTalk(0), 77);
}

TEST_F(TalkPlay, EmptyGroupDoesNothingEvenWhileAnotherPlays) {
  auto g = Group({Op(1, 1, "Talk/Line01")});
  g->Play(nullptr, 5, 0, false, false);
  EXPECT_FALSE(g->IsPlay());
  EXPECT_TRUE(m_Host.Lines().empty());
  g->Play(nullptr, 1, 0, false, false);
  m_Host.Clear();
  g->Play(nullptr, 5, 0, false, false);
  EXPECT_TRUE(g->IsPlay());
  EXPECT_EQ(g->GetPlayList().size(), 1u);
  EXPECT_TRUE(m_Host.Lines().empty());
}

TEST_F(TalkPlay, RandomPlaysExactlyOneLine) {
  auto g = Group({Op(1, 1, ""), Op(2, 2, ""), Op(3, 3, ""), Op(4, 4, ""), Op(5, 5, "")});
  g->Play(nullptr, 1, 0, false, true);
  ASSERT_EQ(g->GetPlayList().size(), 1u);
  RunUntilEnd(*g);
  EXPECT_EQ(m_Host.Lines("21 ").size(), 2u);
}

TEST_F(TalkPlay, QuestAnswerZeroLeavesTheLineOut) {
  TalkLineText a = Op(1, 1, ""), b = Op(2, 2, ""), c = Op(3, 3, "");
  a.quest = 7, b.quest = 8, c.quest = 0;
  m_Host.m_QuestAnswers[7] = "0";
  m_Host.m_QuestAnswers[8] = "1";
  auto g = Group({a, b, c});
  g->Play(nullptr, 1, 0, false, false);
  EXPECT_EQ(m_Host.Lines("20 "), (std::vector<std::string>{"20 7 2", "20 8 2"}));
  ASSERT_EQ(g->GetPlayList().size(), 2u);
  EXPECT_EQ(g->GetPlayList()[0]->GetID(), 2);
  // In the editor no quest is asked.
  g->End();
  m_Host.Clear();
  Vision::Editor.SetInEditor(true);
  g->Play(nullptr, 1, 0, false, false);
  EXPECT_TRUE(m_Host.Lines("20 ").empty());
  EXPECT_EQ(g->GetPlayList().size(), 3u);
}

TEST_F(TalkPlay, VoiceThatNeverPlaysHoldsTheGroupTwentySeconds) {
  // An event that is not playing and whose end does not reach the talk (another category).
  auto g = Group({Op(1, 1, "Talk/Mute", 0.0f), Op(2, 2, "")});
  g->Play(nullptr, 1, 0, false, false);
  for (int i = 0; i < 195; ++i) Frame(0.1f);  // 19.5 s
  EXPECT_FALSE(g->IsVoiceReady());
  EXPECT_TRUE(m_Host.Lines("21 ").empty());
  for (int i = 0; i < 7; ++i) Frame(0.1f);  // past 20 s
  EXPECT_TRUE(g->IsVoiceReady());
  ASSERT_FALSE(m_Host.Lines("21 ").empty());
  EXPECT_EQ(m_Host.Lines("21 ").front(), "21 1 1 0");
  EXPECT_NEAR(g->GetVoiceWait(), 20.0f, 0.11f);
}

TEST_F(TalkPlay, CurrentLineIsNoneAfterTheEnd) {
  auto g = Group({Op(1, 1, "")});
  g->Play(nullptr, 1, 0, false, false);
  QV_SKIP_IF_GONE(g->GetPlayList().empty());  // the host ended or cleared the group at a call out of the play
  EXPECT_EQ(g->GetCurrentTalkObject(), g->GetPlayList()[0]);
  g->End();
  EXPECT_EQ(g->GetCurrentTalkObject(), nullptr);
  EXPECT_EQ(g->GetCurrentIndex(), 0);
}

TEST_F(TalkPlay, SkipFadesTheRestAndStaysMarkedPlaying) {
  auto g = Group({Op(1, 1, "Talk/Line01"), Op(2, 2, "Talk/Line02")});
  g->Play(nullptr, 1, 0, true, false);
  m_Host.Clear();
  g->Skip();
  EXPECT_EQ(m_Host.Lines(), (std::vector<std::string>{"18 onLoadCinemaTalk OperationRemove 6:1 6:1", "21 1 1 0",
                                                       "18 onLoadCinemaTalk OperationRemove 6:1 6:2", "21 1 2 0", "21 -1 -1 1"}));
  EXPECT_TRUE(g->IsPlay());
  EXPECT_TRUE(g->GetPlayList().empty());
  EXPECT_EQ(PlayingVoices(), 0);
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(g.get()));
}

TEST_F(TalkPlay, EveryEndStopsTheVoices) {
  enum Road { END, SKIP, CLEAR, DESTROY, SCENE_END };
  for (Road road : {END, SKIP, CLEAR, DESTROY, SCENE_END}) {
    auto g = Group({Op(1, 1, "Talk/Line01"), Op(2, 2, "Talk/Line02")});
    g->Play(nullptr, 1, 0, false, false);
    ASSERT_EQ(PlayingVoices(), 1) << road;
    switch (road) {
      case END: g->End(); break;
      case SKIP: g->Skip(); break;
      case CLEAR: g->Clear(); break;
      case DESTROY: g.reset(); break;
      case SCENE_END: {
        IVisCallbackDataObject_cl d(&Vision::Callbacks.OnWorldDeInit);
        Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&d);
        break;
      }
    }
    EXPECT_EQ(PlayingVoices(), 0) << road;
    Frame(0.1f);
    if (g) {
      EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(g.get())) << road;
      EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(g.get())) << road;
      EXPECT_EQ(g->GetVoiceCount(), 0) << road;
    }
  }
  EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 0);
}

TEST_F(TalkPlay, ClearWhileAGroupPlaysEndsTheGroupFirst) {
  auto g = Group({Op(1, 1, "Talk/Line01"), Op(2, 2, "Talk/Line02")});
  g->Play(nullptr, 1, 0, false, false);
  m_Host.Clear();
  g->Clear();
  EXPECT_FALSE(g->IsPlay());
  EXPECT_TRUE(g->GetPlayList().empty());
  EXPECT_EQ(g->GetCurrentTalkObject(), nullptr);
  EXPECT_EQ(m_Host.Lines(), (std::vector<std::string>{"21 -1 -1 1"}));
  for (int i = 0; i < 30; ++i) Frame(0.1f);  // nothing touches the deleted lines (ASan)
}

TEST_F(TalkPlay, VoicesTakeVolumeCountryAndAttachObject) {
  auto g = Group({Op(1, 1, "Talk/Line01"), Op(2, 2, "Talk/Missing")});
  VFmodManager::GlobalManager().SetCountryParameterValue(3.0f);
  VisBaseEntity_cl* speaker = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 3));
  g->SetVoiceVolume(1.5f);
  g->Play(speaker, 1, 0, false, false);
  // The play calls out: the host may have cleared the group there, its voices with it. The
  // voice's event is held from here (the host may let the voice go at a later call out).
  VTalkSound* voice = g->GetVoice(0);
  QV_SKIP_IF_GONE(voice == nullptr);
  const VSmartPtr<VFmodEvent> e = voice->m_spEvent;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetProgramVolume(), 1.0f);
  EXPECT_FALSE(e->IsMuted());
  EXPECT_EQ(e->GetParameter("Country")->GetValue(), 3.0f);
  EXPECT_EQ(e->GetOwnerObject(), speaker);
  EXPECT_EQ(e->GetPosition(), hkvVec3(1, 2, 3));
  g->SetVoiceVolume(0.0f);
  EXPECT_TRUE(e->IsMuted());
  EXPECT_EQ(e->GetProgramVolume(), 0.0f);
  // A country value outside the parameter's range, and a voice the project lacks.
  VFmodManager::GlobalManager().SetCountryParameterValue(20.0f);
  g->GetFmodEventPlayTime("Talk/Line01", 0);
  EXPECT_TRUE(HasWarning("pEventObj->GetParameter(Arg1:20.000000) = 37"));
  RunUntilEnd(*g);
  EXPECT_TRUE(HasWarning("Not Found Talk Fmod Event [Talk/Missing]"));
  EXPECT_EQ(g->GetFmodEventPlayTime("Talk/Line02", 0), 2000.0f);
  EXPECT_EQ(g->GetFmodEventPlayTime("Talk/Nothing", 0), 0.0f);
}

// Two lines of one group speak the same voice: the second line's voice plays whether
// the first one has ended (its event was let go) or still plays (its event starts
// again), and it stops with the group, by its end or by its destruction.
TEST_F(TalkPlay, AVoiceOfTwoLinesPlaysForEachAndStopsWithTheGroup) {
  enum Stop { END, DESTROY };
  auto check = [&](bool firstStillPlays, Stop stop) {
    const std::string where = std::string(firstStillPlays ? "still playing" : "ended") + (stop == END ? ", end" : ", destroyed");
    // Talk/Line03 lasts 0.5 s: the first line lasts 1.5 s with its delay, or 0 s when the
    // host sets its time.
    auto g = Group({Op(1, 1, "Talk/Line03", firstStillPlays ? 0.0f : 1.0f), Op(2, 2, "Talk/Line03")});
    VFmodManager::GlobalManager().ClearStartedEvents();
    g->Play(nullptr, 1, 0, false, false);
    QV_SKIP_IF_GONE(g->GetPlayList().size() != 2u);  // the host ended, skipped or cleared the group at a call out of the play
    if (firstStillPlays) g->GetPlayList()[0]->SetTime(0.0f);
    for (int i = 0; i < 40 && g->GetCurrentIndex() == 0; ++i) Frame(0.1f);
    ASSERT_EQ(g->GetCurrentIndex(), 1) << where;
    EXPECT_EQ(VFmodManager::GlobalManager().GetStartedEventCount(), 2) << where;
    ASSERT_EQ(g->GetVoiceCount(), 1) << where;
    EXPECT_EQ(PlayingVoices(), 1) << where;
    ASSERT_NE(g->GetVoice(0)->m_spEvent.GetPtr(), nullptr) << where;
    EXPECT_TRUE(g->GetVoice(0)->m_spEvent->IsPlaying()) << where;
    // The second line lasts its voice.
    EXPECT_FLOAT_EQ(g->GetPlayList()[1]->GetTime(), 0.5f) << where;
    if (stop == END) g->End();
    else g.reset();
    EXPECT_EQ(PlayingVoices(), 0) << where;
    Frame(0.1f);
    EXPECT_EQ(PlayingVoices(), 0) << where;
  };
  for (bool firstStillPlays : {false, true})
    for (Stop stop : {END, DESTROY}) check(firstStillPlays, stop);
}

// A voice's length reaches every line of the playing group that speaks it (names compared
// without letter case), whatever was written to the lines since the group started: a
// setter, the assignment of a whole line, a host's own line kind answering any name.
// Voices are found by the names they hold, renamed ones too.
TEST_F(TalkPlay, VoiceLengthsReachTheLinesOfTheVoiceWhateverIsWrittenToThem) {
  struct HostLine : VOperationTalkObject {
    std::string voice;
    const char* GetFmodEvent() override { return voice.c_str(); }
  };
  auto g = Group({Op(1, 1, ""), Op(2, 2, "Talk/Line02"), Op(3, 3, "talk/LINE02"), Op(4, 4, "Talk/Line03")});
  auto* own = new HostLine();
  own->SetGroupID(1), own->SetStep(5), own->voice = "Talk/Line01";
  g->Add(own);
  g->Play(nullptr, 1, 0, false, false);
  const std::vector<VCinemaTalkObject*> lines = g->GetPlayList();
  ASSERT_EQ(lines.size(), 5u);
  for (VCinemaTalkObject* line : lines) line->SetTime(0.0f);
  auto times = [&] {  // in milliseconds
    std::vector<long> t;
    for (VCinemaTalkObject* line : lines) t.push_back(std::lround(line->GetTime() * 1000.0f));
    return t;
  };
  auto speak = [](const char* voice) { VFmodManager::GlobalManager().CreateEvent("Sounds/Dialog", voice)->Start(); };
  speak("Talk/Line02");  // 2 s
  EXPECT_EQ(times(), (std::vector<long>{0, 2000, 2000, 0, 0}));
  lines[0]->SetFmodEvent("TALK/line02");
  speak("Talk/Line02");
  EXPECT_EQ(times(), (std::vector<long>{2000, 2000, 2000, 0, 0}));
  VOperationTalkObject other;
  other.SetFmodEvent("Talk/Line01");
  *static_cast<VOperationTalkObject*>(lines[3]) = other;
  speak("Talk/Line01");  // 1.5 s
  EXPECT_EQ(times(), (std::vector<long>{2000, 2000, 2000, 1500, 1500}));
  own->voice = "Talk/Line03";
  speak("Talk/Line03");  // 0.5 s
  EXPECT_EQ(times(), (std::vector<long>{2000, 2000, 2000, 1500, 500}));
  // Voices by name.
  g->AddTalkSound("Talk/Line02", 0);
  VTalkSound* voice = g->SearchTalkSound("Talk/Line02");
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(g->SearchTalkSound("talk/line02"), nullptr);  // exact
  voice->m_sName = "Renamed";
  EXPECT_EQ(g->SearchTalkSound("Renamed"), voice);
  EXPECT_EQ(g->SearchTalkSound("Talk/Line02"), nullptr);
  const VFmodEventPtr event = voice->m_spEvent;
  ASSERT_TRUE(event && event->IsPlaying());
  g->End();
  EXPECT_FALSE(event->IsPlaying());
}

TEST_F(TalkPlay, FinishedVoiceIsForgottenAndOtherCategoriesIgnored) {
  auto g = Group({Op(1, 1, "Talk/Line03", 5.0f)});
  g->Play(nullptr, 1, 0, false, false);
  QV_SKIP_IF_GONE(!g->GetVoice(0));  // the host ended or cleared the group at a call out of the play
  VFmodEventPtr e = g->GetVoice(0)->m_spEvent;
  for (int i = 0; i < 7; ++i) Frame(0.1f);
  QV_SKIP_IF_GONE(!g->GetVoice(0));
  EXPECT_EQ(g->GetVoice(0)->m_spEvent.GetPtr(), nullptr);  // category compared without case
  // An event of another category never reaches the lines.
  QV_SKIP_IF_GONE(g->GetPlayList().empty());  // a level change of the host's ends the talk
  VFmodEvent* music = VFmodManager::GlobalManager().CreateEvent("Sounds/Dialog", "Talk/Music");
  const float before = g->GetPlayList()[0]->GetTime();
  music->Start();
  QV_SKIP_IF_GONE(g->GetPlayList().empty());  // the host may end or clear the group at the event's notice
  EXPECT_EQ(g->GetPlayList()[0]->GetTime(), before);
}

// Re-entry: the host changes the group from its notices.
TEST_F(TalkPlay, HostMayDestroyClearOrReplayFromANotice) {
  enum Act { DESTROY, CLEAR, PLAY_AGAIN, END };
  for (Act act : {DESTROY, CLEAR, PLAY_AGAIN, END}) {
    for (const char* when : {"21 1 1 0", "19 ", "18 onLoadCinemaTalk SetOperation"}) {
      auto g = Group({Op(1, 1, "Talk/Line03"), Op(2, 2, "Talk/Line01")});
      VGroupTalkObject* raw = g.get();
      bool done = false;
      const TalkHost::LineHookScope hook(m_Host, [&](const std::string& l) {
        if (done || l.rfind(when, 0) != 0) return;
        done = true;
        switch (act) {
          case DESTROY: g.reset(); break;
          case CLEAR: raw->Clear(); break;
          case PLAY_AGAIN: raw->Play(nullptr, 1, 0, false, false); break;
          case END: raw->End(); break;
        }
      });
      raw->Play(nullptr, 1, 0, false, false);
      for (int i = 0; i < 60; ++i) Frame(0.1f);
      m_Host.m_OnLine = nullptr;
      EXPECT_TRUE(done) << act << " " << when;
      g.reset();
      EXPECT_EQ(PlayingVoices(), 0) << act << " " << when;
      EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw), false);
    }
  }
}

TEST_F(TalkPlay, SceneReloadedThreeTimesAndShutDownWithATalkPlaying) {
  WriteFile("scene.xml", "<?xml version=\"1.0\"?>\n<scene/>");
  const int handlersBefore = LibraryCensus().m_iCallbackHandlers;
  auto g = Group({Op(1, 1, "Talk/Line01"), Op(2, 2, "Talk/Line02")});
  for (int i = 0; i < 3; ++i) {
    Vision::LoadScene("scene.xml");
    g->Play(nullptr, 1, 0, false, false);
    Frame(0.1f);
    EXPECT_TRUE(g->IsPlay());
  }
  Vision::LoadScene("scene.xml");  // the scene goes: so does the talk
  EXPECT_FALSE(g->IsPlay());
  EXPECT_EQ(PlayingVoices(), 0);
  g->Play(nullptr, 1, 0, false, false);
  Vision::UnloadScene();
  EXPECT_FALSE(g->IsPlay());
  g->Play(nullptr, 1, 0, false, false);
  g.reset();  // the host lets go with the talk playing
  EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 0);
  EXPECT_EQ(PlayingVoices(), 0);
  const VisLibraryCensus_cl census = LibraryCensus();
  EXPECT_EQ(census.m_iCallbackHandlers, handlersBefore) << census.Describe();
}


// A line belongs to one group at a time: adding it again, to the same group or another,
// is refused with a log line (the group deletes its lines: two owners would delete it
// twice). A copy of a line is another line, outside any group; a line assigned another's
// values stays in its group. A line the host deletes leaves its group: when it is the
// running line, the next frame starts the line after it; when it is the last, the group
// ends once.
TEST_F(TalkPlay, LinesBelongToOneGroupAndLeaveItWhenDeleted) {
  auto g = Group({Op(1, 1, ""), Op(2, 2, ""), Op(3, 3, "")});
  VGroupTalkObject other;
  QV_SKIP_IF_GONE(g->GetData().size() != 3u);  // the host cleared the group at a call out of its load
  VCinemaTalkObject* first = g->GetData()[0];
  g->Add(first);
  other.Add(first);
  EXPECT_EQ(g->GetData().size(), 3u);
  EXPECT_TRUE(other.GetData().empty());
  EXPECT_TRUE(LogContains("CinemaTalk : the line belongs to a talk group already, it is not taken again"));
  auto* copy = new VOperationTalkObject(*static_cast<VOperationTalkObject*>(first));
  other.Add(copy);
  ASSERT_EQ(other.GetData().size(), 1u);
  *copy = *static_cast<VOperationTalkObject*>(g->GetData()[1]);
  EXPECT_EQ(copy->GetID(), 2);
  delete copy;
  EXPECT_TRUE(other.GetData().empty());
  // Deleted while it runs: the line after it starts on the next frame, without a fade.
  g->Play(nullptr, 1, 0, false, false);
  Frame(0.1f);  // no voice: the first line runs
  QV_SKIP_IF_GONE(!g->GetCurrentTalkObject());  // a level change of the host's ends the talk
  ASSERT_EQ(g->GetCurrentTalkObject(), first);
  m_Host.Clear();
  delete first;
  EXPECT_EQ(g->GetData().size(), 2u);
  ASSERT_EQ(g->GetPlayList().size(), 2u);
  EXPECT_EQ(g->GetPlayList()[0]->GetID(), 2);
  Frame(0.1f);
  QV_SKIP_IF_GONE(!g->GetCurrentTalkObject());  // a level change of the host's ends the talk
  EXPECT_EQ(m_Host.Lines("18 onLoadCinemaTalk OperationRemove"), (std::vector<std::string>{}));
  EXPECT_EQ(m_Host.Lines("18 onLoadCinemaTalk SetOperation"),
            (std::vector<std::string>{"18 onLoadCinemaTalk SetOperation 4:0 2:npc_op.gfx 0:0.000000 6:2 6:2 4:1"}));
  // A line that is not running leaves the play list; the running line stays current.
  delete g->GetPlayList()[1];
  ASSERT_EQ(g->GetPlayList().size(), 1u);
  EXPECT_EQ(g->GetCurrentTalkObject()->GetID(), 2);
  // The last line deleted while it runs: the group ends, once.
  m_Host.Clear();
  delete g->GetPlayList()[0];
  EXPECT_TRUE(g->GetData().empty());
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_FALSE(g->IsPlay());
  EXPECT_EQ(m_Host.Lines("21"), (std::vector<std::string>{"21 -1 -1 1"}));
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(g.get()));
}

}  // namespace
