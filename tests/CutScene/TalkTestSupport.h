// Shared pieces of the talk tests: a dialogue sound project and talk files in the
// writable data root, and a host that answers the talk's queries and records every
// talk call it gets (hub members 17 to 21).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "CutScene/Talk/VOperationTalkObject.h"
#include "CutScene/Talk/VSituationTalkObject.h"
#include "CutSceneTestSupport.h"
#include "Sound/VFmodManager.h"

inline std::string Narrow(const std::u16string& w) {
  std::string s;
  for (char16_t c : w) s += c < 0x80 ? (char)c : '?';
  return s;
}

// Every talk request of the library as one line.
class TalkHost : public IVisCallbackHandler_cl {
 public:
  TalkHost() {
    for (int i = 17; i <= 21; ++i) Hub().GetMember(i)->RegisterCallback(this);
  }
  ~TalkHost() override {
    for (int i = 17; i <= 21; ++i) Hub().GetMember(i)->DeregisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    char text[2048];
    VCallback* s = d->m_pSender;
    if (s == &Hub().OnTableData) {
      auto* q = static_cast<VTableData_cl*>(d);
      snprintf(text, sizeof(text), "17 %s %d %s [%s]", q->m_sTableName.AsChar(), q->m_iRowID, q->m_sColumnName.AsChar(), q->m_sExtra.AsChar());
      const std::string key = std::string(q->m_sTableName.AsChar()) + "/" + q->m_sColumnName.AsChar();
      if (m_NarrowAnswers.count(key)) q->m_sAnswer = m_NarrowAnswers[key].c_str();
      if (m_WideAnswers.count(key)) q->m_wsAnswer = m_WideAnswers[key];
    } else if (s == &Hub().OnScaleformCall) {
      auto* c = static_cast<VScaleformCall_cl*>(d);
      std::string line = std::string("18 ") + c->m_sTargetMovie.AsChar() + " " + c->m_sFunctionName.AsChar();
      for (const VScaleformArg& a : c->m_Args)
        line += " " + std::to_string(a.m_iKind) + ":" + (a.m_iKind == VScaleformArg::KIND_WSTRING ? Narrow(a.m_wsValue) : a.m_sValue.AsChar());
      snprintf(text, sizeof(text), "%s", line.c_str());
    } else if (s == &Hub().OnTalkChatting) {
      auto* c = static_cast<VTalkOnChatting_cl*>(d);
      snprintf(text, sizeof(text), "19 %d %d %d %d %g", c->m_iSituationStringID, c->m_iEntityType, c->m_iTableID, c->m_bOperation, c->m_fTime);
    } else if (s == &Hub().OnQuest) {
      auto* q = static_cast<VQuest_cl*>(d);
      snprintf(text, sizeof(text), "20 %d %d", q->m_iQuestID, q->m_iConditionID);
      if (m_QuestAnswers.count(q->m_iQuestID)) q->m_sAnswer = m_QuestAnswers[q->m_iQuestID].c_str();
    } else {
      auto* e = static_cast<VTalkEnd_cl*>(d);
      snprintf(text, sizeof(text), "21 %d %d %d", e->m_iGroupID, e->m_iTalkID, e->m_bEnded);
    }
    m_Lines.push_back(text);
    if (m_OnLine) m_OnLine(m_Lines.back());
  }
  std::vector<std::string> Lines(const char* prefix = nullptr) const {
    std::vector<std::string> out;
    for (const std::string& l : m_Lines)
      if (!prefix || l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  void Clear() { m_Lines.clear(); }

  std::map<std::string, std::string> m_NarrowAnswers;
  std::map<std::string, std::u16string> m_WideAnswers;
  std::map<int, std::string> m_QuestAnswers;
  std::function<void(const std::string&)> m_OnLine;  // runs after a line is recorded (re-entry tests)

  // Sets m_OnLine for the length of a scope and takes it away as the scope ends, however it
  // ends (the host's exception going on to the test too): declared after what the hook
  // reaches, it goes before that does, so a group destroyed afterwards calls no hook that
  // reads it.
  class LineHookScope {
   public:
    LineHookScope(TalkHost& host, std::function<void(const std::string&)> onLine) : m_Host(host) {
      m_Host.m_OnLine = std::move(onLine);
    }
    ~LineHookScope() { m_Host.m_OnLine = nullptr; }
    LineHookScope(const LineHookScope&) = delete;
    LineHookScope& operator=(const LineHookScope&) = delete;

   private:
    TalkHost& m_Host;
  };

 private:
  std::vector<std::string> m_Lines;
};

// One line of a talk file.
struct TalkLineText {
  const char* kind = "VOperationTalk";
  int group = 1;
  int id = 1;
  int step = 1;
  const char* entity = "NPC";
  int table = 12;
  int text = 100;
  const char* voice = "";
  float delay = 0.0f;
  int quest = 0;
  int position = 0;
};

inline std::string TalkFileText(const std::vector<TalkLineText>& lines, const char* root = "Cinematalk_Test") {
  std::string s = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<") + root + ">\n";
  char buf[2048];
  for (const TalkLineText& l : lines) {
    snprintf(buf, sizeof(buf),
             "<VCinemaTalk CinemaTalk_GroupID=\"%d\"><CinemaTalk_Type>%s</CinemaTalk_Type><CinemaTalk_ID>%d</CinemaTalk_ID>"
             "<Maze_EpisodeNumber>1</Maze_EpisodeNumber><Quest_ID>%d</Quest_ID><Condition_ID>2</Condition_ID>"
             "<Entity_Type>%s</Entity_Type><ObjectTable_ID>%d</ObjectTable_ID><SituationStringStep01_ID>%d</SituationStringStep01_ID>"
             "<ObjectFmodEventName01>%s</ObjectFmodEventName01><NextDelayTime>%f</NextDelayTime><GroupStep>%d</GroupStep>"
             "<ObjectFaceType>Smile</ObjectFaceType><ObjectFaceType_JP>Rage</ObjectFaceType_JP><SituationPosition>%d</SituationPosition>"
             "</VCinemaTalk>\n",
             l.group, l.kind, l.id, l.quest, l.entity, l.table, l.text, l.voice, l.delay, l.step, l.position);
    s += buf;
  }
  return s + "</" + root + ">\n";
}

// The engine with a dialogue sound project "Sounds/Dialog" (category "CinemaTalk").
class TalkEngine : public CutSceneEngine {
 protected:
  void SetUp() override {
    CutSceneEngine::SetUp();
    WriteFile("Sounds/Dialog.fev",
              "<soundproject><group name=\"Talk\">"
              "<event name=\"Line01\" length=\"1.5\" category=\"CinemaTalk\"><parameter name=\"Country\" min=\"0\" max=\"10\"/></event>"
              "<event name=\"Line02\" length=\"2\" category=\"CinemaTalk\"/>"
              "<event name=\"Line03\" length=\"0.5\" category=\"cinematalk\"/>"
              "<event name=\"Silent\" length=\"0\" category=\"CinemaTalk\"/>"
              "<event name=\"Music\" length=\"1\" category=\"Music\"/>"
              "<event name=\"Mute\" length=\"0\" category=\"Ambient\"/>"
              "</group></soundproject>");
  }
  void WriteFile(const std::string& name, const std::string& text) {
    ASSERT_TRUE(VFileAccessManager::GetInstance().WriteAll(name.c_str(), text.data(), text.size()));
  }
  // The host's tables answer the lines' flash files, their text and the speaker's name.
  static void AnswerLineTables(TalkHost& host) {
    host.m_NarrowAnswers["tb_NPC/NPC_Operation_SWF"] = "npc_op.gfx";
    host.m_NarrowAnswers["tb_NPC/NPC_Situation_SWF"] = "npc_sit.gfx";
    host.m_WideAnswers["tb_Cinema_String/NPC_String"] = u"Hello";
    host.m_WideAnswers["tb_NPC_Script/NPC_Name_D"] = u"Ama";
  }
  // A group loaded from lines, its voices from the dialogue project.
  std::unique_ptr<VGroupTalkObject> Group(const std::vector<TalkLineText>& lines) {
    WriteFile("talk.xml", TalkFileText(lines));
    auto g = std::make_unique<VGroupTalkObject>();
    g->SetProjcetDialogPath("Sounds/Dialog");
    EXPECT_TRUE(g->LoadXML("talk.xml"));
    return g;
  }
  static int PlayingVoices() {
    int n = 0;
    for (int i = 0; i < VFmodManager::GlobalManager().GetEventCount(); ++i)
      if (VFmodManager::GlobalManager().GetEvent(i)->IsPlaying()) ++n;
    return n;
  }
};
