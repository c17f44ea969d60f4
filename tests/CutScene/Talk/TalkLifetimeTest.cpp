// A host that deletes a talk group at any moment the group calls out: from a hub
// member (17 to 21), from the editor's table query or user-interface function, or from
// the sound manager's event callback. Whatever the group was doing when it called, it
// touches nothing of itself afterwards (ASan), calls the host no more, and leaves no
// voice playing and no callback registered.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Base/VDispatch.h"
#include "CutScene/TalkTestSupport.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

namespace {

// Everything the group makes happen outside itself, as one line each, in order.
std::vector<std::string> g_Events;
std::function<void(const std::string&)> g_OnEvent;
void Record(const std::string& line) {
  g_Events.push_back(line);
  const std::string copy = line;  // the handler may record more lines
  if (g_OnEvent) g_OnEvent(copy);
}
// Sets g_OnEvent for the length of a scope and takes it away as the scope ends, however it
// ends (the host's exception going on to the test too): declared after what the handler
// reaches, it goes before that does, so a group destroyed afterwards calls no handler that
// reads it.
class OnEventScope {
 public:
  explicit OnEventScope(std::function<void(const std::string&)> onEvent) { g_OnEvent = std::move(onEvent); }
  ~OnEventScope() { g_OnEvent = nullptr; }
  OnEventScope(const OnEventScope&) = delete;
  OnEventScope& operator=(const OnEventScope&) = delete;
};

// Host code the group called outside any call out (no VDispatchScope ran for it).
std::vector<std::string> g_Unmarked;
void CheckMarked(const std::string& what) {
  if (!VDispatch::IsDispatching()) g_Unmarked.push_back(what);
}

// How many event lines from `from` to `to` start with prefix.
size_t CountEvents(size_t from, size_t to, const std::string& prefix) {
  size_t n = 0;
  for (size_t i = from; i < to && i < g_Events.size(); ++i) n += g_Events[i].rfind(prefix, 0) == 0;
  return n;
}

const char* g_QueryAnswer = "movie";  // what the editor's table query answers
const char* EditorQuery(const char* table, int row, const char* column) {
  const std::string what = std::string("query ") + table + " " + std::to_string(row) + " " + column;
  CheckMarked(what);
  Record(what);
  return g_QueryAnswer;
}
void EditorCall(VScaleformCall_cl* call) {
  const std::string what = std::string("call ") + call->m_sTargetMovie.AsChar() + " " + call->m_sFunctionName.AsChar() + " ";
  CheckMarked(what);
  Record(what);
}

// A listener of the sound manager's events: "sound <type> <event>" ("late sound" for the
// one registered after the group).
class SoundHost : public IVisCallbackHandler_cl {
 public:
  explicit SoundHost(const char* prefix) : m_sPrefix(prefix) { VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this); }
  ~SoundHost() override { VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    auto* e = static_cast<VFmodEventCallbackDataObject_cl*>(d);
    Record(m_sPrefix + " " + std::to_string(e->m_iCallbackType) + " " + e->m_pEvent->GetEventName());
  }

 private:
  std::string m_sPrefix;
};

class TalkLifetime : public TalkEngine {
 protected:
  void SetUp() override {
    TalkEngine::SetUp();
    AnswerLineTables(m_Host);
    m_Host.m_QuestAnswers[7] = "1";
    m_Host.m_OnLine = [](const std::string& l) { Record(l); };
    g_Events.clear();
    g_OnEvent = nullptr;
    g_Unmarked.clear();
  }
  void TearDown() override {
    g_OnEvent = nullptr;
    m_Host.m_OnLine = nullptr;
    TalkEngine::TearDown();
  }
  TalkHost m_Host;
  SoundHost m_EarlySound{"sound"};  // registered before any group: called before the group
};

// An operation line with a quest, a situation line on the right, one on the left
// without a voice, and an operation line that speaks the first line's voice again.
std::vector<TalkLineText> Lines() {
  TalkLineText a, b, c, d;
  a.id = 1, a.step = 1, a.voice = "Talk/Line03", a.quest = 7;
  b.id = 2, b.step = 2, b.voice = "Talk/Line01", b.kind = "VSituationTalk", b.position = 1;
  c.id = 3, c.step = 3, c.kind = "VSituationTalk", c.position = 0;
  d.id = 4, d.step = 4, d.voice = "Talk/Line03";
  return {a, b, c, d};
}

// What the host does to the playing group after a few frames.
enum Road { RUN, SKIP, END, CLEAR, SCENE_END, PLAY_AGAIN };
const char* const kRoadNames[] = {"run", "skip", "end", "clear", "scene end", "play again"};

struct Moment {
  bool editor;
  const char* prefix;  // the first event line starting with it
};

TEST_F(TalkLifetime, HostDeletesTheGroupAtEveryMomentItCallsOut) {
  const Moment moments[] = {
      // The game: hub members 17 to 21.
      {false, "20 7 "},
      {false, "17 tb_NPC 12 NPC_Operation_SWF"},
      {false, "18 onLoadCinemaTalk SetOperation "},
      {false, "19 100 3 12 1 "},
      {false, "18 onLoadCinemaTalk OperationRemove "},
      {false, "21 1 1 0"},
      {false, "17 tb_NPC 12 NPC_Situation_SWF"},
      {false, "17 tb_Cinema_String "},
      {false, "17 tb_NPC_Script "},
      {false, "18 onLoadCinemaTalk SetSituation "},
      {false, "19 100 3 12 0 "},
      {false, "18 onLoadCinemaTalk SetSituationText "},
      {false, "18 onLoadCinemaTalk DeleteSituation "},
      {false, "21 1 2 0"},
      {false, "21 1 4 0"},
      {false, "21 -1 -1 1"},
      // The sound manager's events (voice started, its length known, finished), to a
      // listener called before the group and to one called after it.
      {false, "sound 1 "},
      {false, "sound 8 "},
      {false, "sound 4 "},
      {false, "late sound 1 "},
      {false, "late sound 8 "},
      {false, "late sound 4 "},
      // The editor: its table query and user-interface functions, and the notices.
      {true, "query tb_NPC 12 NPC_Operation_SWF"},
      {true, "query tb_NPC 12 NPC_Situation_SWF"},
      {true, "query tb_Cinema_String "},
      {true, "query tb_NPC_Script "},
      {true, "call onLoadCinemaTalk OpenSWF "},
      {true, "call onLoadCinemaTalk CleanSWF "},
      {true, "call onLoadCinemaTalk SetOperation "},
      {true, "call onLoadCinemaTalk SetSituation "},
      {true, "call onLoadCinemaTalk SetSituationText "},
      {true, "call onLoadCinemaTalk DeleteSituation "},
      {true, "call onLoadCinemaTalk OperationRemove "},
      {true, "call onLoadCinemaTalk CloseSWF "},
      {true, "19 "},
      {true, "21 1 1 0"},
      {true, "21 -1 -1 1"},
      {true, "sound 4 "},
  };
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (const Moment& m : moments) {
    bool reached = false;
    for (Road road : {RUN, SKIP, END, CLEAR, SCENE_END, PLAY_AGAIN}) {
      const std::string where = std::string(m.prefix) + " (" + kRoadNames[road] + (m.editor ? ", editor)" : ")");
      Vision::Editor.SetInEditor(m.editor);
      auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
      g->SetProjcetDialogPath("Sounds/Dialog");
      ASSERT_TRUE(g->LoadXML("talk.xml"));
      VGroupTalkObject* const raw = g.get();
      auto late = std::make_unique<SoundHost>("late sound");
      g_Events.clear();
      size_t eventsAtDeath = 0;
      bool deleted = false;
      const OnEventScope onEvent([&](const std::string& line) {
        if (deleted || !g || line.rfind(m.prefix, 0) != 0) return;
        deleted = true;
        g.reset();
        eventsAtDeath = g_Events.size();
      });
      g->Play(nullptr, 1, 0, true, false);
      for (int frame = 0; frame < 60 && g; ++frame) {
        Frame(0.1f);
        if (frame != 2 || !g) continue;
        switch (road) {
          case RUN: break;
          case SKIP: g->Skip(); break;
          case END: g->End(); break;
          case CLEAR: g->Clear(); break;
          case SCENE_END: {
            IVisCallbackDataObject_cl data(&Vision::Callbacks.OnWorldDeInit);
            Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&data);
            break;
          }
          case PLAY_AGAIN: g->Play(nullptr, 1, 0, false, false); break;
        }
      }
      g_OnEvent = nullptr;
      if (!deleted) {
        g.reset();
        late.reset();
        continue;
      }
      reached = true;
      // The group called nobody after its own destruction (the sound system may still
      // finish an event's start it was in).
      for (size_t i = eventsAtDeath; i < g_Events.size(); ++i)
        if (g_Events[i].find("sound ") == std::string::npos) ADD_FAILURE() << where << ": called after its end: " << g_Events[i];
      for (int frame = 0; frame < 20; ++frame) Frame(0.1f);
      EXPECT_EQ(PlayingVoices(), 0) << where;
      EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
      EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) << where;
      EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 2) << where;
      late.reset();
    }
    EXPECT_TRUE(reached) << m.prefix << (m.editor ? " (editor)" : "");
  }
  Vision::Editor.SetInEditor(false);
}

