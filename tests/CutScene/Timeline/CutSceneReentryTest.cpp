// A host handler raised by a clip may stop, read again, release, seek, edit or
// destroy the cut scene; every walk over the groups and clips survives it (the
// sanitizer build checks that nothing freed is touched), a stop leaves the play head
// at 0, and what the handler left behind is what the next frame sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "CutScene/Clips/CutSceneClip_FlashController.h"
#include "CutScene/Clips/CutSceneClip_Movie.h"
#include "CutScene/Clips/CutSceneClip_Sound.h"
#include "CutScene/CutSceneTestSupport.h"
#include "Support/ActAtCallOut.h"

namespace {
// A host handler on one hub member that runs an action on every request.
class HostAction : public IVisCallbackHandler_cl {
 public:
  HostAction(VCallback& member, std::function<void()> action) : m_Member(member), m_Action(std::move(action)) {
    member.RegisterCallback(this);
  }
  ~HostAction() override { m_Member.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    ++m_iCalls;
    if (m_Action) m_Action();
  }
  int m_iCalls = 0;

 private:
  VCallback& m_Member;
  std::function<void()> m_Action;
};

// A recording clip that runs an action when it starts, before it records the start
// (so the clip's own memory is read after the action).
class ActingClip : public RecordingClip {
 public:
  ActingClip(CutScene* cs, float start, std::vector<std::string>* log, std::function<void()> action)
      : RecordingClip(cs, start, log), m_Action(std::move(action)) {}
  void Call(VisBaseEntity_cl* p) override {
    if (m_Action) m_Action();
    RecordingClip::Call(p);
  }

