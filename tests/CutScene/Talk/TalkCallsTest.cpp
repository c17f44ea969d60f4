// The talk's calls to the host's dialogue user interface and its table queries, in
// the game (hub members 17 to 21) and inside the editor (the group's two functions).
#include <algorithm>

#include "Base/VLocale.h"
#include "Vision/VisApiEditor.h"
#include "CutScene/Talk/VTalkEventList.h"
#include "CutScene/TalkTestSupport.h"

namespace {

// The editor's functions: every query and call as a line.
std::vector<std::string> g_EditorLog;
// EditorQuery hands out a pointer into this string, so an answer holds only until the next
// assignment here.
std::string g_EditorAnswer;
bool g_AnswerColumn = false;  // answer each query with its column's name
const char* EditorQuery(const char* table, int row, const char* column) {
  g_EditorLog.push_back(std::string("query ") + table + " " + std::to_string(row) + " " + column);
  return g_AnswerColumn ? column : g_EditorAnswer.c_str();
}
// Writes a call as "call <movie> <function>" and then " <kind>:<value>" for each argument. A wide
// argument is narrowed from m_wsValue, because its m_sValue stays empty.
void EditorCall(VScaleformCall_cl* call) {
  std::string line = std::string("call ") + call->m_sTargetMovie.AsChar() + " " + call->m_sFunctionName.AsChar();
  for (const VScaleformArg& a : call->m_Args)
    line += " " + std::to_string(a.m_iKind) + ":" + (a.m_iKind == VScaleformArg::KIND_WSTRING ? Narrow(a.m_wsValue) : a.m_sValue.AsChar());
  g_EditorLog.push_back(line);
}

class TalkCalls : public TalkEngine {
 protected:
  // The log and the answers are globals that outlive a test, so each test starts them afresh.
  void SetUp() override {
    TalkEngine::SetUp();
    g_EditorLog.clear();
    g_EditorAnswer = "movie";
    g_AnswerColumn = false;
  }
  void TearDown() override {
    // One test switches to code page 932; restoring UTF-8 here also covers a test that an
    // assertion ended early.
    VLocale::SetCurrentCodePage(VLocale::CP_UTF8);
    TalkEngine::TearDown();
  }
  TalkHost m_Host;
};

// The group is built without editor functions, so its calls reach the host through the hub, as
// lines that start with the member's number.
TEST_F(TalkCalls, EachCallCarriesItsFunctionAndTypedArguments) {
  VGroupTalkObject g;
  g.SetOperation(false, "p.gfx", 1.25f, 3, 44, true);
  g.SetOperationMouseControl(2, true);
  g.SetSituation(true, 1, "s.gfx", u"text", 4, u"name", 9);
  g.SetSituationText(u"more", 5);
  VOperationTalkObject line;
  line.SetEntityType(2), line.SetTableID(31);
  g.TalkOnChatting(500, &line, true, 2.5f);
  g.TalkOnChatting(500, nullptr, true, 2.5f);  // without a line: nothing
  // The digit before each colon is the argument's kind: 0 float, 2 narrow string, 3 wide string, 4
  // bool, 6 int. So 1.25f reads 0:1.250000 and a false bool 4:0. The id 9 given to SetSituation is
  // not among its arguments; it is read back from the slot below.
  const std::vector<std::string> expect = {"18 onLoadCinemaTalk SetOperation 4:0 2:p.gfx 0:1.250000 6:3 6:44 4:1",
                                           "18 onLoadCinemaTalk SetOperationMouseControl 6:2 4:1",
                                           "18 onLoadCinemaTalk SetSituation 6:1 2:s.gfx 3:text 6:4 3:name",
                                           "18 onLoadCinemaTalk SetSituationText 3:more 6:5", "19 500 2 31 1 2.5"};
  EXPECT_EQ(m_Host.Lines(), expect);
  EXPECT_TRUE(g.IsSituationSlotActive(1));
  EXPECT_EQ(g.GetSituationSlotTalk(1), 9);
  EXPECT_TRUE(LogContains("New CinemaTalk Report [SetOperation] : (0, p.gfx, 1.250000, 3, 44, 1)"));
}

TEST_F(TalkCalls, HubObjectsCarrySenderAndConstructionFields) {
  VTableData_cl t("tb_X", 4, "Col", "");
  EXPECT_EQ(t.m_pSender, nullptr);
  EXPECT_STREQ(t.m_sTableName, "tb_X");
  EXPECT_EQ(t.m_iRowID, 4);
  EXPECT_STREQ(t.m_sColumnName, "Col");
  EXPECT_TRUE(t.m_sExtra.IsEmpty() && t.m_sAnswer.IsEmpty() && t.m_wsAnswer.empty());
  VScaleformCall_cl c("onLoadCinemaTalk", "OpenSWF");
  EXPECT_EQ(c.m_pSender, nullptr);
  EXPECT_STREQ(c.m_sTargetMovie, "onLoadCinemaTalk");
  EXPECT_STREQ(c.m_sFunctionName, "OpenSWF");
  c.AddFloat(0.5f), c.AddString("s"), c.AddWString(u"w"), c.AddBool(true), c.AddInt(-3);
  const int kinds[] = {0, 2, 3, 4, 6};
  // Every kind but the wide one keeps a narrow text of its value, so 0.5f becomes "0.500000" and
  // true "1". The wide one leaves this text empty and is checked through m_wsValue.
  const char* texts[] = {"0.500000", "s", "", "1", "-3"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.m_Args[(size_t)i].m_iKind, kinds[i]);
    EXPECT_STREQ(c.m_Args[(size_t)i].m_sValue, texts[i]);
  }
  EXPECT_EQ(c.m_Args[2].m_wsValue, u"w");
  VQuest_cl q(5, 6);
  EXPECT_EQ(q.m_iQuestID, 5);
  EXPECT_EQ(q.m_iConditionID, 6);
  EXPECT_TRUE(q.m_sAnswer.IsEmpty());
  VTalkEnd_cl e(1, 2, false);
  EXPECT_EQ(e.m_iGroupID, 1);
  EXPECT_EQ(e.m_iTalkID, 2);
  EXPECT_FALSE(e.m_bEnded);
}