// The host's output listener, which hears every warning and log line: "out <text>".
void HostOutput(VisApiMessageType_e, const char* text) { Record(std::string("out ") + text); }

// The talk's warnings and log lines reach the host's output listener, a call out: the
// warning of a voice's event that refuses the game's "Country" value (a new voice, and a
// voice that speaks again once its former event ended), of a voice the dialogue project
// lacks, the operation line's report (log level 2) and, in the editor, the log line of a
// movie name that does not convert. A host that deletes the group there: the group
// touches nothing of itself afterwards (ASan) and calls nobody. One that ends or clears
// it: no voice starts and no line shows afterwards. One that takes the voices away
// (TalkSoundClear): the group goes on, and every voice it starts is stopped with it.
TEST_F(TalkLifetime, HostActsAtTheTalksWarningsAndLogLines) {
  struct Moment {
    bool editor;
    bool badMovie;     // the editor's table answers a movie name that does not convert
    const char* text;  // in the nth line the listener hears that holds it (from 0)
    int nth;
  };
  // In the game the "Country" warnings are the voices' starts: line 1's, line 3's. In the
  // editor each line of the group asked by Play loads the movies of every line first, with
  // its voice's length (two warnings each time): the voices' starts come after six.
  const Moment moments[] = {
      {false, false, "pEventObj->GetParameter(", 0}, {false, false, "pEventObj->GetParameter(", 1},
      {false, false, "Not Found Talk Fmod Event [Talk/Missing]", 0}, {false, false, "[SetOperation]", 0},
      {true, false, "pEventObj->GetParameter(", 0}, {true, false, "pEventObj->GetParameter(", 6},
      {true, false, "pEventObj->GetParameter(", 7}, {true, false, "[SetOperation]", 0},
      {true, true, "does not convert", 0},
  };
  enum Act { DELETE_GROUP, END_GROUP, CLEAR_GROUP, TAKE_VOICES };
  const char* const actNames[] = {"delete", "end", "clear", "take the voices"};
  // Line 1 speaks a voice whose event has a "Country" parameter, line 2 one the project
  // lacks, line 3 the first voice again (its former event has ended by then).
  TalkLineText a, b, c;
  a.id = 1, a.step = 1, a.voice = "Talk/Line01";
  b.id = 2, b.step = 2, b.voice = "Talk/Missing";
  c.id = 3, c.step = 3, c.voice = "Talk/Line01", c.kind = "VSituationTalk", c.position = 1;
  WriteFile("talk.xml", TalkFileText({a, b, c}));
  // What the test sets for its length comes back however it ends (the host's exception too).
  const struct SetForTheTest {
    ~SetForTheTest() {
      Vision::Error.SetOutputListener(nullptr);
      VFmodManager::GlobalManager().SetCountryParameterValue(0.0f);
      g_QueryAnswer = "movie";
      Vision::Editor.SetInEditor(false);
    }
  } setForTheTest;
  VFmodManager::GlobalManager().SetCountryParameterValue(99.0f);  // outside the parameter's 0 to 10
  Vision::Error.SetOutputListener(&HostOutput);
  for (const Moment& m : moments) {
    for (Act act : {DELETE_GROUP, END_GROUP, CLEAR_GROUP, TAKE_VOICES}) {
      const std::string where = std::string(m.text) + " #" + std::to_string(m.nth) + (m.editor ? " (editor, " : " (") + actNames[act] + ")";
      Vision::Editor.SetInEditor(m.editor);
      g_QueryAnswer = m.badMovie ? "bad \xff movie" : "movie";
      auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
      VGroupTalkObject* const raw = g.get();
      g->SetProjcetDialogPath("Sounds/Dialog");
      ASSERT_TRUE(g->LoadXML("talk.xml")) << where;
      g_Events.clear();
      int seen = 0;
      size_t at = SIZE_MAX, done = SIZE_MAX;  // g_Events' size when the host acted, and when its act returned
      const OnEventScope onEvent([&](const std::string& e) {
        if (at != SIZE_MAX || !g || e.rfind("out ", 0) != 0 || e.find(m.text) == std::string::npos || seen++ != m.nth) return;
        at = g_Events.size();
        switch (act) {
          case DELETE_GROUP: g.reset(); break;
          case END_GROUP: g->End(); break;
          case CLEAR_GROUP: g->Clear(); break;
          case TAKE_VOICES: g->TalkSoundClear(); break;
        }
        done = g_Events.size();
      });
      g->Play(nullptr, 1, 0, true, false);
      for (int frame = 0; frame < 80 && g && g->IsPlay(); ++frame) Frame(0.1f);
      g_OnEvent = nullptr;
      ASSERT_NE(at, SIZE_MAX) << where << ": not reached";
      if (act == TAKE_VOICES) {
        // The group played on to its one end.
        EXPECT_EQ(CountEvents(0, g_Events.size(), "21 -1 -1 1"), 1u) << where;
      } else {
        // Once the group is deleted: nothing. From the host's end or clear on: the group's
        // end, and nothing of a play.
        for (size_t i = act == DELETE_GROUP ? done : at; i < g_Events.size(); ++i) {
          const std::string& e = g_Events[i];
          if (e.find("sound 4 ") != std::string::npos) continue;
          if (act != DELETE_GROUP && (e == "21 -1 -1 1" || e.find("CloseSWF") != std::string::npos)) continue;
          ADD_FAILURE() << where << ": after the host's act: " << e;
        }
        if (g) {
          EXPECT_FALSE(g->IsPlay()) << where;
          EXPECT_EQ(g->GetVoiceCount(), 0) << where;
        }
      }
      EXPECT_EQ(PlayingVoices(), 0) << where;
      g.reset();
      EXPECT_EQ(PlayingVoices(), 0) << where;
      EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
      EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 1) << where;
      if (::testing::Test::HasFailure()) {
        std::string trace;
        for (size_t i = 0; i < g_Events.size(); ++i) trace += (i == at ? "  >> " : "     ") + g_Events[i] + "\n";
        ADD_FAILURE() << where << ": what happened:\n" << trace;
        break;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// A line kind of the host whose destructor deletes another line it knows of, when that
// one still lives.
class DeletingLine : public VOperationTalkObject {
 public:
  ~DeletingLine() override {
    if (victim && victimLife->alive) delete victim;
  }
  VCinemaTalkObject* victim = nullptr;
  std::shared_ptr<const VTalkLineLife> victimLife;
};

// Clear takes the lines out of a playing group before it ends it, and the destructor ends
// the group before it clears it: a line the host deletes while it hears of that end (a
// sound listener called before or after the group, the editor's CloseSWF, the group-end
// notice), or that the destructor of another line deletes, is deleted once, by whoever
// deleted it, and the group ends once.
TEST_F(TalkLifetime, ALineDeletedWhileTheGroupClearsIsDeletedOnce) {
  enum Road { CLEAR, DESTROY };
  struct Deleter {
    bool editor;
    const char* prefix;  // the first event line starting with it; null: a line's destructor
  };
  const Deleter deleters[] = {
      {false, "sound 4 "}, {false, "late sound 4 "}, {false, "18 onLoadCinemaTalk CloseSWF"}, {false, "21 -1 -1 1"},
      {true, "sound 4 "},  {true, "late sound 4 "},  {true, "call onLoadCinemaTalk CloseSWF "}, {true, "21 -1 -1 1"},
      {false, nullptr},    {true, nullptr},
  };
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (const Deleter& d : deleters) {
    bool reached = false;
    for (Road road : {CLEAR, DESTROY}) {
      for (size_t victim = 0; victim < Lines().size(); ++victim) {
        const std::string where = std::string(d.prefix ? d.prefix : "a line's destructor") + (d.editor ? " (editor, " : " (") +
                                  (road == CLEAR ? "clear" : "destroy") + ", line " + std::to_string(victim) + ")";
        Vision::Editor.SetInEditor(d.editor);
        auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
        VGroupTalkObject* const raw = g.get();
        g->SetProjcetDialogPath("Sounds/Dialog");
        // The deleting line comes first: the group deletes it before the other lines.
        auto* deleting = new DeletingLine();
        deleting->SetGroupID(2);
        g->Add(deleting);
        const std::shared_ptr<const VTalkLineLife> deletingLife = deleting->GetLife();
        ASSERT_TRUE(g->LoadXML("talk.xml"));
        ASSERT_EQ(g->GetData().size(), Lines().size() + 1) << where;
        VCinemaTalkObject* const line = g->GetData()[victim + 1];
        const std::shared_ptr<const VTalkLineLife> life = line->GetLife();
        if (!d.prefix) deleting->victim = line, deleting->victimLife = life;
        auto late = std::make_unique<SoundHost>("late sound");
        g->Play(nullptr, 1, 0, true, false);
        for (int frame = 0; frame < 3; ++frame) Frame(0.1f);
        ASSERT_TRUE(g->IsPlay()) << where;
        ASSERT_EQ(PlayingVoices(), 1) << where;
        g_Events.clear();
        bool deleted = !d.prefix;
        const OnEventScope onEvent([&](const std::string& e) {
          if (deleted || e.rfind(d.prefix, 0) != 0) return;
          deleted = true;
          // A host acting at an earlier call out of the road may have deleted it (clearing the group).
          if (life->alive) delete line;
        });
        if (road == CLEAR) g->Clear();
        else g.reset();
        g_OnEvent = nullptr;
        EXPECT_FALSE(life->alive) << where;
        EXPECT_FALSE(deletingLife->alive) << where;
        EXPECT_EQ(CountEvents(0, g_Events.size(), "21 -1 -1 1"), 1u) << where;
        EXPECT_EQ(PlayingVoices(), 0) << where;
        EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
        if (g) {
          EXPECT_TRUE(g->GetData().empty()) << where;
          EXPECT_TRUE(g->GetPlayList().empty()) << where;
          EXPECT_FALSE(g->IsPlay()) << where;
        }
        if (!deleted) {
          // Not a notice of this road: the group deleted the line.
          g.reset();
          late.reset();
          continue;
        }
        reached = true;
        g.reset();
        late.reset();
      }
    }
    EXPECT_TRUE(reached) << (d.prefix ? d.prefix : "a line's destructor") << (d.editor ? " (editor)" : "");
  }
  Vision::Editor.SetInEditor(false);
}

// A host's own line kinds: every virtual of a line records its call ("line <tag> <name>")
// and hands it to LineCalled, which may act there (delete the group, clear it, end it,
// or delete the line itself). The line's own work is done before; nothing of the line is
// touched after LineCalled returns.
void LineCalled(VCinemaTalkObject* line, int tag, const char* name);
bool g_LinesArmed = false;  // only the group's calls count, not the test's own setup

template <class Base>
class HostLine : public Base {
 public:
  explicit HostLine(int tag) : m_iTag(tag) {}
  bool SaveXML(TiXmlElement* e) override { return Call("SaveXML", [&] { return Base::SaveXML(e); }); }
  bool LoadXML(int g, int t, TiXmlElement* e) override { return Call("LoadXML", [&] { return Base::LoadXML(g, t, e); }); }
  const char* GetFaceIndex(int v) override { return Call("GetFaceIndex", [&] { return Base::GetFaceIndex(v); }); }
  int GetFaceIndex(const char* n) override { return Call("GetFaceIndex", [&] { return Base::GetFaceIndex(n); }); }
  int GetEntityType() override { return Call("GetEntityType", [&] { return Base::GetEntityType(); }); }
  const char* GetEntityType(int v) override { return Call("GetEntityType", [&] { return Base::GetEntityType(v); }); }
  int GetEntityType(const char* n) override { return Call("GetEntityType", [&] { return Base::GetEntityType(n); }); }
  void Begin() override { Call("Begin", [&] { Base::Begin(); }); }
  bool OnUpdate(float dt) override { return Call("OnUpdate", [&] { return Base::OnUpdate(dt); }); }
  void SetTime(float t) override { Call("SetTime", [&] { Base::SetTime(t); }); }
  float GetTime() override { return Call("GetTime", [&] { return Base::GetTime(); }); }
  void MessageFunction(int id, intptr_t a, intptr_t b) override { Call("MessageFunction", [&] { Base::MessageFunction(id, a, b); }); }
  int GetID() override { return Call("GetID", [&] { return Base::GetID(); }); }
  void SetID(int v) override { Call("SetID", [&] { Base::SetID(v); }); }
  int GetGroupID() override { return Call("GetGroupID", [&] { return Base::GetGroupID(); }); }
  void SetGroupID(int v) override { Call("SetGroupID", [&] { Base::SetGroupID(v); }); }
  int GetType() override { return Call("GetType", [&] { return Base::GetType(); }); }
  void SetType(int v) override { Call("SetType", [&] { Base::SetType(v); }); }
  void SetEntityType(int v) override { Call("SetEntityType", [&] { Base::SetEntityType(v); }); }
  int GetEpisodeNumber() override { return Call("GetEpisodeNumber", [&] { return Base::GetEpisodeNumber(); }); }
  void SetEpisodeNumber(int v) override { Call("SetEpisodeNumber", [&] { Base::SetEpisodeNumber(v); }); }
  int GetQuestID() override { return Call("GetQuestID", [&] { return Base::GetQuestID(); }); }
  void SetQuestID(int v) override { Call("SetQuestID", [&] { Base::SetQuestID(v); }); }
  int GetQuestConditionID() override { return Call("GetQuestConditionID", [&] { return Base::GetQuestConditionID(); }); }
  void SetQuestConditionID(int v) override { Call("SetQuestConditionID", [&] { Base::SetQuestConditionID(v); }); }
  int GetTableID() override { return Call("GetTableID", [&] { return Base::GetTableID(); }); }
  void SetTableID(int v) override { Call("SetTableID", [&] { Base::SetTableID(v); }); }
  int GetSituationStringID() override { return Call("GetSituationStringID", [&] { return Base::GetSituationStringID(); }); }
  void SetSituationStringID(int v) override { Call("SetSituationStringID", [&] { Base::SetSituationStringID(v); }); }
  // The name lives in the line: once the line deleted itself, the answer is gone too.
  const char* GetFmodEvent() override { return Call("GetFmodEvent", [&] { return Base::GetFmodEvent(); }); }
  void SetFmodEvent(const char* n) override { Call("SetFmodEvent", [&] { Base::SetFmodEvent(n); }); }
  float GetDelayTime() override { return Call("GetDelayTime", [&] { return Base::GetDelayTime(); }); }
  void SetDelayTime(float v) override { Call("SetDelayTime", [&] { Base::SetDelayTime(v); }); }
  int GetStep() override { return Call("GetStep", [&] { return Base::GetStep(); }); }
  void SetStep(int v) override { Call("SetStep", [&] { Base::SetStep(v); }); }
  int GetObjectFaceType() override { return Call("GetObjectFaceType", [&] { return Base::GetObjectFaceType(); }); }
  void SetObjectFaceType(int v) override { Call("SetObjectFaceType", [&] { Base::SetObjectFaceType(v); }); }
  int GetObjectFaceTypeJP() override { return Call("GetObjectFaceTypeJP", [&] { return Base::GetObjectFaceTypeJP(); }); }
  void SetObjectFaceTypeJP(int v) override { Call("SetObjectFaceTypeJP", [&] { Base::SetObjectFaceTypeJP(v); }); }

 protected:
  template <class F>
  auto Call(const char* name, F base) {
    const int tag = m_iTag;
    if constexpr (std::is_void_v<decltype(base())>) {
      base();
      if (g_LinesArmed) LineCalled(this, tag, name);
    } else {
      const auto result = base();
      if (g_LinesArmed) LineCalled(this, tag, name);
      return result;
    }
  }
  const int m_iTag;
};

class HostSituationLine : public HostLine<VSituationTalkObject> {
 public:
  using HostLine::HostLine;
  int GetPosition() override { return Call("GetPosition", [&] { return VSituationTalkObject::GetPosition(); }); }
  void SetPosition(int v) override { Call("SetPosition", [&] { VSituationTalkObject::SetPosition(v); }); }
};

// What the host does at the chosen call into a line.
enum LineAct { DELETE_GROUP, CLEAR_GROUP, END_GROUP, DELETE_LINE, ACT_COUNT };
const char* const kLineActNames[] = {"delete the group", "clear", "end", "delete the line"};
struct LineHook {
  int target = -1;  // the call (counted from 0) at which the host acts
  int calls = 0;
  LineAct act = DELETE_GROUP;
  std::unique_ptr<VGroupTalkObject>* group = nullptr;
  int deletedTag = -1;
  size_t at = 0;          // g_Events' size when the host acted
  size_t afterDeath = 0;  // g_Events' size when the group's destruction returned
};
LineHook g_Hook;

void LineCalled(VCinemaTalkObject* line, int tag, const char* name) {
  CheckMarked(std::string("line ") + std::to_string(tag) + " " + name);
  Record(std::string("line ") + std::to_string(tag) + " " + name);
  if (g_Hook.calls++ != g_Hook.target || !g_Hook.group || !*g_Hook.group) return;
  g_Hook.at = g_Events.size();
  switch (g_Hook.act) {
    case DELETE_GROUP:
      g_Hook.group->reset();
      g_Hook.afterDeath = g_Events.size();
      break;
    case CLEAR_GROUP: (*g_Hook.group)->Clear(); break;
    case END_GROUP: (*g_Hook.group)->End(); break;
    case DELETE_LINE:
      g_Hook.deletedTag = tag;
      delete line;
      break;
    default: break;
  }
}

// The lines of the lifetime test as the host's own kinds, built through their setters.
void AddHostLines(VGroupTalkObject& g) {
  struct Text {
    int id, step, quest, position;
    const char* voice;
    bool situation;
  } const texts[] = {{1, 1, 7, 0, "Talk/Line03", false}, {2, 2, 0, 1, "Talk/Line01", true}, {3, 3, 0, 0, "", true}, {4, 4, 0, 0, "Talk/Line03", false}};
  for (const Text& t : texts) {
    VCinemaTalkObject* line = nullptr;
    if (t.situation) {
      auto* s = new HostSituationLine(t.id);
      s->SetPosition(t.position);
      s->SetType(VCinemaTalkObject::TALK_SITUATION);
      line = s;
    } else {
      line = new HostLine<VOperationTalkObject>(t.id);
    }
    line->SetID(t.id), line->SetGroupID(1), line->SetStep(t.step), line->SetQuestID(t.quest), line->SetQuestConditionID(2);
    line->SetEpisodeNumber(1), line->SetEntityType(VCinemaTalkObject::ENTITY_NPC), line->SetTableID(12), line->SetSituationStringID(100);
    line->SetFmodEvent(t.voice), line->SetObjectFaceType(2), line->SetObjectFaceTypeJP(4);
    g.Add(line);
  }
}

// Every call the group makes into a host's line kind (on playing, skipping, the editor's
// movie loading, the voices' lengths, saving) is a moment where the line may delete the
// group, clear it, end it or delete itself. Whatever it does, the group touches neither
// itself nor a line that is gone (ASan), calls nobody once it is gone, ends exactly once
// (one group-end notice, nothing of a line after it), ends no line twice, and a line that
// deleted itself leaves the group, which plays on without it.
TEST_F(TalkLifetime, HostLineKindActsAtEveryCallIntoIt) {
  enum Road { RUN, SKIP, RUN_IN_EDITOR, SAVE };
  const char* const roadNames[] = {"run", "skip", "run in the editor", "save"};
  for (Road road : {RUN, SKIP, RUN_IN_EDITOR, SAVE}) {
    // target -1: the host only watches, and the calls are counted.
    int callCount = 0;
    for (int target = -1; target < callCount; ++target) {
      for (int a = 0; a < (target < 0 ? 1 : (int)ACT_COUNT); ++a) {
        const LineAct act = (LineAct)a;
        const std::string where =
            std::string(roadNames[road]) + ", call " + std::to_string(target) + (target >= 0 ? std::string(": ") + kLineActNames[act] : "");
        Vision::Editor.SetInEditor(road == RUN_IN_EDITOR);
        std::unique_ptr<VGroupTalkObject> g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
        VGroupTalkObject* const raw = g.get();
        g->SetProjcetDialogPath("Sounds/Dialog");
        AddHostLines(*g);
        auto late = std::make_unique<SoundHost>("late sound");
        g_Events.clear();
        g_Unmarked.clear();
        g_Hook = LineHook();
        g_Hook.target = target, g_Hook.act = act, g_Hook.group = &g;
        g_LinesArmed = true;
        if (road == SAVE) {
          g->SaveXML("saved.xml");
        } else {
          g->Play(nullptr, 1, 0, true, false);
          for (int frame = 0; frame < 80 && g; ++frame) {
            Frame(0.1f);
            if (road == SKIP && frame == 2 && g && g->IsPlay()) g->Skip();
          }
        }
        g_LinesArmed = false;
        const size_t end = g_Events.size();
        if (target < 0) {
          callCount = g_Hook.calls;
          ASSERT_GT(callCount, 0) << where;
          if (road == RUN || road == RUN_IN_EDITOR) { ASSERT_FALSE(g->IsPlay()) << where; }  // the whole group ran in the frames given
        }
        const bool acted = target >= 0;
        if (acted) { ASSERT_LT(g_Hook.at, end + 1) << where; }
        for (const std::string& u : g_Unmarked) ADD_FAILURE() << where << ": called outside a call out: " << u;
        const size_t groupEnds = CountEvents(0, end, "21 -1 -1 1");
        // No line ends twice.
        for (int id = 1; id <= 4; ++id) {
          EXPECT_LE(CountEvents(0, end, "21 1 " + std::to_string(id) + " 0"), 1u) << where << ": line " << id;
          EXPECT_LE(CountEvents(0, end, "18 onLoadCinemaTalk OperationRemove 6:1 6:" + std::to_string(id)), 1u) << where << ": line " << id;
        }
        if (acted && act == DELETE_GROUP) {
          EXPECT_EQ(g, nullptr) << where;
          for (size_t i = g_Hook.afterDeath; i < end; ++i)
            if (g_Events[i].find("sound ") == std::string::npos) ADD_FAILURE() << where << ": called after its end: " << g_Events[i];
        } else if (acted && (act == END_GROUP || act == CLEAR_GROUP)) {
          // From the host's act on: the group's end (when it played, or was ended), and nothing else.
          EXPECT_EQ(CountEvents(g_Hook.at, end, "21 -1 -1 1"), groupEnds) << where;
          if (act == END_GROUP) EXPECT_EQ(groupEnds, 1u) << where;
          else EXPECT_LE(groupEnds, 1u) << where;
          for (size_t i = g_Hook.at; i < end; ++i) {
            const std::string& e = g_Events[i];
            if (e == "21 -1 -1 1" || e.rfind("call onLoadCinemaTalk CloseSWF", 0) == 0 || e.find("sound ") != std::string::npos) continue;
            if (road == SAVE && e.rfind("line ", 0) == 0) continue;  // an ended group still saves its lines
            ADD_FAILURE() << where << ": after the host's " << kLineActNames[act] << ": " << e;
          }
          if (act == CLEAR_GROUP) { EXPECT_TRUE(g->GetData().empty()) << where; }
        } else {
          // Watched only, or a line deleted itself: the group plays on to its one end.
          EXPECT_EQ(groupEnds, road == SAVE ? 0u : 1u) << where;
          if (road == SAVE) {
            std::string saved;
            ASSERT_TRUE(VFileAccessManager::GetInstance().ReadAll("saved.xml", saved)) << where;
            size_t written = 0;
            for (size_t at = 0; (at = saved.find("<VCinemaTalk ", at)) != std::string::npos; ++at) ++written;
            EXPECT_EQ(written, acted ? 3u : 4u) << where;
          }
          if (acted) {
            EXPECT_EQ(g->GetData().size(), 3u) << where;
            for (VCinemaTalkObject* line : g->GetPlayList()) EXPECT_NE(line, nullptr) << where;
            const std::string prefix = "line " + std::to_string(g_Hook.deletedTag) + " ";
            for (size_t i = g_Hook.at; i < end; ++i)
              if (g_Events[i].rfind(prefix, 0) == 0) ADD_FAILURE() << where << ": the deleted line was called: " << g_Events[i];
          }
        }
        if (::testing::Test::HasFailure()) {
          std::string trace;
          for (size_t i = 0; i < end; ++i) trace += (i == g_Hook.at && acted ? "  >> " : "     ") + g_Events[i] + "\n";
          ADD_FAILURE() << where << ": what happened:\n" << trace;
        }
        g.reset();
        for (int frame = 0; frame < 5; ++frame) Frame(0.1f);
        EXPECT_EQ(PlayingVoices(), 0) << where;
        EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
        EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) << where;
        EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 2) << where;
        late.reset();
        if (::testing::Test::HasFailure()) {  // the first case that fails is enough to see
          Vision::Editor.SetInEditor(false);
          return;
        }
      }
    }
  }
  Vision::Editor.SetInEditor(false);
}

// A host's line kind that counts its destructions by tag and tells the host from its
// destructor ("destructor <tag> in its group" or "... out of its group", by what
// GetTalkGroup() answers there), where the host may act.
std::map<int, int> g_LineDeaths;
class MortalLine : public VOperationTalkObject {
 public:
  explicit MortalLine(int tag) : m_iTag(tag) {}
  ~MortalLine() override {
    ++g_LineDeaths[m_iTag];
    const std::string what = "destructor " + std::to_string(m_iTag);
    CheckMarked(what);
    Record(what + (GetTalkGroup() ? " in its group" : " out of its group"));
  }
  const int m_iTag;
};

// A host's group kind that counts its destructions.
int g_GroupDeaths = 0;
class MortalGroup : public VGroupTalkObject {
 public:
  using VGroupTalkObject::VGroupTalkObject;
  ~MortalGroup() override { ++g_GroupDeaths; }
};

// Checked after a group went: no voice plays on, and the group is on no callback.
void ExpectGroupLeftNothing(const VGroupTalkObject* raw, const std::string& where) {
  for (int frame = 0; frame < 5; ++frame) Vision::RunFrame(0.1f);
  int playing = 0;
  for (int i = 0; i < VFmodManager::GlobalManager().GetEventCount(); ++i) playing += VFmodManager::GlobalManager().GetEvent(i)->IsPlaying();
  EXPECT_EQ(playing, 0) << where;
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
  EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) << where;
  EXPECT_FALSE(VFmodManager::GlobalManager().OnEventCallback.IsRegistered(raw)) << where;
}

