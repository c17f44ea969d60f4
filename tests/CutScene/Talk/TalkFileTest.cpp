// Talk files and talk objects: reading any root, writing the fixed root and element
// names, the vocabulary tables, empty and malformed input.
#include <tinyxml.h>

#include <string>

#include "Base/VLocale.h"
#include "Base/XMLHelper.h"
#include "CutScene/TalkTestSupport.h"
#include "Support/ActAtCallOut.h"
#include "Support/LeakCheck.h"
#include "Support/SweepHostException.h"

namespace {

using TalkFile = TalkEngine;

// The root's name plays no part in reading. The values set here differ from one another where they
// can, so that two swapped elements would be noticed.
TEST_F(TalkFile, ReadsAnyRootAndEveryValueOfALine) {
  TalkLineText l;
  l.kind = "VSituationTalk", l.group = 7, l.id = 42, l.step = 3, l.entity = "Mob", l.table = 5, l.text = 900, l.voice = "Talk/Line01";
  l.delay = 0.25f, l.quest = 11, l.position = 1;
  WriteFile("any.xml", TalkFileText({l}, "SomethingElse"));
  VGroupTalkObject g;
  ASSERT_TRUE(g.LoadXML("any.xml"));
  ASSERT_EQ(g.GetData().size(), 1u);
  // The kind text decides which class is built, and the position is read through the situation
  // class, so the cast has to succeed first.
  auto* s = dynamic_cast<VSituationTalkObject*>(g.GetData()[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetGroupID(), 7);
  EXPECT_EQ(s->GetType(), 2);
  EXPECT_EQ(s->GetID(), 42);
  // Episode, condition and the two faces are not set above; they come from what TalkFileText
  // writes for a line by default.
  EXPECT_EQ(s->GetEpisodeNumber(), 1);
  EXPECT_EQ(s->GetQuestID(), 11);
  EXPECT_EQ(s->GetQuestConditionID(), 2);
  // "Mob" in the file becomes speaker 2.
  EXPECT_EQ(s->GetEntityType(), 2);
  EXPECT_EQ(s->GetTableID(), 5);
  EXPECT_EQ(s->GetSituationStringID(), 900);
  EXPECT_STREQ(s->GetFmodEvent(), "Talk/Line01");
  EXPECT_FLOAT_EQ(s->GetDelayTime(), 0.25f);
  EXPECT_EQ(s->GetStep(), 3);
  EXPECT_EQ(s->GetObjectFaceType(), 2);    // "Smile"
  EXPECT_EQ(s->GetObjectFaceTypeJP(), 4);  // "Rage"
  EXPECT_EQ(s->GetPosition(), 1);
}

// Saves one filled situation line and one untouched operation line, then reads the file back as a
// plain document, so the written form is checked without relying on the talk loader.
TEST_F(TalkFile, WritesTheFixedRootAndElementsInOrder) {
  VGroupTalkObject g;
  auto* s = new VSituationTalkObject();
  // The type is set by hand because a situation line is constructed as type 1, the operation type.
  s->SetType(2), s->SetGroupID(3), s->SetID(9), s->SetEntityType(4), s->SetPosition(1), s->SetFmodEvent("Talk/Line02");
  // Face 40 is the last one in the table and 99 lies outside it, so the file gets "ETC_10" for the
  // first and "Normal" for the second.
  s->SetDelayTime(1.5f), s->SetObjectFaceType(40), s->SetObjectFaceTypeJP(99);
  // The group is handed the raw pointer; the test does not delete the line itself.
  g.Add(s);
  g.Add(new VOperationTalkObject());
  ASSERT_TRUE(g.SaveXML("out.xml"));
  EXPECT_TRUE(XmllintAccepts(File("out.xml")));
  TiXmlDocument doc;
  ASSERT_TRUE(XMLHelper::LoadDocument(doc, "out.xml"));
  const TiXmlDeclaration* decl = doc.FirstChild()->ToDeclaration();
  ASSERT_NE(decl, nullptr);
  EXPECT_STREQ(decl->Version(), "1.0");
  EXPECT_STREQ(decl->Encoding(), "utf-8");
  TiXmlElement* root = doc.RootElement();
  EXPECT_STREQ(root->Value(), "Cinematalk_Test");
  TiXmlElement* e = root->FirstChildElement("VCinemaTalk");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->Attribute("CinemaTalk_GroupID"), "3");
  std::vector<std::string> names, texts;
  // Collects every child in document order, so an extra, absent or misplaced element breaks the
  // comparison. GetText gives null for an element without text, which must not reach std::string.
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    names.push_back(c->Value());
    texts.push_back(c->GetText() ? c->GetText() : "");
  }
  const std::vector<std::string> expectNames = {"CinemaTalk_Type", "CinemaTalk_ID", "Maze_EpisodeNumber", "Quest_ID", "Condition_ID",
                                                "Entity_Type", "ObjectTable_ID", "SituationStringStep01_ID", "ObjectFmodEventName01",
                                                "NextDelayTime", "GroupStep", "ObjectFaceType", "ObjectFaceType_JP", "SituationPosition"};
  // Numbers that were not set are written as -1, except the condition, which is 0. Speaker 4
  // becomes "DawnSpirit", and the delay 1.5 gets six decimals.
  const std::vector<std::string> expectTexts = {"VSituationTalk", "9", "-1", "-1", "0", "DawnSpirit", "-1", "-1", "Talk/Line02",
                                                "1.500000", "-1", "ETC_10", "Normal", "1"};
  EXPECT_EQ(names, expectNames);
  EXPECT_EQ(texts, expectTexts);
  // The operation line: no position, the voice "<<empty>>" as it stands, group -1.
  TiXmlElement* op = e->NextSiblingElement("VCinemaTalk");
  ASSERT_NE(op, nullptr);
  EXPECT_STREQ(op->Attribute("CinemaTalk_GroupID"), "-1");
  EXPECT_STREQ(op->FirstChildElement("CinemaTalk_Type")->GetText(), "VOperationTalk");
  EXPECT_STREQ(op->FirstChildElement("ObjectFmodEventName01")->GetText(), "<<empty>>");
  // The position belongs to situation lines. ClassFmodEventName is understood when loading but is
  // not written; the voice goes out as ObjectFmodEventName01.
  EXPECT_EQ(op->FirstChildElement("SituationPosition"), nullptr);
  EXPECT_EQ(op->FirstChildElement("ClassFmodEventName"), nullptr);
}