TEST_F(TalkCalls, MoviePathsByTableAndColumn) {
  struct Case {
    int entity, kind;
    const char* query;  // null: no query
    const char* game;
    // In the editor ".gfx" is added to the answer, so "movie" gives "movie.gfx", while the hub's
    // answer comes back unchanged. Entity 4 with kind 2 asks nothing and still gives ".gfx" there;
    // entities 5 and 0 give an empty path in both.
    const char* editor;
  } cases[] = {
      {1, 2, "tb_Character_Info 7 Character_Operation_SWF", "answer", "movie.gfx"},
      {1, 3, "tb_Character_Info 7 Character_Situation_SWF", "answer", "movie.gfx"},
      {2, 2, "tb_Monster 7 Monster_Operation_SWF", "answer", "movie.gfx"},
      {2, 3, "tb_Monster 7 Monster_Situation_SWF", "answer", "movie.gfx"},
      {3, 2, "tb_NPC 7 NPC_Operation_SWF", "answer", "movie.gfx"},
      {3, 3, "tb_NPC 7 NPC_Situation_SWF", "answer", "movie.gfx"},
      {4, 2, nullptr, "", ".gfx"},
      {4, 3, "tb_Character_Info 7 DawnSpirit_Situation_SWF", "answer", "movie.gfx"},
      {5, 2, nullptr, "", ""},
      {0, 3, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // A new group for each case keeps a path from an earlier case out of this one's result.
    VGroupTalkObject g(EditorQuery, EditorCall);
    // All 21 pairs of table and column get the same answer, even those that do not belong
    // together. A query to the wrong table then shows in the logged line and not as an empty path.
    for (const char* col : {"Character_Operation_SWF", "Character_Situation_SWF", "Monster_Operation_SWF", "Monster_Situation_SWF",
                            "NPC_Operation_SWF", "NPC_Situation_SWF", "DawnSpirit_Situation_SWF"})
      for (const char* table : {"tb_Character_Info", "tb_Monster", "tb_NPC"}) m_Host.m_NarrowAnswers[std::string(table) + "/" + col] = "answer";
    m_Host.Clear();
    EXPECT_STREQ(g.GetFlashPath(7, c.entity, c.kind), c.game) << c.entity << " " << c.kind;
    // Comparing the whole list also checks that the path took exactly one query.
    if (c.query) EXPECT_EQ(m_Host.Lines(), std::vector<std::string>{std::string("17 ") + c.query + " []"});
    else EXPECT_TRUE(m_Host.Lines().empty());
    // The same group now asks its own functions: the flag decides the road at each call, not at
    // construction.
    Vision::Editor.SetInEditor(true);
    g_EditorLog.clear();
    EXPECT_STREQ(g.GetFlashPath(7, c.entity, c.kind), c.editor) << c.entity << " " << c.kind;
    if (c.query) EXPECT_EQ(g_EditorLog, std::vector<std::string>{std::string("query ") + c.query});
    else EXPECT_TRUE(g_EditorLog.empty());
    // The next case starts with the hub's answer, so the flag has to be off again by then.
    Vision::Editor.SetInEditor(false);
  }
}

// For entities 1 and 4 the third argument becomes part of the column, so 3 asks for PC3_String and
// 2 for PC2_String. Entities 2 and 3 have one column each, whatever that argument is.
TEST_F(TalkCalls, LineTextsAndSpeakerNamesByTable) {
  VGroupTalkObject g;
  m_Host.m_WideAnswers["tb_Cinema_String/PC3_String"] = u"pc";
  std::u16string out = u"old";
  g.GetTalkString(77, 1, 3, out);
  EXPECT_EQ(out, u"pc");
  g.GetTalkString(77, 4, 2, out);
  g.GetTalkString(77, 2, 2, out);
  g.GetTalkString(77, 3, 2, out);
  // Entity 9 belongs to no table: nothing is asked, which is why the list below has no line for
  // it, and the text is empty afterwards.
  g.GetTalkString(77, 9, 2, out);
  EXPECT_TRUE(out.empty());
  g.GetSpeakerName(2, 8, out);
  g.GetSpeakerName(3, 8, out);
  // For a speaker's name entity 1 goes to the same table as entity 3.
  g.GetSpeakerName(1, 8, out);
  EXPECT_EQ(m_Host.Lines(), (std::vector<std::string>{"17 tb_Cinema_String 77 PC3_String []", "17 tb_Cinema_String 77 PC2_String []",
                                                      "17 tb_Cinema_String 77 MOB_String []", "17 tb_Cinema_String 77 NPC_String []",
                                                      "17 tb_Monster_script 8 Monster_Name_D []", "17 tb_NPC_Script 8 NPC_Name_D []",
                                                      "17 tb_NPC_Script 8 NPC_Name_D []"}));
}

TEST_F(TalkCalls, EditorTextsConvertFromTheCodePageAndAreCutAt259Units) {
  VGroupTalkObject g(EditorQuery, EditorCall);
  Vision::Editor.SetInEditor(true);
  std::u16string out;
  g_EditorAnswer = "\xed\x95\x9c\xea\xb8\x80";  // two Korean syllables in UTF-8
  g.GetTalkString(1, 3, 0, out);
  EXPECT_EQ(out, u"\xD55C\xAE00");
  // 258 letters and one character outside the basic plane: the pair would end at 260.
  g_EditorAnswer = std::string(258, 'a') + "\xf0\x9f\x98\x80" + "b";
  // 258 letters plus the two units of the pair make 260, one over the limit. The pair is dropped
  // whole, since a cut at 259 would leave half a character.
  g.GetTalkString(1, 3, 0, out);
  EXPECT_EQ(out.size(), 258u);
  // With 257 letters the pair takes units 258 and 259 and just fits; only the "b" is cut.
  g_EditorAnswer = std::string(257, 'a') + "\xf0\x9f\x98\x80" + "b";
  g.GetTalkString(1, 3, 0, out);
  EXPECT_EQ(out.size(), 259u);
  EXPECT_EQ(out[257], 0xD83D);
  EXPECT_EQ(out[258], 0xDE00);
  g_EditorAnswer = std::string(1000, 'x');
  g.GetSpeakerName(2, 1, out);
  EXPECT_EQ(out, std::u16string(259, u'x'));
  // Text that does not convert: empty, with a log line.
  Vision::Error.ClearRecords();
  // The byte 0xFF cannot occur in UTF-8. The text has 10 bytes, the number the log line names.
  g_EditorAnswer = "bad \xff text";
  // An old value shows that a failed conversion empties the text and does not leave it as it was.
  out = u"old";
  g.GetTalkString(1, 3, 0, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(LogContains("CinemaTalk : a text of 10 bytes does not convert from code page 65001"));
  VLocale::SetCurrentCodePage(932);
  g_EditorAnswer = "\x82\xa0";
  g.GetSpeakerName(2, 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(LogContains("CinemaTalk : a text of 2 bytes does not convert from code page 932"));
  // Plain ASCII still converts while code page 932 is set.
  g_EditorAnswer = "plain";
  g.GetSpeakerName(2, 1, out);
  EXPECT_EQ(out, u"plain");
}

TEST_F(TalkCalls, FirstSwfLoadOpensEachMovieOncePerRunAndTimesTheLines) {
  TalkLineText a, b, c, d;
  a.id = 1, a.voice = "Talk/Line01", a.delay = 0.5f;
  b.id = 2, b.entity = "NPC";                                   // same movie as a
  c.id = 3, c.kind = "VSituationTalk", c.entity = "Mob";        // another movie
  d.id = 4;
  WriteFile("talk.xml", TalkFileText({a, b, c, d}));
  VGroupTalkObject g(EditorQuery, EditorCall);
  g.SetProjcetDialogPath("Sounds/Dialog");
  ASSERT_TRUE(g.LoadXML("talk.xml"));
  // The lines are reached by index from here on, so all four must still be there.
  QV_SKIP_IF_GONE(g.GetData().size() != 4u);  // the host cleared the group at a call out of the load
  g.GetData()[3]->SetEpisodeNumber(2);
  g.SetEpisodeNo(1);
  Vision::Editor.SetInEditor(true);
  // With the column as the answer, the movie's name tells which entity and kind asked for it. One
  // fixed answer would give all lines the same movie.
  g_AnswerColumn = true;
  g.FirstSwfLoad();
  QV_SKIP_IF_GONE(g.GetData().size() != 4u);  // the host cleared the group at a call out of the load
  std::vector<std::string> calls;
  // The log holds the table queries too; only the calls count here.
  for (const std::string& l : g_EditorLog)
    if (l.rfind("call", 0) == 0) calls.push_back(l);
  EXPECT_EQ(calls, (std::vector<std::string>{"call onLoadCinemaTalk OpenSWF 3:NPC_Operation_SWF.gfx",
                                             "call onLoadCinemaTalk OpenSWF 3:Monster_Situation_SWF.gfx"}));
  EXPECT_FLOAT_EQ(g.GetData()[0]->GetTime(), 2.0f);  // 1.5 s voice + 0.5 s delay
  EXPECT_FLOAT_EQ(g.GetData()[1]->GetTime(), 0.0f);
  g.FirstSwfLoad();  // a new run opens it again
  // The log was not cleared between the runs, so 2 means one opening in each, although two lines
  // share this movie.
  EXPECT_EQ(std::count(g_EditorLog.begin(), g_EditorLog.end(), "call onLoadCinemaTalk OpenSWF 3:NPC_Operation_SWF.gfx"), 2);
}

TEST_F(TalkCalls, EditorPlaybackUsesTheFunctionsAndTheHubOnlyForNotices) {
  // Held by pointer so that the destructor can run inside the test, with the editor flag still on,
  // and its call be checked.
  auto g = std::make_unique<VGroupTalkObject>(EditorQuery, EditorCall);
  g->SetProjcetDialogPath("Sounds/Dialog");
  WriteFile("talk.xml", TalkFileText({TalkLineText{}}));
  ASSERT_TRUE(g->LoadXML("talk.xml"));
  Vision::Editor.SetInEditor(true);
  g->Play(nullptr, 1, 0, false, false);
  EXPECT_NE(std::find(g_EditorLog.begin(), g_EditorLog.end(), "call onLoadCinemaTalk CleanSWF"), g_EditorLog.end());
  EXPECT_TRUE(m_Host.Lines("18 ").empty());
  EXPECT_TRUE(m_Host.Lines("17 ").empty());
  EXPECT_EQ(m_Host.Lines("19 ").size(), 1u);  // the chat line goes to the hub inside the editor too
  g->End();
  // End closes the movie through the editor's function, but its notice, member 21, goes to the
  // hub.
  EXPECT_EQ(g_EditorLog.back(), "call onLoadCinemaTalk CloseSWF");
  EXPECT_EQ(m_Host.Lines("21 ").back(), "21 -1 -1 1");
  g.reset();
  // The destructor's close goes through the hub, in the editor too.
  EXPECT_EQ(m_Host.Lines("18 ").back(), "18 onLoadCinemaTalk CloseSWF");
}

TEST_F(TalkCalls, VoiceEventListWalksGroupsAndSubgroups) {
  WriteFile("Sounds/pc/Voices.fev",
            "<soundproject><group name=\"A\"><event name=\"x\"/><event name=\"y\"/></group>"
            "<group name=\"B\"><group name=\"C\"><event name=\"z\"/></group></group></soundproject>");
  VStrList list;
  VTalkEventList::Fill("Sounds/Voices", list);
  // The names of nested groups are joined with slashes, as in B/C/z, and an "<<empty>>" entry
  // comes before the events.
  EXPECT_EQ(std::vector<VString>(list.begin(), list.end()), (std::vector<VString>{"<<empty>>", "A/x", "A/y", "B/C/z"}));
  // Without a project nothing at all is added; the ".fev" beside the path is the second try.
  VStrList none;
  VTalkEventList::Fill("Sounds/Nothing", none);
  EXPECT_TRUE(none.empty());
  WriteFile("Sounds/Side.fev", "<soundproject><group name=\"S\"><event name=\"e\"/></group></soundproject>");
  VStrList side;
  VTalkEventList::Fill("Sounds/Side", side);
  // The two entries are "<<empty>>" and the project's single event.
  EXPECT_EQ(side.size(), 2u);
  // The talk object's list comes from the dialogue project.
  WriteFile("Sounds/pc/DR_Project_Dialog_District.fev", "<soundproject><group name=\"D\"><event name=\"v\"/></group></soundproject>");
  VOperationTalkObject o;
  VStrList fromLine;
  // The message carries the list's name and a pointer to the list to fill, both as integers. Only
  // "FmodList" is answered with events; the other name below leaves its list empty.
  o.MessageFunction(VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "FmodList", (intptr_t)&fromLine);
  EXPECT_EQ(std::vector<VString>(fromLine.begin(), fromLine.end()), (std::vector<VString>{"<<empty>>", "D/v"}));
  VStrList other;
  o.MessageFunction(VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "Other", (intptr_t)&other);
  EXPECT_TRUE(other.empty());
}

}  // namespace