// A host that keeps the talk going while it deletes the group. At every notice the
// deletion sends (the movie's close through hub member 18 and, in the editor, through
// its function; the voices' stops heard by sound listeners before and after the group;
// the group-end notice) and in the destructor of every line the deletion deletes, the
// host acts on the group it is deleting: plays it again, gives it a line of the talk's
// own kinds or of its own kind, loads a talk file into it, clears, ends or skips it,
// deletes it again, or does all of these. From the start of its deletion the group takes
// no line and starts no play: nothing is played (no quest asked, no line shown, no voice
// started), the file is not loaded, a line given to it is deleted at once (Add owns what
// it is given); every line is deleted once, none outlives the group, and the group is
// deleted once. Each refusal leaves its log line.
TEST_F(TalkLifetime, AGroupBeingDeletedTakesNoLineAndStartsNoPlay) {
  enum Act { PLAY, ADD_OWN_KIND, ADD_HOST_KIND, LOAD, CLEAR, END, SKIP, DELETE_AGAIN, ALL };
  const char* const actNames[] = {"play",     "add a line of the talk's kinds", "add a line of the host's kind", "load a file", "clear", "end",
                                  "skip",     "delete again",                   "all of them"};
  const char* const refusals[] = {"CinemaTalk : the talk group is being deleted, group 1 is not played",
                                  "CinemaTalk : the talk group is being deleted, the line is not taken and is deleted",
                                  "CinemaTalk : the talk group is being deleted, the line is not taken and is deleted",
                                  "CinemaTalk load failed : [talk.xml] the talk group is being deleted",
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  "CinemaTalk : the talk group is being deleted already, it is deleted once"};
  // The notices of the deletion the host acts at (by their beginnings).
  const char* const moments[] = {"18 onLoadCinemaTalk CloseSWF", "call onLoadCinemaTalk CloseSWF", "sound 4 ", "late sound 4 ", "21 -1 -1 1", "destructor "};
  // What a play would send or start.
  const char* const playing[] = {"17 ",  "19 ",  "20 ", "18 onLoadCinemaTalk Set", "18 onLoadCinemaTalk CleanSWF", "query ", "call onLoadCinemaTalk Set",
                                 "call onLoadCinemaTalk OpenSWF", "call onLoadCinemaTalk CleanSWF", "sound 1 ", "late sound 1 "};
  std::map<std::string, int> reached;
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (int a = PLAY; a <= ALL; ++a) {
    for (bool editor : {false, true}) {
      for (bool play : {false, true}) {
        const std::string where = std::string(actNames[a]) + (editor ? ", editor" : ", game") + (play ? ", playing" : ", idle");
        Vision::Editor.SetInEditor(editor);
        g_GroupDeaths = 0;
        g_LineDeaths.clear();
        VGroupTalkObject* const g = new MortalGroup(EditorQuery, EditorCall);
        std::unique_ptr<VGroupTalkObject> own(g);  // until the deletion below: a test that ends before it deletes it
        g->SetProjcetDialogPath("Sounds/Dialog");
        ASSERT_TRUE(g->LoadXML("talk.xml"));
        // Lines of the host's kind: one in the group played, one in another group.
        int tags = 0;
        for (int group : {1, 2}) {
          auto* line = new MortalLine(tags++);
          line->SetID(10 + group), line->SetGroupID(group), line->SetStep(5);
          g->Add(line);
        }
        std::vector<std::shared_ptr<const VTalkLineLife>> lives;
        for (VCinemaTalkObject* line : g->GetData()) lives.push_back(line->GetLife());
        auto late = std::make_unique<SoundHost>("late sound");
        if (play) {
          g->Play(nullptr, 1, 0, true, false);
          Frame(0.1f);
          QV_SKIP_IF_GONE(!g->IsPlay());  // a level change of the host's ends the talk
          QV_SKIP_IF_GONE(PlayingVoices() == 0);  // so does the host's stopping the voices
        }
        g_Events.clear();
        Vision::Error.ClearRecords();
        bool acting = false;
        int acts = 0, loaded = 0;
        const OnEventScope onEvent([&](const std::string& e) {
          if (acting || acts >= 40) return;  // not from inside its own acts
          const char* moment = nullptr;
          for (const char* m : moments)
            if (e.rfind(m, 0) == 0) moment = m;
          if (!moment) return;
          acting = true;
          ++acts;
          ++reached[moment];
          for (int act = a == ALL ? PLAY : a; act <= (a == ALL ? DELETE_AGAIN : a); ++act) {
            switch (act) {
              case PLAY: g->Play(nullptr, 1, 0, true, false); break;
              case ADD_OWN_KIND: {
                auto* line = new VSituationTalkObject();
                line->SetGroupID(1);
                lives.push_back(line->GetLife());
                g->Add(line);
                break;
              }
              case ADD_HOST_KIND: {
                auto* line = new MortalLine(tags++);
                line->SetGroupID(1);
                lives.push_back(line->GetLife());
                g->Add(line);
                break;
              }
              case LOAD: loaded += g->LoadXML("talk.xml"); break;
              case CLEAR: g->Clear(); break;
              case END: g->End(); break;
              case SKIP: g->Skip(); break;
              case DELETE_AGAIN: delete g; break;  // the host does not know the deletion runs
            }
          }
          acting = false;
        });
        delete own.release();
        g_OnEvent = nullptr;
        EXPECT_GT(acts, 0) << where;
        EXPECT_EQ(g_GroupDeaths, 1) << where;
        for (int tag = 0; tag < tags; ++tag) EXPECT_EQ(g_LineDeaths[tag], 1) << where << ": line " << tag;
        for (size_t i = 0; i < lives.size(); ++i) EXPECT_FALSE(lives[i]->alive) << where << ": line " << i << " outlives its group";
        EXPECT_EQ(loaded, 0) << where;
        for (const std::string& e : g_Events)
          for (const char* p : playing)
            if (e.rfind(p, 0) == 0) ADD_FAILURE() << where << ": played while deleted: " << e;
        for (int act = a == ALL ? PLAY : a; act <= (a == ALL ? DELETE_AGAIN : a); ++act)
          if (refusals[act]) { EXPECT_TRUE(LogContains(refusals[act])) << where << ": " << refusals[act]; }
        ExpectGroupLeftNothing(g, where);
        EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 2) << where;
        late.reset();
        if (::testing::Test::HasFailure()) {
          std::string trace;
          for (const std::string& e : g_Events) trace += "  " + e + "\n";
          ADD_FAILURE() << where << ": what happened:\n" << trace;
          Vision::Editor.SetInEditor(false);
          return;
        }
      }
    }
  }
  Vision::Editor.SetInEditor(false);
  for (const char* m : moments) EXPECT_GT(reached[m], 0) << m;
}