// The position survives only if the kind is written as VSituationTalk, since the loader picks the
// class from that text and an operation line has no position in the file.
TEST_F(TalkFile, SavedSituationLineLoadsBackWithPositionTypeAndGroup) {
  VGroupTalkObject g;
  auto* s = new VSituationTalkObject();
  s->SetType(2), s->SetGroupID(5), s->SetPosition(1), s->SetStep(4);
  g.Add(s);
  ASSERT_TRUE(g.SaveXML("round.xml"));
  VGroupTalkObject back;
  ASSERT_TRUE(back.LoadXML("round.xml"));
  ASSERT_EQ(back.GetData().size(), 1u);
  auto* r = dynamic_cast<VSituationTalkObject*>(back.GetData()[0]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetPosition(), 1);
  EXPECT_EQ(r->GetType(), 2);
  EXPECT_EQ(r->GetGroupID(), 5);
  EXPECT_EQ(r->GetStep(), 4);
}

// Of four VCinemaTalk elements one has a known kind; an unsupported kind, an empty kind, no kind
// at all and a foreign element are passed over. That is no failure: LoadXML still returns true.
TEST_F(TalkFile, UnknownKindMakesNoLineAndMissingGroupIsZero) {
  WriteFile("kinds.xml",
            "<r><VCinemaTalk><CinemaTalk_Type>VInfoDisplayTalk</CinemaTalk_Type></VCinemaTalk>"
            "<VCinemaTalk><CinemaTalk_Type/></VCinemaTalk><VCinemaTalk/><Other/>"
            "<VCinemaTalk><CinemaTalk_Type>VOperationTalk</CinemaTalk_Type></VCinemaTalk></r>");
  VGroupTalkObject g;
  ASSERT_TRUE(g.LoadXML("kinds.xml"));
  ASSERT_EQ(g.GetData().size(), 1u);
  EXPECT_EQ(g.GetData()[0]->GetGroupID(), 0);
  EXPECT_EQ(g.GetData()[0]->GetType(), 1);
  // Missing elements: construction values, faces and speaker 1.
  EXPECT_EQ(g.GetData()[0]->GetID(), -1);
  EXPECT_EQ(g.GetData()[0]->GetEntityType(), 1);
  EXPECT_EQ(g.GetData()[0]->GetObjectFaceType(), 1);
  EXPECT_STREQ(g.GetData()[0]->GetFmodEvent(), "");
}