 private:
  std::function<void()> m_Action;
};

class CutSceneReentry : public CutSceneEngine {
 protected:
  // Two layers, read from "re.xml": VisiblePlayers (member 10) and MuteBGM (12) at 0,
  // FlashController at 0.5 (member 3, and 7 at the end); VisibleMonsterAll (11) at 0
  // and a Sound clip at 1.
  void Build(CutScene& cs) {
    cs.SetTime(2.0f);
    cs.CreateGroup();
    cs.CreateGroup();
    cs.CreateClip("CutSceneGroup 0", CutSceneClip::VisiblePlayers, 0.0f, 1.0f);
    cs.CreateClip("CutSceneGroup 0", CutSceneClip::MuteBGM, 0.0f, 1.0f);
    auto* flash = static_cast<CutSceneClip_FlashController*>(cs.CreateClip("CutSceneGroup 0", CutSceneClip::FlashController, 0.5f, 1.0f));
    flash->SetFlashFuncName("Title");
    cs.CreateClip("CutSceneGroup 1", CutSceneClip::VisibleMonsterAll, 0.0f, 1.0f);
    static_cast<CutSceneClip_Sound*>(cs.CreateClip("CutSceneGroup 1", CutSceneClip::Sound, 1.0f, 2.0f))->SetPath("Voice01");
    ASSERT_TRUE(cs.XMLFileSave("re.xml"));
    ASSERT_TRUE(cs.XMLFileLoad("re.xml"));
  }
  // One engine frame and the cut scene's update.
  bool Step(CutScene& cs, float dt = 0.1f) {
    Frame(dt);
    return cs.OnUpdate(dt);
  }
  int Lines(const char* prefix) const {
    return (int)std::count_if(m_Hub.Lines().begin(), m_Hub.Lines().end(),
                              [prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  HubRecorder m_Hub;
};
}  // namespace

// The case: Stop from the handler of a starting clip ends every clip, reads the
// file again (the groups being walked are let go of, not freed under the walk) and
// leaves the play head at 0; nothing else of the old time line starts.
TEST_F(CutSceneReentry, StopFromAHandlerReadsTheFileAgainUnderTheWalk) {
  CutScene cs;
  Build(cs);
  const std::vector<CutSceneGroup*> before = cs.GetGroupVec();
  HostAction stop(Hub().OnPlayerVisible, [&] { cs.Stop(); });
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  EXPECT_TRUE(Step(cs));
  EXPECT_EQ(stop.m_iCalls, 1);
  EXPECT_EQ(m_Hub.Lines(), (std::vector<std::string>{"10: 0", "7:  Title"}));
  EXPECT_EQ(cs.GetTickCount(), 0.0f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_STOPPED);
  ASSERT_EQ(cs.GetGroupVec().size(), 2u);
  EXPECT_NE(cs.GetGroupVec(), before);  // read again
  EXPECT_EQ(cs.GetGroupVec()[1]->GetClipVec().size(), 2u);
  // Stopped: later frames do nothing, and the scene plays again from the start.
  m_Hub.Clear();
  EXPECT_TRUE(Step(cs));
  EXPECT_TRUE(m_Hub.Lines().empty());
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  EXPECT_TRUE(Step(cs));
  EXPECT_EQ(Lines("10:"), 1);
  EXPECT_EQ(cs.GetTickCount(), 0.0f);  // stopped again by the handler
}

// Every road by which a handler changes the time line in the first frame, with what the
// frame leaves: the hub lines raised, the play head and the state.
TEST_F(CutSceneReentry, HandlersChangingTheTimeLineDuringTheFrame) {
  struct Case {
    const char* name;
    std::function<void(CutScene&)> action;
    std::vector<std::string> lines;
    float playHead;
    int state;
    size_t groups;
  };
  const std::vector<Case> cases = {
      // The stop event: players and monsters shown, every clip ended, nothing starts after it.
      {"stop event", [](CutScene& cs) { cs.OnEvent(CutScene::CUTSCENE_EVENT_STOP); }, {"10: 0", "10: 1", "11: 1", "7:  Title"}, 0.0f,
       CutScene::CUTSCENE_STOPPED, 2},
      // Released: the rest of the frame goes nowhere; the play head waits for the next frame.
      {"release", [](CutScene& cs) { cs.Release(); }, {"10: 0"}, 0.0f, CutScene::CUTSCENE_PLAYING, 0},
      // Read again: the new time line gets the frame's window in the next frame.
      {"read again", [](CutScene& cs) { cs.XMLFileLoad("re.xml"); }, {"10: 0"}, 0.0f, CutScene::CUTSCENE_PLAYING, 2},
      // Sought: paused where the seek put it, nothing else starts.
      {"seek", [](CutScene& cs) { cs.SetCurrentTime(0.75f); }, {"10: 0"}, 0.75f, CutScene::CUTSCENE_PAUSED, 2},
      // Paused: the frame's window was walked to its end, so the play head moves on.
      {"pause", [](CutScene& cs) { cs.OnEvent(CutScene::CUTSCENE_PAUSED); }, {"10: 0", "12: 0", "11: 0"}, 0.1f,
       CutScene::CUTSCENE_PAUSED, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    m_Hub.Clear();
    CutScene cs;
    Build(cs);
    bool once = true;
    HostAction act(Hub().OnPlayerVisible, [&] {
      if (!once) return;
      once = false;
      k.action(cs);
    });
    cs.OnEvent(CutScene::CUTSCENE_PLAYING);
    EXPECT_TRUE(Step(cs));
    EXPECT_EQ(m_Hub.Lines(), k.lines);
    EXPECT_EQ(cs.GetTickCount(), k.playHead);
    EXPECT_EQ(cs.GetCurrentPlayEvent(), k.state);
    EXPECT_EQ(cs.GetGroupVec().size(), k.groups);
  }
  // After the reading again, the next frame starts the new time line's clips at 0.
  CutScene cs;
  Build(cs);
  int reads = 0;
  HostAction read(Hub().OnPlayerVisible, [&] {
    if (reads++ == 0) cs.XMLFileLoad("re.xml");
  });
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Step(cs);
  m_Hub.Clear();
  EXPECT_TRUE(Step(cs));
  EXPECT_EQ(m_Hub.Lines(), (std::vector<std::string>{"10: 0", "12: 0", "11: 0"}));
  EXPECT_FLOAT_EQ(cs.GetTickCount(), 0.1f);
}

// The host destroys the cut scene from a handler: in a frame, at the end of the play,
// in the stop event, in the sound stop and in the preload. The call returns without
// touching it (OnUpdate answers false), and the clip that raised the request finishes
// its own work (its log line) on memory that is still there.
TEST_F(CutSceneReentry, DestroyedFromAHandler) {
  struct Case {
    const char* name;
    VCallback* member;
    std::function<void(CutScene*&)> drive;
  };
  const std::vector<Case> cases = {
      {"frame", &Hub().OnPlayerVisible,
       [this](CutScene*& cs) {
         cs->OnEvent(CutScene::CUTSCENE_PLAYING);
         EXPECT_FALSE(Step(*cs));
       }},
      {"end of the play", &Hub().OnFlashFunctionEnd,
       [this](CutScene*& cs) {
         cs->SetTime(0.05f);
         cs->OnEvent(CutScene::CUTSCENE_PLAYING);
         EXPECT_FALSE(Step(*cs));
       }},
      {"stop event", &Hub().OnMonsterVisible, [](CutScene*& cs) { cs->OnEvent(CutScene::CUTSCENE_EVENT_STOP); }},
      {"sound stop", &Hub().OnFmodEventRemove, [](CutScene*& cs) { cs->OnEvent(CutScene::CUTSCENE_EVENT_STOP_SOUND); }},
      {"preload", &Hub().OnMovieUpdate, [](CutScene*& cs) { cs->PreLoad(nullptr); }},
      {"stop", &Hub().OnFlashFunctionEnd, [](CutScene*& cs) { cs->Stop(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CutScene* cs = new CutScene();
    // The cut scene is the test's until the host deletes it: the host's exception going on
    // to the test leaves it to this.
    const struct CutSceneKeeper {
      CutScene*& cs;
      ~CutSceneKeeper() { delete cs; }
    } keeper{cs};
    Build(*cs);
    cs->CreateClip("CutSceneGroup 1", CutSceneClip::Movie, 1.5f, 2.0f);
    HostAction destroy(*k.member, [&cs] {
      CutScene* gone = cs;
      cs = nullptr;
      delete gone;
    });
    k.drive(cs);
    EXPECT_EQ(cs, nullptr);
    EXPECT_EQ(destroy.m_iCalls, 1);
  }
  EXPECT_TRUE(LogContains("[CutScene] Call Success VisiblePlayers (False)"));
}

// The cut scene's walks stand for no host code of their own (the clips' requests, moves and
// notices are heard each): the first call out the sweeps hear in an operation of the cut
// scene is inside it, where a host that destroys the cut scene leaves the walk ending on
// what it holds (before, the sweeps heard the walk's mark before the walk was known to the
// cut scene, which the walk then wrote into after it was freed).
TEST_F(CutSceneReentry, DestroyedAtTheFirstCallOutItsOperationHears) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  struct Case {
    const char* name;
    std::function<void(CutScene*)> drive;
  };
  const std::vector<Case> cases = {
      {"stop event", [](CutScene* cs) { cs->OnEvent(CutScene::CUTSCENE_EVENT_STOP); }},
      {"stop", [](CutScene* cs) { cs->Stop(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CutScene* cs = new CutScene();
    // The cut scene is the test's until the host deletes it: the host's exception going on
    // to the test leaves it to this.
    const struct CutSceneKeeper {
      CutScene*& cs;
      ~CutSceneKeeper() { delete cs; }
    } keeper{cs};
    Build(*cs);
    cs->OnEvent(CutScene::CUTSCENE_PLAYING);
    Step(*cs);
    CutScene* const raw = cs;
    {
      ActAtFirstCallOut host([&](const VCallOutPlace&) {
        CutScene* gone = cs;
        cs = nullptr;
        delete gone;
      });
      k.drive(raw);
      EXPECT_TRUE(host.Acted());
    }
    EXPECT_EQ(cs, nullptr);
  }
#endif
}

// A clip's handler removes the clip itself, an earlier group, a later group, and adds a
// group: every clip still listed gets its call once, a removed one none, and the
// removed clip is freed only after the walk (its own recording runs after the removal).
TEST_F(CutSceneReentry, EditingCommandsDuringTheWalk) {
  CutScene cs;
  std::vector<std::string> log;
  for (int i = 0; i < 4; ++i) cs.CreateGroup();
  auto add = [&](int group, const char* name, std::function<void()> action) {
    auto* c = new ActingClip(&cs, 0.0f, &log, std::move(action));
    c->SetName(name);
    cs.GetGroupVec()[(size_t)group]->AddClip(c);
    cs.GetGroupVec()[(size_t)group]->SortClip();
  };
  add(0, "a", nullptr);
  add(1, "b", [&] { cs.RemoveClip("1,0,"); });  // itself
  add(1, "c", nullptr);
  add(1, "d", [&] { cs.RemoveGroup("0,"); });  // an earlier group: the walk goes on after this one
  add(2, "e", [&] {
    cs.RemoveGroup("2,");  // a later group (the layers were renumbered: f's group)
    cs.CreateGroup();      // walked in this frame too, empty
  });
  add(3, "f", nullptr);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  EXPECT_TRUE(Step(cs));
  EXPECT_EQ(log, (std::vector<std::string>{"a Call", "b Call", "c Call", "d Call", "e Call"}));
  ASSERT_EQ(cs.GetGroupVec().size(), 3u);
  EXPECT_EQ(cs.GetGroupVec()[0]->GetClipVec().size(), 2u);  // c, d
  EXPECT_STREQ(cs.GetGroupVec()[0]->GetClipVec()[0]->GetName(), "c");
  EXPECT_EQ(cs.GetGroupVec()[0]->GetClipVec()[0]->GetId(), 0);
  EXPECT_EQ(cs.GetGroupVec()[0]->GetLayer(), 0);
  EXPECT_STREQ(cs.GetGroupVec()[1]->GetClipVec()[0]->GetName(), "e");
  EXPECT_STREQ(cs.GetGroupVec()[2]->GetName(), "CutSceneGroup 2");
  EXPECT_FLOAT_EQ(cs.GetTickCount(), 0.1f);
}

// A handler raised while the clips end (the FlashController's member 7) stops the cut
// scene again, or reads it again: the end survives, and the play head is 0 after it.
TEST_F(CutSceneReentry, StopDuringTheEndOfThePlay) {
  for (bool read : {false, true}) {
    SCOPED_TRACE(read ? "read again" : "stop event");
    CutScene cs;
    Build(cs);
    cs.SetTime(0.25f);
    int ends = 0;
    HostAction stop(Hub().OnFlashFunctionEnd, [&] {
      if (ends++ > 0) return;
      if (read) cs.Stop();
      else cs.OnEvent(CutScene::CUTSCENE_EVENT_STOP);
    });
    cs.OnEvent(CutScene::CUTSCENE_PLAYING);
    bool playing = true;
    for (int i = 0; i < 10 && playing; ++i) playing = Step(cs);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ends, 2);  // the end's own, then the stop's
    EXPECT_EQ(cs.GetTickCount(), 0.0f);
    EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_STOPPED);
    EXPECT_EQ(cs.GetGroupVec().size(), 2u);
  }
}

// The same walks inside the editor, where the cut scene drives itself from the
// engine's frame: a handler that stops and reads the cut scene again.
TEST_F(CutSceneReentry, InsideTheEditorThePerFrameCallbackSurvivesAStop) {
  Vision::Editor.SetInEditor(true);
  CutScene cs;
  Build(cs);
  cs.CreateClip("CutSceneGroup 1", CutSceneClip::FlashController, 0.0f, 1.0f);
  HostAction stop(Hub().OnFlashFunctionCall, [&] { cs.Stop(); });
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame(0.1f);
  EXPECT_EQ(stop.m_iCalls, 1);
  EXPECT_EQ(cs.GetTickCount(), 0.0f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_STOPPED);
}

// A clip's request to the host (here the mute request, hub member 12) may take the player
// away or name another: every clip that starts after it, in the same group and in the
// next, is handed the player as the cut scene answers it at that moment, never one that
// is being removed. The same for CallOnly.
TEST_F(CutSceneReentry, EachClipIsHandedThePlayerAsItIsAtItsCall) {
  enum class Takeaway { NOTHING, REMOVE, REMOVE_AND_DISPOSE, NAME_ANOTHER, NAME_NONE };
  struct Case {
    const char* name;
    Takeaway takeaway;
  } cases[] = {
      {"nothing", Takeaway::NOTHING},
      {"the player removed", Takeaway::REMOVE},
      // The disposal waits for the next safe point; the player is being removed until then.
      {"the player removed and the removed entities disposed", Takeaway::REMOVE_AND_DISPOSE},
      {"another player named", Takeaway::NAME_ANOTHER},
      {"no player named", Takeaway::NAME_NONE},
  };
  for (const bool callOnly : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (callOnly ? ", CallOnly" : ", the frame's Call"));
      VisBaseEntity_cl* player = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
      VisBaseEntity_cl* other = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 0, 0));
      VisBaseEntityWeakRef heldPlayer = player, heldOther = other;
      VisBaseEntity_cl* expected = nullptr;
      switch (c.takeaway) {
        case Takeaway::NOTHING: expected = player; break;
        case Takeaway::NAME_ANOTHER: expected = other; break;
        default: break;
      }
      {
        CutScene cs;
        cs.SetTime(2.0f);
        cs.CreateGroup();
        cs.CreateGroup();
        cs.CreateClip("CutSceneGroup 0", CutSceneClip::MuteBGM, 0.0f, 1.0f);
        auto* sameGroup = new RecordingClip(&cs, 0.0f);
        auto* nextGroup = new RecordingClip(&cs, 0.0f);
        cs.GetGroupVec()[0]->AddClip(sameGroup);
        cs.GetGroupVec()[1]->AddClip(nextGroup);
        cs.SetPlayer(player);
        // The entities are reached through their weak references: a level change asked for
        // at a call out before the request may have taken them already.
        HostAction act(Hub().OnMuteBGM, [&] {
          switch (c.takeaway) {
            case Takeaway::NOTHING: break;
            case Takeaway::REMOVE:
              if (VisBaseEntity_cl* p = heldPlayer.Get()) p->Remove();
              break;
            case Takeaway::REMOVE_AND_DISPOSE:
              if (VisBaseEntity_cl* p = heldPlayer.Get()) p->Remove();
              Vision::Game.DisposeRemovedEntities();
              break;
            case Takeaway::NAME_ANOTHER: cs.SetPlayer(heldOther.Get()); break;
            case Takeaway::NAME_NONE: cs.SetPlayer(nullptr); break;
          }
        });
        if (callOnly) {
          cs.CallOnly();
        } else {
          cs.OnEvent(CutScene::CUTSCENE_PLAYING);
          EXPECT_TRUE(Step(cs));
        }
        EXPECT_EQ(act.m_iCalls, 1);
        EXPECT_EQ(sameGroup->Count("Call"), 1);
        EXPECT_EQ(nextGroup->Count("Call"), 1);
        EXPECT_EQ(sameGroup->m_pPlayerAtCall, expected);
        EXPECT_EQ(nextGroup->m_pPlayerAtCall, expected);
      }
      Vision::FrameDriver.RunPendingLevelChanges();
      for (VisBaseEntity_cl* e : {heldPlayer.Get(), heldOther.Get()})
        if (e) e->Remove();
      Vision::Game.DisposeRemovedEntities();
    }
}

// A clip's call throws (a host's clip kind, or a handler of its request): the exception goes
// on to the cut scene's caller, and the walk over the group's clips is over all the same: a
// clip taken out of the group afterwards is freed at once, not kept for a walk that ended.
TEST_F(CutSceneReentry, AWalkLeftByAnExceptionKeepsNothingForLater) {
  static int s_iAlive;
  s_iAlive = 0;
  class CountedClip : public ActingClip {
   public:
    using ActingClip::ActingClip;
    ~CountedClip() override { --s_iAlive; }
  };
  CutScene cs;
  std::vector<std::string> log;
  cs.CreateGroup();
  auto add = [&](const char* name, std::function<void()> action) {
    auto* c = new CountedClip(&cs, 0.0f, &log, std::move(action));
    ++s_iAlive;
    c->SetName(name);
    cs.GetGroupVec()[0]->AddClip(c);
    cs.GetGroupVec()[0]->SortClip();
  };
  add("a", [] { throw std::runtime_error("the host's clip"); });
  add("b", nullptr);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame(0.1f);
  EXPECT_THROW(cs.OnUpdate(0.1f), std::runtime_error);
  ASSERT_EQ(s_iAlive, 2);
  EXPECT_TRUE(cs.RemoveClip("0,1,"));
  EXPECT_EQ(s_iAlive, 1);  // b went at once
  EXPECT_TRUE(cs.RemoveClip("0,0,"));
  EXPECT_EQ(s_iAlive, 0);
}
