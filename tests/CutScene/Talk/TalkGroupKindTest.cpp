// A host's group kind (and line kind) whose overrides ask for a level change: every
// entity disposed and the scene unloaded. The host calls the group between frames,
// outside any call out, through each of its public operations that reaches one of its
// own virtuals; the override runs as a call out all the same, so the changes it asks for
// wait for the next safe point (docs/engine-core.md, "Calls out and level changes")
// instead of being made while the group's operation is in the middle of its work.
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <string>

#include "Base/VDispatch.h"
#include "CutScene/TalkTestSupport.h"
#include "Support/TestSupport.h"
#include "Vision/VWeakRef.h"
#include "Vision/Vision.h"

namespace {

// The override armed to ask (by name), and what it saw right after it asked.
struct LevelChangeAsk {
  std::string armed;
  bool asked = false;
  int pendingAfter = -1;      // level changes waiting right after the ask
  bool witnessAfter = false;  // the witness entity still lived right after the ask
  VWeakRef<VisBaseEntity_cl> witness;
  void At(const char* name) {
    if (asked || armed != name) return;
    asked = true;
    Vision::Game.DisposeAllEntities();
    Vision::UnloadScene();
    pendingAfter = Vision::FrameDriver.GetPendingLevelChangeCount();
    witnessAfter = witness.Get() != nullptr;
  }
};
LevelChangeAsk g_Ask;

class AskingGroup : public VGroupTalkObject {
 public:
  using VGroupTalkObject::VGroupTalkObject;
  void Update() override { g_Ask.At("Update"); VGroupTalkObject::Update(); }
  void UpdateTalk(VCinemaTalkObject* l) override { g_Ask.At("UpdateTalk"); VGroupTalkObject::UpdateTalk(l); }
  float GetFmodEventPlayTime(const char* n, int c) override { g_Ask.At("GetFmodEventPlayTime"); return VGroupTalkObject::GetFmodEventPlayTime(n, c); }
  bool StartTalk(VCinemaTalkObject* l) override { g_Ask.At("StartTalk"); return VGroupTalkObject::StartTalk(l); }
  bool StartOperationTalk(VCinemaTalkObject* l) override { g_Ask.At("StartOperationTalk"); return VGroupTalkObject::StartOperationTalk(l); }
  void SetOperation(bool b, const char* p, float t, int f, int id, bool last) override {
    g_Ask.At("SetOperation");
    VGroupTalkObject::SetOperation(b, p, t, f, id, last);
  }
  bool StartSituationTalk(VCinemaTalkObject* l) override { g_Ask.At("StartSituationTalk"); return VGroupTalkObject::StartSituationTalk(l); }
  void SetSituation(bool r, int k, const char* p, const char16_t* t, int f, const char16_t* n, int id) override {
    g_Ask.At("SetSituation");
    VGroupTalkObject::SetSituation(r, k, p, t, f, n, id);
  }
  void SituationBegin(int id, bool r) override { g_Ask.At("SituationBegin"); VGroupTalkObject::SituationBegin(id, r); }
  const char* GetFlashPath(int row, int e, int k) override { g_Ask.At("GetFlashPath"); return VGroupTalkObject::GetFlashPath(row, e, k); }
  void TalkOnChatting(int t, VCinemaTalkObject* l, bool b, float time) override {
    g_Ask.At("TalkOnChatting");
    VGroupTalkObject::TalkOnChatting(t, l, b, time);
  }
  void TalkSoundClear() override { g_Ask.At("TalkSoundClear"); VGroupTalkObject::TalkSoundClear(); }
  void AddTalkSound(const char* n, int c) override { g_Ask.At("AddTalkSound"); VGroupTalkObject::AddTalkSound(n, c); }
  VTalkSound* SearchTalkSound(const char* n) override { g_Ask.At("SearchTalkSound"); return VGroupTalkObject::SearchTalkSound(n); }
  void GetTalkString(int t, int e, int c, std::u16string& out) override { g_Ask.At("GetTalkString"); VGroupTalkObject::GetTalkString(t, e, c, out); }
  bool GetTableIDNFaceType(VCinemaTalkObject* l, int& row, int& face) override {
    g_Ask.At("GetTableIDNFaceType");
    return VGroupTalkObject::GetTableIDNFaceType(l, row, face);
  }
  void FadeawayTalk(VCinemaTalkObject* l, bool r) override { g_Ask.At("FadeawayTalk"); VGroupTalkObject::FadeawayTalk(l, r); }
  void SetSituationText(const char16_t* t, int f) override { g_Ask.At("SetSituationText"); VGroupTalkObject::SetSituationText(t, f); }
  void End() override { g_Ask.At("End"); VGroupTalkObject::End(); }
  void Skip() override { g_Ask.At("Skip"); VGroupTalkObject::Skip(); }
  void FirstSwfLoad() override { g_Ask.At("FirstSwfLoad"); VGroupTalkObject::FirstSwfLoad(); }
};

// A host's line kind whose face and speaker names ask too (a line reads them while it
// loads itself).
class AskingLine : public VSituationTalkObject {
 public:
  using VSituationTalkObject::GetEntityType;
  using VSituationTalkObject::GetFaceIndex;
  int GetFaceIndex(const char* name) override { g_Ask.At("GetFaceIndex"); return VSituationTalkObject::GetFaceIndex(name); }
  int GetEntityType(const char* name) override { g_Ask.At("GetEntityType"); return VSituationTalkObject::GetEntityType(name); }
};

const char* EditorQuery(const char*, int, const char*) { return "movie"; }
void EditorCall(VScaleformCall_cl*) {}

class TalkGroupKind : public TalkEngine {
 protected:
  void SetUp() override {
    TalkEngine::SetUp();
    AnswerLineTables(m_Host);
    g_Ask = LevelChangeAsk();
  }
  void TearDown() override {
    g_Ask = LevelChangeAsk();
    TalkEngine::TearDown();
  }
  TalkHost m_Host;
};

// An operation line without a voice that is over at its first update, then a situation
// line on the right with a voice.
std::vector<TalkLineText> Lines() {
  TalkLineText a, b;
  a.id = 1, a.step = 1;
  b.id = 2, b.step = 2, b.kind = "VSituationTalk", b.voice = "Talk/Line02", b.delay = 1.0f, b.position = 1;
  return {a, b};
}

TEST_F(TalkGroupKind, LevelChangesAskedForInItsOverridesWaitWhicheverOperationTheHostCalls) {
  // Where the group stands when the host calls it.
  enum Before { IDLE, FIRST_LINE, SECOND_LINE };
  struct Entry {
    const char* entry;  // the public operation the host calls
    const char* asks;   // the override that asks for the level change
    bool editor;
    Before before;
    std::function<void(AskingGroup&, VisBaseEntity_cl*)> call;
  };
  const auto play = [](AskingGroup& g, VisBaseEntity_cl* speaker) { g.Play(speaker, 1, 0, true, false); };
  const auto update = [](AskingGroup& g, VisBaseEntity_cl*) { g.Update(); };
  const auto frameNotice = [](AskingGroup& g, VisBaseEntity_cl*) {
    IVisCallbackDataObject_cl data(&Vision::Callbacks.OnPerFrameSceneUpdate);
    g.OnHandleCallback(&data);
  };
  const auto startTalk = [](AskingGroup& g, VisBaseEntity_cl*) { g.StartTalk(g.GetData()[0]); };
  const auto startOperation = [](AskingGroup& g, VisBaseEntity_cl*) { g.StartOperationTalk(g.GetData()[0]); };
  const auto startSituation = [](AskingGroup& g, VisBaseEntity_cl*) { g.StartSituationTalk(g.GetData()[1]); };
  const auto firstSwfLoad = [](AskingGroup& g, VisBaseEntity_cl*) { g.FirstSwfLoad(); };
  const Entry entries[] = {
      {"Play", "StartTalk", false, IDLE, play},
      {"Play", "StartOperationTalk", false, IDLE, play},
      {"Play", "GetFlashPath", false, IDLE, play},
      {"Play", "SetOperation", false, IDLE, play},
      {"Play", "Skip", false, FIRST_LINE, play},
      {"Play in the editor", "FirstSwfLoad", true, IDLE, play},
      {"Play in the editor", "GetFmodEventPlayTime", true, IDLE, play},
      {"Skip", "FadeawayTalk", false, FIRST_LINE, [](AskingGroup& g, VisBaseEntity_cl*) { g.Skip(); }},
      {"Skip", "TalkSoundClear", false, SECOND_LINE, [](AskingGroup& g, VisBaseEntity_cl*) { g.Skip(); }},
      {"End", "TalkSoundClear", false, FIRST_LINE, [](AskingGroup& g, VisBaseEntity_cl*) { g.End(); }},
      {"Clear", "End", false, FIRST_LINE, [](AskingGroup& g, VisBaseEntity_cl*) { g.Clear(); }},
      {"Update", "FadeawayTalk", false, FIRST_LINE, update},
      {"Update", "StartTalk", false, FIRST_LINE, update},
      {"Update", "GetTalkString", false, FIRST_LINE, update},
      {"Update", "UpdateTalk", false, SECOND_LINE, update},
      {"OnHandleCallback (a frame)", "Update", false, FIRST_LINE, frameNotice},
      {"StartTalk", "StartOperationTalk", false, IDLE, startTalk},
      {"StartOperationTalk", "GetTableIDNFaceType", false, IDLE, startOperation},
      {"StartOperationTalk", "TalkOnChatting", false, IDLE, startOperation},
      {"StartSituationTalk", "SetSituation", false, IDLE, startSituation},
      {"StartSituationTalk", "AddTalkSound", false, IDLE, startSituation},
      {"StartSituationTalk", "SetSituationText", false, IDLE, startSituation},
      {"SetSituation", "SituationBegin", false, IDLE,
       [](AskingGroup& g, VisBaseEntity_cl*) { g.SetSituation(true, 1, "movie", u"text", 1, u"name", 2); }},
      {"AddTalkSound", "SearchTalkSound", false, IDLE, [](AskingGroup& g, VisBaseEntity_cl*) { g.AddTalkSound("Talk/Line01", 0); }},
      {"FirstSwfLoad", "GetFmodEventPlayTime", false, IDLE, firstSwfLoad},
      {"FirstSwfLoad", "GetTableIDNFaceType", false, IDLE, firstSwfLoad},
      {"FirstSwfLoad", "GetFlashPath", false, IDLE, firstSwfLoad},
  };
  WriteFile("scene.xml", "<?xml version=\"1.0\"?>\n<scene/>");
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (const Entry& e : entries) {
    const std::string where = std::string(e.entry) + ", " + e.asks + " asks";
    Vision::Editor.SetInEditor(e.editor);
    ASSERT_TRUE(Vision::LoadScene("scene.xml")) << where;
    const VTestHandle<VisBaseEntity_cl> witness = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 3));
    ASSERT_NE(witness.Get(), nullptr) << where;
    auto* g = new AskingGroup(EditorQuery, EditorCall);
    std::unique_ptr<AskingGroup> own(g);  // until the deletion below: a test that ends before it deletes it
    const VGroupTalkObject* const raw = g;
    g->SetProjcetDialogPath("Sounds/Dialog");
    ASSERT_TRUE(g->LoadXML("talk.xml")) << where;
    ASSERT_EQ(g->GetData().size(), 2u) << where;
    if (e.before != IDLE) {
      g->Play(witness, 1, 0, true, false);
      const int line = e.before == FIRST_LINE ? 0 : 1;
      for (int frame = 0; frame < 10 && !(g->GetCurrentIndex() == line && g->IsVoiceReady()); ++frame) Frame(0.1f);
      QV_SKIP_IF_TAKEN(witness);
      QV_SKIP_IF_GONE(!g->IsPlay());  // the host's stopping the voices ends the talk
      ASSERT_TRUE(g->IsPlay()) << where;
      ASSERT_EQ(g->GetCurrentIndex(), line) << where;
      ASSERT_TRUE(g->IsVoiceReady()) << where;
    }
    ASSERT_FALSE(VDispatch::IsDispatching()) << where;
    ASSERT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
    g_Ask = LevelChangeAsk();
    g_Ask.armed = e.asks;
    g_Ask.witness = witness.Get();
    e.call(*g, witness);
    // The two changes waited while the override ran and still wait after the host's call.
    EXPECT_TRUE(g_Ask.asked) << where;
    EXPECT_EQ(g_Ask.pendingAfter, 2) << where;
    EXPECT_TRUE(g_Ask.witnessAfter) << where;
    EXPECT_EQ(g_Ask.witness.Get(), witness.Get()) << where;
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 2) << where;
    // They are made at the safe point.
    g_Ask.armed.clear();
    EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
    EXPECT_EQ(g_Ask.witness.Get(), nullptr) << where;
    // The group goes on as ever: it plays, or ends, and leaves nothing behind.
    for (int frame = 0; frame < 60 && g->IsPlay(); ++frame) Frame(0.1f);
    delete own.release();
    for (int frame = 0; frame < 3; ++frame) Frame(0.1f);
    EXPECT_EQ(PlayingVoices(), 0) << where;
    EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
    EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) << where;
    EXPECT_FALSE(VFmodManager::GlobalManager().OnEventCallback.IsRegistered(raw)) << where;
    Vision::Editor.SetInEditor(false);
    Vision::UnloadScene();
  }

  // A host's line kind reads its own face and speaker names while the host has it load
  // itself from a talk file's element.
  for (const char* asks : {"GetFaceIndex", "GetEntityType"}) {
    const std::string where = std::string("the line's LoadXML, ") + asks + " asks";
    ASSERT_TRUE(Vision::LoadScene("scene.xml")) << where;
    VisBaseEntity_cl* const witness = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1, 2, 3));
    TiXmlDocument doc;
    doc.Parse(TalkFileText(Lines()).c_str());
    ASSERT_NE(doc.RootElement(), nullptr) << where;
    TiXmlElement* element = doc.RootElement()->FirstChildElement("VCinemaTalk");
    ASSERT_NE(element, nullptr) << where;
    AskingLine line;
    g_Ask = LevelChangeAsk();
    g_Ask.armed = asks;
    g_Ask.witness = witness;
    EXPECT_TRUE(line.LoadXML(1, VCinemaTalkObject::TALK_SITUATION, element)) << where;
    EXPECT_TRUE(g_Ask.asked) << where;
    EXPECT_EQ(g_Ask.pendingAfter, 2) << where;
    EXPECT_TRUE(g_Ask.witnessAfter) << where;
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 2) << where;
    EXPECT_EQ(line.GetID(), 1) << where;  // the line read itself whole
    EXPECT_EQ(line.GetObjectFaceTypeJP(), VCinemaTalkObject::GetFaceValue("Rage")) << where;
    g_Ask.armed.clear();
    EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
    EXPECT_EQ(g_Ask.witness.Get(), nullptr) << where;
  }
}

}  // namespace