// A line of the host's kind whose destructor deletes its group (by the host's own pointer
// to it, not knowing whether the group goes already) or clears it; the line is deleted by
// the group's Clear, by the group's deletion, or by the host directly, while the group
// plays it or not, first or last of the group's lines. The line has left its group when
// its destructor runs (GetTalkGroup() answers null there); it is deleted once, so is the
// group, and so is every other line.
TEST_F(TalkLifetime, ALineWhoseDestructorDeletesOrClearsItsGroupIsDeletedOnce) {
  enum Road { CLEAR, DELETE_GROUP, DELETE_LINE };
  const char* const roadNames[] = {"the group's Clear", "the group's deletion", "the host"};
  enum LineAct { DELETES_GROUP, CLEARS_GROUP };
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (Road road : {CLEAR, DELETE_GROUP, DELETE_LINE}) {
    for (LineAct act : {DELETES_GROUP, CLEARS_GROUP}) {
      for (bool play : {false, true}) {
        for (bool first : {true, false}) {
          const std::string where = std::string("deleted by ") + roadNames[road] + (act == DELETES_GROUP ? ", deletes" : ", clears") +
                                    " the group" + (play ? ", playing" : "") + (first ? ", first line" : ", last line");
          g_GroupDeaths = 0;
          g_LineDeaths.clear();
          VGroupTalkObject* const g = new MortalGroup(EditorQuery, EditorCall);
          std::unique_ptr<VGroupTalkObject> own(g);  // until the host's roads below: a test that ends before them deletes it
          g->SetProjcetDialogPath("Sounds/Dialog");
          // Line 0 acts in its destructor; it plays first (step 0), without a voice. Line 1
          // is another line of the host's kind.
          auto* line = new MortalLine(0);
          line->SetID(20), line->SetGroupID(1), line->SetStep(0);
          auto* other = new MortalLine(1);
          other->SetID(21), other->SetGroupID(1), other->SetStep(9);
          const std::shared_ptr<const VTalkLineLife> lineLife = line->GetLife();
          if (first) g->Add(line);
          ASSERT_TRUE(g->LoadXML("talk.xml"));
          g->Add(other);
          if (!first) g->Add(line);
          std::vector<std::shared_ptr<const VTalkLineLife>> lives;
          for (VCinemaTalkObject* l : g->GetData()) lives.push_back(l->GetLife());
          if (play) {
            g->Play(nullptr, 1, 0, true, false);
            Frame(0.1f);
            QV_SKIP_IF_GONE(!g->GetCurrentTalkObject());  // a level change of the host's ends the talk
            ASSERT_EQ(g->GetCurrentTalkObject(), line) << where;
          }
          QV_SKIP_IF_GONE(!lineLife->alive);  // the host cleared the group at a call out of its load
          own.release();
          g_Events.clear();
          bool groupGone = road == DELETE_GROUP;
          int acts = 0;
          const OnEventScope onEvent([&](const std::string& e) {
            if (e.rfind("destructor 0 ", 0) != 0) return;
            ++acts;
            if (act == DELETES_GROUP) {
              groupGone = true;
              delete g;
            } else {
              g->Clear();
            }
          });
          switch (road) {
            case CLEAR: g->Clear(); break;
            case DELETE_GROUP: delete g; break;
            case DELETE_LINE: delete line; break;
          }
          g_OnEvent = nullptr;
          EXPECT_EQ(acts, 1) << where;
          EXPECT_EQ(CountEvents(0, g_Events.size(), "destructor 0 out of its group"), 1u) << where;
          EXPECT_EQ(g_GroupDeaths, groupGone ? 1 : 0) << where;
          EXPECT_EQ(g_LineDeaths[0], 1) << where;
          EXPECT_EQ(g_LineDeaths[1], 1) << where;
          for (size_t i = 0; i < lives.size(); ++i) EXPECT_FALSE(lives[i]->alive) << where << ": line " << i;
          if (!groupGone) {
            EXPECT_TRUE(g->GetData().empty()) << where;
            EXPECT_TRUE(g->GetPlayList().empty()) << where;
            EXPECT_FALSE(g->IsPlay()) << where;
            delete g;
            EXPECT_EQ(g_GroupDeaths, 1) << where;
          }
          ExpectGroupLeftNothing(g, where);
          if (::testing::Test::HasFailure()) {
            std::string trace;
            for (const std::string& e : g_Events) trace += "  " + e + "\n";
            ADD_FAILURE() << where << ": what happened:\n" << trace;
            return;
          }
        }
      }
    }
  }
}