// An element that is present but empty overwrites the constructed value: numbers become 0, also
// when the text is only blanks. Names look up nothing and fall back to entry 1 of their table.
TEST_F(TalkFile, EmptyElementsReadAsEmptyOrZero) {
  WriteFile("empty.xml",
            "<r><VCinemaTalk CinemaTalk_GroupID=\"\"><CinemaTalk_Type>VOperationTalk</CinemaTalk_Type><CinemaTalk_ID/>"
            "<Quest_ID></Quest_ID><NextDelayTime/><Entity_Type/><ObjectFaceType/><ClassFmodEventName/>"
            "<ObjectFmodEventName01/><GroupStep>  </GroupStep></VCinemaTalk></r>");
  VGroupTalkObject g;
  ASSERT_TRUE(g.LoadXML("empty.xml"));
  ASSERT_EQ(g.GetData().size(), 1u);
  VCinemaTalkObject* l = g.GetData()[0];
  EXPECT_EQ(l->GetGroupID(), 0);
  EXPECT_EQ(l->GetID(), 0);
  EXPECT_EQ(l->GetQuestID(), 0);
  EXPECT_EQ(l->GetDelayTime(), 0.0f);
  EXPECT_EQ(l->GetEntityType(), 1);
  EXPECT_EQ(l->GetObjectFaceType(), 1);
  EXPECT_STREQ(l->GetFmodEvent(), "");
  EXPECT_EQ(l->GetStep(), 0);
}

// A line reads itself through its virtuals (calls out): the host's exception at any of them
// goes on to the loader's caller, the line being read goes with it (nobody else knew of it) and
// the lines read before stay the group's, whole.
TEST_F(TalkFile, AHostsExceptionAsALineReadsItselfGoesOnAndLeavesNothingBehind) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  TalkLineText a, b;
  a.id = 1, a.step = 1, a.voice = "Talk/Line01";
  b.id = 2, b.step = 2, b.kind = "VSituationTalk", b.position = 1;
  WriteFile("two.xml", TalkFileText({a, b}));
  int thrown = 0;
  // Moves the throwing point on by one each round: n = 1 throws in the first line and leaves 0
  // lines, n = 2 throws in the second and leaves 1, n = 3 is not reached, so both lines load and
  // the loop ends. The 100 merely bounds the loop.
  for (int n = 1; n < 100; ++n) {
    SCOPED_TRACE("thrown at call out " + std::to_string(n));
    bool acted = false;
    {
      VGroupTalkObject g;
      bool caught = false;
      {
        // Lives in the inner block only, so the host is gone before the checks below touch the
        // group.
        ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
        try {
          g.LoadXML("two.xml");
        } catch (const VSweepHostException&) {
          caught = true;
        }
        // Must be read while host still exists; it tells whether the nth call out was reached at
        // all.
        acted = host.Acted();
      }
      EXPECT_EQ(caught, acted);
      thrown += caught;
      // After a throw the group holds the lines finished before it: none for n = 1, one for n = 2.
      EXPECT_EQ(g.GetData().size(), caught ? size_t(n > 1) : 2u);
      for (VCinemaTalkObject* line : g.GetData()) EXPECT_EQ(line->GetTalkGroup(), &g);
    }
    // Stands after the block that owns the group, so the group's own lines are already released
    // and whatever is left over is a leak.
    EXPECT_FALSE(LeaksFound());
    if (!acted) break;
  }
  EXPECT_EQ(thrown, 2);  // one call out per line
#endif
}

