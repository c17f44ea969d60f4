// A host that deletes a talk group at any moment the group calls out: from a hub
// member (17 to 21), from the editor's table query or user-interface function, or from
// the sound manager's event callback. Whatever the group was doing when it called, it
// touches nothing of itself afterwards (ASan), calls the host no more, and leaves no
// voice playing and no callback registered.
#include <functional>
#include <string>
#include <vector>

#include "CutScene/TalkTestSupport.h"
#include "Support/TestSupport.h"

namespace {

// Everything the group makes happen outside itself, as one line each, in order.
std::vector<std::string> g_Events;
std::function<void(const std::string&)> g_OnEvent;
void Record(const std::string& line) {
  g_Events.push_back(line);
  const std::string copy = line;  // the handler may record more lines
  if (g_OnEvent) g_OnEvent(copy);
}

const char* EditorQuery(const char* table, int row, const char* column) {
  Record(std::string("query ") + table + " " + std::to_string(row) + " " + column);
  return "movie";
}
void EditorCall(VScaleformCall_cl* call) { Record(std::string("call ") + call->m_sTargetMovie.AsChar() + " " + call->m_sFunctionName.AsChar() + " "); }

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
      g_OnEvent = [&](const std::string& line) {
        if (deleted || !g || line.rfind(m.prefix, 0) != 0) return;
        deleted = true;
        g.reset();
        eventsAtDeath = g_Events.size();
      };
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

}  // namespace