// Every call of the group into host code that is not a hub member's handler runs as a
// call out (a VDispatchScope, as the hub members' handlers run): the virtuals of a host's
// line kinds, the destructor of a line the group deletes, and the editor's two functions,
// whichever of the host's calls into the group (play, in the game and in the editor,
// skip, frames, save, clear, delete) leads there.
TEST_F(TalkLifetime, CallsIntoHostCodeRunAsCallsOut) {
  enum Road { PLAY, PLAY_IN_EDITOR, SKIP, FRAMES, SAVE, CLEAR, DELETE };
  const char* const roadNames[] = {"play", "play in the editor", "skip", "frames", "save", "clear", "delete"};
  for (Road road : {PLAY, PLAY_IN_EDITOR, SKIP, FRAMES, SAVE, CLEAR, DELETE}) {
    const std::string where = roadNames[road];
    Vision::Editor.SetInEditor(road == PLAY_IN_EDITOR);
    auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
    g->SetProjcetDialogPath("Sounds/Dialog");
    AddHostLines(*g);
    auto* mortal = new MortalLine(0);
    mortal->SetGroupID(2);
    g->Add(mortal);
    g_Events.clear();
    g_Unmarked.clear();
    g_Hook = LineHook();  // watches only
    g_LinesArmed = true;
    ASSERT_FALSE(VDispatch::IsDispatching()) << where;
    if (road != SAVE) g->Play(nullptr, 1, 0, true, false);
    switch (road) {
      case PLAY:
      case PLAY_IN_EDITOR: break;
      case SKIP: g->Skip(); break;
      case FRAMES:
        for (int frame = 0; frame < 80 && g->IsPlay(); ++frame) Frame(0.1f);
        break;
      case SAVE: g->SaveXML("saved.xml"); break;
      case CLEAR: g->Clear(); break;
      case DELETE: g.reset(); break;
    }
    g_LinesArmed = false;
    EXPECT_GT(g_Hook.calls, 0) << where;
    if (road == PLAY_IN_EDITOR) { EXPECT_GT(CountEvents(0, g_Events.size(), "query "), 0u) << where; }
    if (road == CLEAR || road == DELETE) { EXPECT_EQ(g_LineDeaths[0], 1) << where; }
    for (const std::string& u : g_Unmarked) ADD_FAILURE() << where << ": called outside a call out: " << u;
    g.reset();
    g_LineDeaths.clear();
  }
  Vision::Editor.SetInEditor(false);

  // A level change a line asks for while Play asks it waits for the next safe point: the
  // speaker Play was given still lives when the first voice is placed on it, and goes at
  // the safe point (the voice then has no owner).
  auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
  g->SetProjcetDialogPath("Sounds/Dialog");
  AddHostLines(*g);
  VisBaseEntity_cl* speaker = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 3));
  const VWeakRef<VisBaseEntity_cl> speakerRef(speaker);
  bool asked = false;
  const OnEventScope onEvent([&](const std::string& e) {
    if (asked || e != "line 1 GetGroupID") return;
    asked = true;
    Vision::Game.DisposeAllEntities();
  });
  g_Hook = LineHook();
  g_LinesArmed = true;
  g->Play(speaker, 1, 0, true, false);
  g_LinesArmed = false;
  g_OnEvent = nullptr;
  ASSERT_TRUE(asked);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  ASSERT_TRUE(g->IsPlay());
  ASSERT_EQ(speakerRef.Get(), speaker);
  ASSERT_GT(g->GetVoiceCount(), 0);
  EXPECT_EQ(g->GetVoice(0)->m_spEvent->GetOwnerObject(), speaker);
  EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges());
  EXPECT_EQ(speakerRef.Get(), nullptr);
  QV_SKIP_IF_GONE(!g->GetVoice(0));  // a scene unload of the host's besides ends the voices
  EXPECT_EQ(g->GetVoice(0)->m_spEvent->GetOwnerObject(), nullptr);
  for (int frame = 0; frame < 80 && g->IsPlay(); ++frame) Frame(0.1f);
  EXPECT_FALSE(g->IsPlay());
}