// ClassFmodEventName wins wherever it stands among the elements, unless it is empty or the
// "<<empty>>" text; then ObjectFmodEventName01 is taken. If the class element occurs twice, the
// first one counts.
TEST_F(TalkFile, VoiceFallsBackToTheWrittenElement) {
  struct Case {
    const char* elements;
    const char* voice;
  } cases[] = {
      {"<ObjectFmodEventName01>Talk/B</ObjectFmodEventName01>", "Talk/B"},
      {"<ClassFmodEventName>&lt;&lt;empty&gt;&gt;</ClassFmodEventName><ObjectFmodEventName01>Talk/B</ObjectFmodEventName01>", "Talk/B"},
      {"<ClassFmodEventName></ClassFmodEventName><ObjectFmodEventName01>Talk/B</ObjectFmodEventName01>", "Talk/B"},
      {"<ObjectFmodEventName01>Talk/B</ObjectFmodEventName01><ClassFmodEventName>Talk/A</ClassFmodEventName>", "Talk/A"},
      {"<ClassFmodEventName>Talk/A</ClassFmodEventName><ClassFmodEventName>Talk/C</ClassFmodEventName>", "Talk/A"},
  };
  for (const Case& c : cases) {
    WriteFile("voice.xml", std::string("<r><VCinemaTalk><CinemaTalk_Type>VOperationTalk</CinemaTalk_Type>") + c.elements + "</VCinemaTalk></r>");
    VGroupTalkObject g;
    ASSERT_TRUE(g.LoadXML("voice.xml"));
    ASSERT_EQ(g.GetData().size(), 1u);
    EXPECT_STREQ(g.GetData()[0]->GetFmodEvent(), c.voice) << c.elements;
  }
}

// Both tables are matched exactly, including case, and are read in both directions through
// overloads: a name gives its number, a number its name. Anything unknown, empty, null or out of
// range ends at entry 1.
TEST_F(TalkFile, FaceAndSpeakerNamesFollowTheirTables) {
  VOperationTalkObject o;
  struct Face {
    const char* name;
    int value;
  } faces[] = {{"Normal", 1}, {"Surprise", 3}, {"Surpise", 1}, {"Pain", 8}, {"Shy_02", 30}, {"ETC_01", 31}, {"ETC_10", 40},
               {"smile", 1}, {"", 1}, {nullptr, 1}};
  for (const Face& f : faces) EXPECT_EQ(o.GetFaceIndex(f.name), f.value) << (f.name ? f.name : "null");
  EXPECT_STREQ(o.GetFaceIndex(1), "Normal");
  EXPECT_STREQ(o.GetFaceIndex(27), "Silence_01");
  EXPECT_STREQ(o.GetFaceIndex(41), "Normal");
  // The literal 0 is an exact match for the int overload, so this asks for the name of face 0 and
  // not for the face of a null name.
  EXPECT_STREQ(o.GetFaceIndex(0), "Normal");
  struct Speaker {
    const char* name;
    int value;
  } speakers[] = {{"Character", 1}, {"Mob", 2}, {"NPC", 3}, {"DawnSpirit", 4}, {"Monster", 1}, {"Npc", 1}, {"", 1}};
  for (const Speaker& s : speakers) EXPECT_EQ(o.GetEntityType(s.name), s.value) << s.name;
  EXPECT_STREQ(o.GetEntityType(3), "NPC");
  EXPECT_STREQ(o.GetEntityType(5), "Character");
}

