// A host's group kind and line kind may answer null where the talk asks them for a text
// (the flash path of a line, a line's voice): the talk takes null as no text, exactly as
// it takes an empty text, and nothing escapes to the host.
#include <tinyxml.h>

#include <string>
#include <vector>

#include "CutScene/TalkTestSupport.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

namespace {

// What the host's kinds answer for the texts they are asked.
enum class Hollow { NONE, EMPTY, NUL };
Hollow g_Hollow = Hollow::NONE;
const char* HollowText() { return g_Hollow == Hollow::NUL ? nullptr : ""; }

class HollowGroup : public VGroupTalkObject {
 public:
  using VGroupTalkObject::VGroupTalkObject;
  const char* GetFlashPath(int row, int entity, int kind) override {
    return g_Hollow == Hollow::NONE ? VGroupTalkObject::GetFlashPath(row, entity, kind) : HollowText();
  }
};

// A line whose voice, face and speaker names are hollow when it is told so; the others
// answer as the talk's own lines do.
class HollowLine : public VSituationTalkObject {
 public:
  explicit HollowLine(bool hollow) : m_bHollow(hollow) {}
  using VSituationTalkObject::GetEntityType;
  using VSituationTalkObject::GetFaceIndex;
  const char* GetFmodEvent() override { return Answer(VSituationTalkObject::GetFmodEvent()); }
  const char* GetFaceIndex(int value) override { return Answer(VSituationTalkObject::GetFaceIndex(value)); }
  const char* GetEntityType(int value) override { return Answer(VSituationTalkObject::GetEntityType(value)); }

 private:
  const char* Answer(const char* own) const { return m_bHollow && g_Hollow != Hollow::NONE ? HollowText() : own; }
  const bool m_bHollow;
};

const char* EditorQuery(const char*, int, const char*) { return "movie"; }
void EditorCall(VScaleformCall_cl*) {}

class TalkNullText : public TalkEngine {
 protected:
  void SetUp() override {
    TalkEngine::SetUp();
    AnswerLineTables(m_Host);
    g_Hollow = Hollow::NONE;
  }
  void TearDown() override {
    g_Hollow = Hollow::NONE;
    Vision::Editor.SetInEditor(false);
    TalkEngine::TearDown();
  }

  // Everything the host hears while a group of the host's kinds plays two lines (the
  // first hollow, the second with its voice), in the editor or in the game: the movie
  // loads, the lines' starts, the voice's length reaching the lines, the end.
  std::vector<std::string> Play(Hollow hollow, bool editor) {
    g_Hollow = hollow;
    Vision::Editor.SetInEditor(editor);
    m_Host.Clear();
    TalkLineText a, b;
    a.id = 1, a.step = 1, a.voice = "Talk/Line01";
    b.id = 2, b.step = 2, b.kind = "VSituationTalk", b.voice = "Talk/Line02", b.delay = 0.5f, b.position = 1;
    TiXmlDocument doc;
    doc.Parse(TalkFileText({a, b}).c_str());
    EXPECT_NE(doc.RootElement(), nullptr);
    if (!doc.RootElement()) return {};
    // The group and each line are held until their owner has them (the host's exception may
    // end the play anywhere).
    auto g = std::make_unique<HollowGroup>(EditorQuery, EditorCall);
    g->SetProjcetDialogPath("Sounds/Dialog");
    bool hollowLine = true;
    for (TiXmlElement* e = doc.RootElement()->FirstChildElement("VCinemaTalk"); e; e = e->NextSiblingElement("VCinemaTalk")) {
      auto line = std::make_unique<HollowLine>(hollowLine);
      EXPECT_TRUE(line->LoadXML(1, hollowLine ? VCinemaTalkObject::TALK_OPERATION : VCinemaTalkObject::TALK_SITUATION, e));
      // The voice comes from the file whatever the line's kind answers while it loads.
      EXPECT_STREQ(line->VCinemaTalkObject::GetFmodEvent(), hollowLine ? "Talk/Line01" : "Talk/Line02");
      g->Add(line.release());
      hollowLine = false;
    }
    EXPECT_EQ(g->GetData().size(), 2u);
    VTestHandle<VisBaseEntity_cl> speaker = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 3));
    g->Play(speaker, 1, 0, true, false);
    for (int frame = 0; frame < 80 && g->IsPlay(); ++frame) Frame(0.1f);
    EXPECT_FALSE(g->IsPlay());
    g.reset();
    Frame(0.1f);
    EXPECT_EQ(PlayingVoices(), 0);
    if (speaker) speaker->Remove();  // a level change of the host's may have taken it
    Frame(0.1f);
    return m_Host.Lines();
  }

  TalkHost m_Host;
};

TEST_F(TalkNullText, AHostKindsNullTextIsTakenAsNoTextAsAnEmptyOneIs) {
  WriteFile("scene.xml", "<?xml version=\"1.0\"?>\n<scene/>");
  for (const bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "in the editor" : "in the game");
    ASSERT_TRUE(Vision::LoadScene("scene.xml"));
    const std::vector<std::string> plain = Play(Hollow::NONE, editor);
    const std::vector<std::string> empty = Play(Hollow::EMPTY, editor);
    const std::vector<std::string> null = Play(Hollow::NUL, editor);
    // The play reached its end in each case, and the texts the kinds emptied made a difference.
    for (const auto* heard : {&plain, &empty, &null}) {
      ASSERT_FALSE(heard->empty());
      EXPECT_EQ(heard->back().rfind("21 ", 0), 0u) << heard->back();
    }
    EXPECT_NE(plain, empty);
    EXPECT_EQ(null, empty);
    Vision::UnloadScene();
  }
}

}  // namespace