// A host's line kinds and group kind whose constructors throw, made by new: the memory
// new took is given back (the leak check of the run finds none), the part that was made
// is destroyed (a group leaves the sound manager's events), and a line or a group made
// and deleted afterwards is deleted as ever.
struct ThrowingOperationLine : VOperationTalkObject {
  ThrowingOperationLine() { throw std::runtime_error("line kind"); }
  char payload[96] = {};
};
struct ThrowingSituationLine : VSituationTalkObject {
  ThrowingSituationLine() { throw std::runtime_error("line kind"); }
  std::string payload = std::string(200, 'x');  // made before the throw: destroyed by it
};
struct ThrowingGroup : VGroupTalkObject {
  ThrowingGroup() : VGroupTalkObject(EditorQuery, EditorCall) { throw std::runtime_error("group kind"); }
  char payload[96] = {};
};
TEST_F(TalkLifetime, AKindWhoseConstructorThrowsGivesItsMemoryBack) {
  const struct {
    const char* what;
    std::function<void()> make;
  } kinds[] = {
      {"operation line kind", [] { new ThrowingOperationLine(); }},
      {"situation line kind", [] { new ThrowingSituationLine(); }},
      {"group kind", [] { new ThrowingGroup(); }},
  };
  for (const auto& kind : kinds) {
    for (int i = 0; i < 3; ++i) EXPECT_THROW(kind.make(), std::runtime_error) << kind.what;
    EXPECT_EQ(VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount(), 1) << kind.what;
  }
  // Made and deleted as ever: by the group, and by the host.
  auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
  auto* mine = new MortalLine(0);
  auto* theirs = new MortalLine(1);
  g->Add(mine);
  g->Add(theirs);
  g_LineDeaths.clear();
  delete theirs;
  EXPECT_EQ(g->GetData().size(), 1u);
  g.reset();
  EXPECT_EQ(g_LineDeaths[0], 1);
  EXPECT_EQ(g_LineDeaths[1], 1);
  g_LineDeaths.clear();
}

// The object a talk is attached to may go while Play asks the host or a line: here the
// host lets go of its last reference to it at a quest's notice, at the end notice of the
// play that Play skips, at the editor's table query and movie calls, and at a call into a
// line of its own kind. Play touches nothing of it then: the talk plays with its voices
// unattached, as with no attach object. One kept is the voices' owner.
TEST_F(TalkLifetime, AnAttachObjectTakenAwayWhilePlayAsksLeavesTheVoicesUnattached) {
  struct Moment {
    bool editor;
    bool hostLines;   // the host's line kinds instead of the file's
    bool playingBefore;
    const char* prefix;  // null: kept
  };
  const Moment moments[] = {
      {false, false, false, nullptr},
      {false, false, false, "20 7 "},
      {false, false, true, "18 onLoadCinemaTalk OperationRemove "},
      {false, false, true, "21 -1 -1 1"},
      {true, false, false, "query tb_NPC 12 NPC_Operation_SWF"},
      {true, false, false, "call onLoadCinemaTalk OpenSWF "},
      {true, false, false, "call onLoadCinemaTalk CleanSWF "},
      {false, true, false, "line 1 GetQuestID"},
      {false, true, false, "line 4 GetStep"},
  };
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (const Moment& m : moments) {
    const std::string where = std::string(m.prefix ? m.prefix : "kept") + (m.editor ? " (editor)" : "");
    Vision::Editor.SetInEditor(m.editor);
    auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
    g->SetProjcetDialogPath("Sounds/Dialog");
    if (m.hostLines) AddHostLines(*g);
    else ASSERT_TRUE(g->LoadXML("talk.xml"));
    if (m.playingBefore) {
      g->Play(nullptr, 1, 0, true, false);
      Frame(0.1f);
      ASSERT_TRUE(g->IsPlay()) << where;
    }
    VSmartPtr<VisObject3D_cl> attach = new VisObject3D_cl();
    attach->SetPosition(hkvVec3(4, 5, 6));
    VisObject3D_cl* const raw = attach.GetPtr();
    const VWeakRef<VisObject3D_cl> attachRef(raw);
    g_Events.clear();
    bool taken = false;
    const OnEventScope onEvent([&](const std::string& e) {
      if (taken || !m.prefix || e.rfind(m.prefix, 0) != 0) return;
      taken = true;
      attach = nullptr;  // its last reference: it is destroyed
    });
    g_Hook = LineHook();
    g_LinesArmed = m.hostLines;
    g->Play(raw, 1, 0, true, false);
    g_LinesArmed = false;
    g_OnEvent = nullptr;
    EXPECT_EQ(taken, m.prefix != nullptr) << where;
    EXPECT_EQ(attachRef.Get() == nullptr, taken) << where;
    ASSERT_TRUE(g->IsPlay()) << where;
    // Every voice of the play, the first and those started by the frames.
    int voices = 0;
    for (int frame = 0; frame < 80 && g->IsPlay(); ++frame) {
      for (int i = 0; i < g->GetVoiceCount(); ++i) {
        VFmodEvent* e = g->GetVoice(i)->m_spEvent.GetPtr();
        if (!e) continue;
        ++voices;
        EXPECT_EQ(e->GetOwnerObject(), taken ? nullptr : static_cast<VisTypedEngineObject_cl*>(raw)) << where;
        if (!taken) { EXPECT_EQ(e->GetPosition(), hkvVec3(4, 5, 6)) << where; }
      }
      Frame(0.1f);
    }
    EXPECT_GT(voices, 0) << where;
    EXPECT_FALSE(g->IsPlay()) << where;
    g.reset();
  }
  Vision::Editor.SetInEditor(false);
}