// The line's time is the set time plus the delay, 2.5 + 0.5 = 3.0, and OnUpdate adds up the steps
// it is given until that is reached.
TEST_F(TalkFile, LinesKeepTheirTime) {
  VOperationTalkObject o;
  o.SetDelayTime(0.5f);
  o.SetTime(2.5f);
  EXPECT_FLOAT_EQ(o.GetTime(), 3.0f);
  EXPECT_EQ(o.GetElapsed(), 0.0f);
  // 2.9 is still short of 3.0; the next step brings the sum to 3.1 and the line is over.
  EXPECT_FALSE(o.OnUpdate(2.9f));
  EXPECT_TRUE(o.OnUpdate(0.2f));
  // Not finite: refused.
  o.SetTime(std::numeric_limits<float>::quiet_NaN());
  o.SetDelayTime(std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(o.GetTime(), 3.0f);
  EXPECT_FLOAT_EQ(o.GetDelayTime(), 0.5f);
  VSituationTalkObject zero;
  EXPECT_EQ(zero.GetType(), 1);  // a situation line is type 1 until loaded or set
  // An untouched line is over at its first update, even one of zero length, so reaching the time
  // exactly is enough.
  EXPECT_TRUE(zero.OnUpdate(0.0f));
}

// The getter chooses between the two stored faces by the current code page, at the time of the
// call; setting one face does not disturb the other.
TEST_F(TalkFile, Codepage932ShowsTheJapaneseFace) {
  VOperationTalkObject o;
  o.SetObjectFaceType(2);
  o.SetObjectFaceTypeJP(5);
  EXPECT_EQ(o.GetObjectFaceType(), 2);
  VLocale::SetCurrentCodePage(932);
  EXPECT_EQ(o.GetObjectFaceType(), 5);
  // The code page is global, so it is put back for the tests that follow. The checks above are
  // EXPECTs, which carry on after a failure, so this line is still reached.
  VLocale::SetCurrentCodePage(VLocale::CP_UTF8);
}

// LoadXML appends: two loads of two lines make four. A root without lines counts as success and
// neither adds nor clears anything.
TEST_F(TalkFile, LoadingAddsToTheLinesHeld) {
  WriteFile("two.xml", TalkFileText({TalkLineText{}, TalkLineText{}}));
  VGroupTalkObject g;
  ASSERT_TRUE(g.LoadXML("two.xml"));
  ASSERT_TRUE(g.LoadXML("two.xml"));
  EXPECT_EQ(g.GetData().size(), 4u);
  WriteFile("none.xml", "<Cinematalk_Test/>");
  EXPECT_TRUE(g.LoadXML("none.xml"));
  EXPECT_EQ(g.GetData().size(), 4u);
}

TEST_F(TalkFile, BrokenFilesAreRefusedWithALogLineAndKeepTheLines) {
  const std::string good = TalkFileText({TalkLineText{}, TalkLineText{}});
  std::string deep;
  // 5000 elements opened inside one another and not closed, a depth that would weigh on a parser
  // that recurses per level.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  // Cut off halfway, cut off in the first bytes, empty, wrongly closed, starting with a UTF-16
  // byte order mark, nested too deeply, and with a zero byte inside. The last needs its length of
  // 8 spelled out, because the string would otherwise end at the zero.
  const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 10), "", "<r><VCinemaTalk></r>", "\xff\xfe<r/>",
                               deep, std::string("<r>\0</r>", 8)};
  for (const std::string& text : cases) {
    VGroupTalkObject g;
    // One line is held beforehand, so a count of 1 afterwards shows both that it was kept and that
    // nothing from the bad file was added.
    g.Add(new VOperationTalkObject());
    WriteFile("bad.xml", text);
    // Without this, the log line of an earlier round would satisfy the check, since the file name
    // is the same each time.
    Vision::Error.ClearRecords();
    EXPECT_FALSE(g.LoadXML("bad.xml"));
    EXPECT_EQ(g.GetData().size(), 1u);
    EXPECT_TRUE(LogContains("CinemaTalk load failed : [bad.xml] the document does not load"));
  }
  VGroupTalkObject g;
  // A file that does not exist is reported in the same words as a malformed one. The records are
  // not cleared here, but the name in the brackets tells the two apart.
  EXPECT_FALSE(g.LoadXML("missing.xml"));
  EXPECT_TRUE(LogContains("CinemaTalk load failed : [missing.xml] the document does not load"));
}

TEST_F(TalkFile, WrittenTextsStayWellFormed) {
  VGroupTalkObject g;
  auto* o = new VOperationTalkObject();
  // Mixes two kinds of trouble: the bytes 0x01 and 0xFF, which well-formed UTF-8 XML 1.0 cannot
  // carry, and markup characters, which it can carry when escaped.
  o->SetFmodEvent("Talk/\x01<&>\xff\"'");
  g.Add(o);
  ASSERT_TRUE(g.SaveXML("safe.xml"));
  EXPECT_TRUE(XmllintAccepts(File("safe.xml")));
  VGroupTalkObject back;
  ASSERT_TRUE(back.LoadXML("safe.xml"));
  ASSERT_EQ(back.GetData().size(), 1u);
  // The two impossible bytes come back as question marks, one for one, while the markup characters
  // and quotes return unchanged.
  EXPECT_STREQ(back.GetData()[0]->GetFmodEvent(), "Talk/?<&>?\"'");
}

}  // namespace