// A host's sessions with talk groups, at random (a fixed seed). A group holds lines of a
// talk file and lines of the host's own kinds, whose destructors count themselves and
// may delete other lines, clear or delete the group, give it a line or play it, and
// plays them, in the game or in the editor. At any notice the host hears (hub members 17
// to 21, the editor's functions, the sound manager's events before and after the group)
// and at any call into its lines, the host may act: play again, skip, end, clear, delete
// a line, delete the group, add a line, run frames; and it goes on acting on the group
// while it deletes it (it holds the group by a plain pointer then).
// (A namespace of their own: the acts' names are taken by the tests above.)
namespace session {
enum SessionAct { PLAY, SKIP, END, CLEAR, DELETE_LINE, DELETE_GROUP, ADD_LINE, FRAMES };
const char* const kSessionActNames[] = {"play", "skip", "end", "clear", "delete a line", "delete the group", "add a line", "frames"};

void LineDestroyed(int tag);

// A host's line kind that counts its destruction (and may delete other lines there).
template <class Base>
class CountedLine : public Base {
 public:
  using Base::Base;
  ~CountedLine() override { LineDestroyed(this->m_iTag); }
};

class SessionHost {
 public:
  explicit SessionHost(std::mt19937& rng) : m_Rng(rng) {}

  int Roll(int n) { return (int)(m_Rng() % (unsigned)n); }

  // A line of the host's own kinds, tracked.
  VCinemaTalkObject* NewLine() {
    static const char* const voices[] = {"", "Talk/Line01", "Talk/Line02", "Talk/Line03", "Talk/Silent"};
    static const int quests[] = {0, 0, 7, 9};
    const int tag = (int)destroyed.size();
    destroyed.push_back(0);
    const bool armed = g_LinesArmed;
    g_LinesArmed = false;  // the host's own setting up is no call of the group's
    VCinemaTalkObject* line = nullptr;
    if (Roll(2)) {
      auto* s = new CountedLine<HostSituationLine>(tag);
      s->SetType(VCinemaTalkObject::TALK_SITUATION);
      s->SetPosition(Roll(2));
      line = s;
    } else {
      line = new CountedLine<HostLine<VOperationTalkObject>>(tag);
    }
    line->SetID(100 + tag), line->SetGroupID(Roll(4) ? 1 : 2), line->SetStep(Roll(4)), line->SetQuestID(quests[Roll(4)]);
    line->SetQuestConditionID(2), line->SetEpisodeNumber(1), line->SetEntityType(VCinemaTalkObject::ENTITY_NPC), line->SetTableID(12);
    line->SetSituationStringID(100), line->SetFmodEvent(voices[Roll(5)]), line->SetDelayTime(0.25f * (float)Roll(3));
    g_LinesArmed = armed;
    lines.push_back({line, line->GetLife(), tag});
    return line;
  }
  void TrackFileLines() {
    for (VCinemaTalkObject* line : group->GetData()) {
      bool known = false;
      for (const Tracked& t : lines) known = known || t.line == line;
      if (!known) lines.push_back({line, line->GetLife(), -1});
    }
  }

  // A notice, or a call into a line: the host may act.
  void Notice(const std::string& e) {
    if (e == "21 -1 -1 1") GroupEnded();
    // The notices of an end (the group's, a voice's stop, the movie's close) more often.
    const bool end = e == "21 -1 -1 1" || e.find("sound 4 ") != std::string::npos || e.find("CloseSWF") != std::string::npos;
    if (depth >= 3 || budget <= 0 || Roll(end ? 3 : 8) != 0) return;
    --budget;
    const std::string cause = e;  // e may not outlive what the act does
    Do(RandomAct(), 0, &cause);
  }
  SessionAct RandomAct() {
    static const SessionAct weighted[] = {PLAY, PLAY, SKIP, END, CLEAR, CLEAR, DELETE_LINE, DELETE_LINE,
                                          DELETE_LINE, DELETE_LINE, DELETE_GROUP, ADD_LINE, ADD_LINE, FRAMES};
    return weighted[Roll((int)std::size(weighted))];
  }
  void Do(SessionAct act, int frames = 0, const std::string* cause = nullptr) {
    VGroupTalkObject* const g = group ? group.get() : deleting;
    if (g && g == deleting && (act == PLAY || act == ADD_LINE || act == DELETE_GROUP))
      ++reached[act == PLAY ? "the group played while it is deleted" : act == ADD_LINE ? "a line given to the group while it is deleted" : "the group deleted again while it is deleted"];
    g_Events.push_back(std::string(">> ") + kSessionActNames[act]);  // for the trace; nobody hears it
    running.push_back({act, g && g->IsPlay(), 0});
    ++depth;
    switch (act) {
      case PLAY:
        if (g) g->Play(nullptr, Roll(4) ? 1 : 2, Roll(3), Roll(2) == 0, false);
        break;
      case SKIP:
        if (g && g->IsPlay()) g->Skip();
        break;
      case END:
        if (g && g->IsPlay()) g->End();
        break;
      case CLEAR:
        if (g && cause && *cause == "destructor") ++reached["the group cleared by a line's destructor"];
        if (g) g->Clear();
        break;
      case DELETE_LINE:
        DeleteLine(cause && *cause == "21 -1 -1 1" ? "a line deleted at the group-end notice" : nullptr);
        break;
      case DELETE_GROUP:
        if (!g) break;
        if (cause)
          ++reached[*cause == "destructor"           ? "the group deleted by a line's destructor"
                    : cause->rfind("line ", 0) == 0 ? "the group deleted at a call into a line"
                                                    : "the group deleted at a notice"];
        if (g == deleting) {
          delete g;  // its deletion runs: this one does nothing
          break;
        }
        deleting = group.release();
        delete deleting;
        deleting = nullptr;
        if (afterDeath == SIZE_MAX) afterDeath = g_Events.size();
        break;
      case ADD_LINE:
        if (g) g->Add(NewLine());
        break;
      case FRAMES:
        for (int i = 0, n = frames ? frames : 1 + Roll(3); i < n; ++i) Vision::RunFrame(0.25f);  // refused inside a frame
        break;
    }
    --depth;
    running.pop_back();
  }
  // Deletes a line that lives (none the host is deleting already).
  void DeleteLine(const char* what) {
    std::vector<size_t> living;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].life->alive && !lines[i].dying) living.push_back(i);
    if (living.empty()) return;
    VCinemaTalkObject* const line = lines[living[(size_t)Roll((int)living.size())]].line;
    if (what) ++reached[what];
    if (!line->GetTalkGroup()) ++reached[inLineDestructor ? "a line Clear holds deleted by a line's destructor" : "a line Clear holds deleted by the host"];
    delete line;
  }
  // A line of the host's kind is destroyed: its destructor may delete another line,
  // clear or delete the group, give it a line or play it.
  void Destroyed(int tag) {
    ++destroyed[(size_t)tag];
    for (Tracked& t : lines)
      if (t.tag == tag) t.dying = true;
    if (budget <= 0 || Roll(3) != 0) return;
    --budget;
    const bool outer = inLineDestructor;
    inLineDestructor = true;
    static const SessionAct acts[] = {DELETE_LINE, DELETE_LINE, DELETE_LINE, CLEAR, DELETE_GROUP, ADD_LINE, PLAY};
    const SessionAct act = acts[Roll((int)std::size(acts))];
    if (act == DELETE_LINE) {
      DeleteLine(nullptr);
    } else {
      const std::string cause = "destructor";
      Do(act, 0, &cause);
    }
    inLineDestructor = outer;
  }
  // A group-end notice: the act that is running (the innermost) ends a playing group,
  // or deletes the group, and ends it once; a play the host started meanwhile is not
  // ended by it.
  void GroupEnded() {
    if (group && !group->GetPlayList().empty()) Fail("a group-end notice while the group plays");
    if (running.empty()) return Fail("a group end outside any act of the host");
    Running& r = running.back();
    ++r.ends;
    const bool ends = r.act == DELETE_GROUP || (r.wasPlaying && (r.act == PLAY || r.act == SKIP || r.act == END || r.act == CLEAR || r.act == FRAMES));
    if (!ends) Fail(std::string("the group ended at an act that ends no playing group: ") + kSessionActNames[r.act]);
    if (r.ends > 1) Fail(std::string("the group ended twice in one act: ") + kSessionActNames[r.act]);
  }
  void Fail(const std::string& what) { failures.push_back(what + " (at event " + std::to_string(g_Events.size()) + ")"); }

  struct Tracked {
    VCinemaTalkObject* line;
    std::shared_ptr<const VTalkLineLife> life;
    int tag;             // a host kind's tag; -1 for a line of the file
    bool dying = false;  // a host kind whose destructor runs: its life record still reads alive
  };
  // An act running, innermost last, with the group-end notices heard while it is the innermost.
  struct Running {
    SessionAct act;
    bool wasPlaying;
    int ends;
  };
  std::unique_ptr<VGroupTalkObject> group;
  VGroupTalkObject* deleting = nullptr;  // the group while the host deletes it
  std::vector<Tracked> lines;
  std::vector<int> destroyed;  // by tag
  std::vector<Running> running;
  std::vector<std::string> failures;
  int depth = 0;
  int budget = 0;  // acts left at notices, calls into lines and destructors
  bool inLineDestructor = false;
  size_t afterDeath = SIZE_MAX;  // g_Events' size when the group's deletion returned
  static std::map<std::string, int> reached;

 private:
  std::mt19937& m_Rng;
};
std::map<std::string, int> SessionHost::reached;
SessionHost* g_Session = nullptr;

void LineDestroyed(int tag) {
  if (g_Session) g_Session->Destroyed(tag);
}

// Checked after every session: no sanitizer report; every line deleted exactly once
// (a host kind counts its destructions, a line of the file leaves its life record); no
// call to the host once the group was deleted but the sound manager's; no voice playing
// and no callback left by the group; the group ended at most once per act of the host,
// and only by an act that ends a playing group, or deletes it.
TEST_F(TalkLifetime, RandomHostSessions) {
  constexpr int kSessions = 300;
  std::mt19937 rng(20261215u);
  m_Host.m_QuestAnswers[9] = "0";
  g_Hook = LineHook();
  SessionHost::reached.clear();
  for (int session = 0; session < kSessions; ++session) {
    SessionHost host(rng);
    const bool editor = host.Roll(4) == 0;
    Vision::Editor.SetInEditor(editor);
    static const char* const voices[] = {"", "Talk/Line01", "Talk/Line02", "Talk/Line03", "Talk/Line03", "Talk/Silent", "Talk/Missing"};
    static const int quests[] = {0, 0, 7, 9};
    std::vector<TalkLineText> file(2 + (size_t)host.Roll(5));
    for (size_t i = 0; i < file.size(); ++i) {
      TalkLineText& l = file[i];
      l.kind = host.Roll(2) ? "VSituationTalk" : "VOperationTalk";
      l.group = host.Roll(4) ? 1 : 2, l.id = (int)i + 1, l.step = host.Roll(4), l.voice = voices[host.Roll(7)];
      l.delay = 0.25f * (float)host.Roll(3), l.quest = quests[host.Roll(4)], l.position = host.Roll(2);
    }
    WriteFile("talk.xml", TalkFileText(file));
    host.group = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
    VGroupTalkObject* const raw = host.group.get();
    host.group->SetProjcetDialogPath("Sounds/Dialog");
    for (int i = host.Roll(3); i > 0; --i) host.group->Add(host.NewLine());
    ASSERT_TRUE(host.group->LoadXML("talk.xml"));
    host.TrackFileLines();
    for (int i = host.Roll(3); i > 0; --i) host.group->Add(host.NewLine());
    auto late = std::make_unique<SoundHost>("late sound");
    g_Events.clear();
    g_Unmarked.clear();
    g_Session = &host;
    // The session's host hears nothing more once the session ends, however it ends (the
    // group it deletes as it goes calls neither its notices nor its lines' destructors).
    const struct SessionEnd {
      ~SessionEnd() {
        g_LinesArmed = false;
        g_Session = nullptr;
      }
    } sessionEnd;
    const OnEventScope onEvent([&host](const std::string& e) { host.Notice(e); });
    g_LinesArmed = true;
    host.budget = 12;
    host.Do(PLAY);
    for (int frame = 0; frame < 40 && host.group; ++frame) {
      // Now and then an act of the host's own; a group that ended is played again.
      const int r = host.Roll(8);
      if (r == 0) host.Do(host.RandomAct());
      else if (r == 1 && host.group->GetData().size() < 3) host.Do(ADD_LINE);
      else if (r <= 3 && !host.group->IsPlay()) host.Do(PLAY);
      else host.Do(FRAMES, 1);
    }
    if (host.group) host.Do(DELETE_GROUP);
    g_LinesArmed = false;
    g_OnEvent = nullptr;
    g_Session = nullptr;
    for (const SessionHost::Tracked& t : host.lines)
      if (t.life->alive) host.Fail((t.tag < 0 ? std::string("a line of the file") : "line " + std::to_string(t.tag)) + " outlives its group");
    for (size_t tag = 0; tag < host.destroyed.size(); ++tag)
      if (host.destroyed[tag] != 1) host.Fail("line " + std::to_string(tag) + " destroyed " + std::to_string(host.destroyed[tag]) + " times");
    for (size_t i = host.afterDeath; i < g_Events.size(); ++i)
      if (g_Events[i].rfind(">> ", 0) != 0 && g_Events[i].find("sound ") == std::string::npos) host.Fail("called after its deletion: " + g_Events[i]);
    for (const std::string& u : g_Unmarked) host.Fail("called outside a call out: " + u);
    for (int frame = 0; frame < 3; ++frame) Frame(0.25f);
    if (PlayingVoices() != 0) host.Fail(std::to_string(PlayingVoices()) + " voices play on");
    if (Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) host.Fail("still on the scene update");
    if (Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) host.Fail("still on the scene end");
    if (VFmodManager::GlobalManager().OnEventCallback.GetCallbackCount() != 2) host.Fail("still on the sound manager's events");
    late.reset();
    if (!host.failures.empty()) {
      std::string text;
      for (const std::string& f : host.failures) text += "  " + f + "\n";
      text += "what happened:\n";
      for (size_t i = 0; i < g_Events.size(); ++i) text += "  " + std::to_string(i) + " " + g_Events[i] + "\n";
      ADD_FAILURE() << "session " << session << (editor ? " (editor)" : "") << ":\n" << text;
      break;  // the first session that fails is enough to see
    }
  }
  Vision::Editor.SetInEditor(false);
  // The roads the sessions are for were taken.
  for (const char* road : {"a line Clear holds deleted by the host", "a line Clear holds deleted by a line's destructor",
                           "a line deleted at the group-end notice", "the group deleted at a notice", "the group deleted at a call into a line",
                           "the group deleted by a line's destructor", "the group cleared by a line's destructor",
                           "the group played while it is deleted", "a line given to the group while it is deleted"})
    EXPECT_GT(SessionHost::reached[road], 0) << road;
}
}  // namespace session
}  // namespace

namespace {
// A listener of the sound manager's events that throws once, at the first stop it hears.
class ThrowingSoundHost : public IVisCallbackHandler_cl {
 public:
  ThrowingSoundHost() { VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this); }
  ~ThrowingSoundHost() override { VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (static_cast<VFmodEventCallbackDataObject_cl*>(d)->m_iCallbackType != VFmodManager::EVENT_CALLBACK_FINISHED || m_iThrown > 0) return;
    ++m_iThrown;
    throw std::runtime_error("the host's own");
  }
  int m_iThrown = 0;
};
}  // namespace

// The voices a group takes out as it ends, skips or goes (TalkSoundClear) are all stopped
// whatever a listener of the sound manager throws as one of them stops: the first exception
// goes on to the caller once every voice was stopped (at the group's deletion it is reported
// as a warning), and no voice plays on (before, the voices after the one whose stop threw
// were let go of still playing).
TEST_F(TalkLifetime, EveryVoiceTakenOutStopsWhateverAListenerThrowsAtOne) {
  enum Road { END, SKIP, DELETE_GROUP };
  const char* const names[] = {"End", "Skip", "the group's deletion"};
  for (Road road : {END, SKIP, DELETE_GROUP}) {
    SCOPED_TRACE(names[road]);
    const int before = PlayingVoices();  // a case that failed may leave one
    auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
    g->SetProjcetDialogPath("Sounds/Dialog");
    g->AddTalkSound("Talk/Line02", 0);
    g->AddTalkSound("Talk/Line03", 0);
    QV_SKIP_IF_GONE(g->GetVoiceCount() != 2 || PlayingVoices() != before + 2);
    ThrowingSoundHost host;
    switch (road) {
      case END: EXPECT_THROW(g->End(), std::runtime_error); break;
      case SKIP: EXPECT_THROW(g->Skip(), std::runtime_error); break;
      case DELETE_GROUP: g.reset(); break;
    }
    EXPECT_EQ(host.m_iThrown, 1);
    EXPECT_EQ(PlayingVoices(), before);
    if (g) {
      EXPECT_EQ(g->GetVoiceCount(), 0);
    }
    g.reset();
  }
}
