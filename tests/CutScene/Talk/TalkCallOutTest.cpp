// The talk group is not reference counted: nothing can hold it across a call out. Each of
// its operations keeps the group's life record from before its first call out and ends
// once the group was deleted (or started, ended, skipped or cleared) there; a line deleted
// there follows its own life record. These tests take the host's group kinds and line
// kinds, its listeners and its output listener to the calls out that come first in an
// operation, or that an operation went on from unchecked: the voices' lookups, the
// registrations that ask the group's key, the skip of a running play, the log line of a
// refused line, a line reading itself from a talk file.
#include <tinyxml.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "CutScene/TalkTestSupport.h"
#include "Support/ActAtCallOut.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

namespace {

// Everything the host hears, in order: the hub's talk members as TalkHost writes them,
// and the sound manager's events as "sound <type> <event>".
std::vector<std::string> g_Events;

class SoundListener : public IVisCallbackHandler_cl {
 public:
  SoundListener() { VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this); }
  ~SoundListener() override { VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    auto* e = static_cast<VFmodEventCallbackDataObject_cl*>(d);
    g_Events.push_back("sound " + std::to_string(e->m_iCallbackType) + " " + e->m_pEvent->GetEventName());
  }
};

// Where the host acts: the nth call (from 0) of the named override, once.
struct Hook {
  std::string at;
  int nth = 0;
  int seen = 0;
  std::function<void()> act;
  bool fired = false;
  size_t after = 0;  // g_Events' size once the act returned
  bool Fire(const std::string& name) {
    if (fired || name != at || seen++ != nth) return false;
    fired = true;
    act();
    after = g_Events.size();
    return true;
  }
};
Hook g_Hook;

// A host's group kind: each of its overrides does the group's own work first, then the
// host may act there (the group goes on from the override's return); its key, asked by
// every registration of the group for a callback, is where the host may act too.
class ActingGroup : public VGroupTalkObject {
 public:
  using VGroupTalkObject::VGroupTalkObject;
  using Base = VGroupTalkObject;
  bool StartTalk(VCinemaTalkObject* l) override { return After("StartTalk", Base::StartTalk(l)); }
  bool StartOperationTalk(VCinemaTalkObject* l) override { return After("StartOperationTalk", Base::StartOperationTalk(l)); }
  bool StartSituationTalk(VCinemaTalkObject* l) override { return After("StartSituationTalk", Base::StartSituationTalk(l)); }
  bool GetTableIDNFaceType(VCinemaTalkObject* l, int& row, int& face) override {
    return After("GetTableIDNFaceType", Base::GetTableIDNFaceType(l, row, face));
  }
  const char* GetFlashPath(int row, int e, int k) override {
    const char* path = Base::GetFlashPath(row, e, k);
    return g_Hook.Fire("GetFlashPath") ? "" : path;  // the group's text may have gone with the act
  }
  void SetOperation(bool b, const char* p, float t, int f, int id, bool last) override {
    Base::SetOperation(b, p, t, f, id, last);
    g_Hook.Fire("SetOperation");
  }
  void TalkOnChatting(int t, VCinemaTalkObject* l, bool b, float time) override {
    Base::TalkOnChatting(t, l, b, time);
    g_Hook.Fire("TalkOnChatting");
  }
  void GetTalkString(int t, int e, int c, std::u16string& out) override {
    Base::GetTalkString(t, e, c, out);
    g_Hook.Fire("GetTalkString");
  }
  void SetSituation(bool r, int k, const char* p, const char16_t* t, int f, const char16_t* n, int id) override {
    Base::SetSituation(r, k, p, t, f, n, id);
    g_Hook.Fire("SetSituation");
  }
  void SituationBegin(int id, bool r) override {
    Base::SituationBegin(id, r);
    g_Hook.Fire("SituationBegin");
  }
  void SetSituationText(const char16_t* t, int f) override {
    Base::SetSituationText(t, f);
    g_Hook.Fire("SetSituationText");
  }
  void AddTalkSound(const char* n, int c) override {
    Base::AddTalkSound(n, c);
    g_Hook.Fire("AddTalkSound");
  }
  VTalkSound* SearchTalkSound(const char* name) override {
    VTalkSound* voice = Base::SearchTalkSound(name);
    return g_Hook.Fire("SearchTalkSound") ? nullptr : voice;  // the voice may have gone with the act
  }
  void UpdateTalk(VCinemaTalkObject* l) override {
    Base::UpdateTalk(l);
    g_Hook.Fire("UpdateTalk");
  }
  void FadeawayTalk(VCinemaTalkObject* l, bool r) override {
    Base::FadeawayTalk(l, r);
    g_Hook.Fire("FadeawayTalk");
  }
  int64_t GetCallbackSortingKey(VCallback* callback) override {
    if (callback == &Vision::Callbacks.OnPerFrameSceneUpdate) g_Hook.Fire("key frames");
    else if (callback == &Vision::Callbacks.OnWorldDeInit) g_Hook.Fire("key scene end");
    return 0;
  }

 private:
  static bool After(const char* name, bool result) {
    g_Hook.Fire(name);
    return result;
  }
};

// A host's line kinds that count their destructions.
int g_LinesDestroyed = 0;
template <class Base>
class CountedLine : public Base {
 public:
  ~CountedLine() override { ++g_LinesDestroyed; }
};

class TalkCallOut : public TalkEngine {
 protected:
  void SetUp() override {
    TalkEngine::SetUp();
    AnswerLineTables(m_Host);
    m_Host.m_OnLine = [](const std::string& l) { g_Events.push_back(l); };
    g_Events.clear();
    g_Hook = Hook();
    g_LinesDestroyed = 0;
  }
  void TearDown() override {
    g_Hook = Hook();
    m_Host.m_OnLine = nullptr;
    Vision::Error.SetOutputListener(nullptr);
    TalkEngine::TearDown();
  }
  // The first line shown after the host's act (a line's movie, text, speech or voice),
  // or "" when none was.
  static std::string ShownAfter(size_t from) {
    for (size_t i = from; i < g_Events.size(); ++i) {
      const std::string& e = g_Events[i];
      if (e.rfind("18 onLoadCinemaTalk Set", 0) == 0 || e.rfind("19 ", 0) == 0 || e.rfind("sound 1 ", 0) == 0) return e;
    }
    return "";
  }
  static size_t Count(const std::string& line) {
    size_t n = 0;
    for (const std::string& e : g_Events) n += e == line;
    return n;
  }
  static std::string Trace() {
    std::string t;
    for (size_t i = 0; i < g_Events.size(); ++i) t += (i == g_Hook.after ? "  >> " : "     ") + g_Events[i] + "\n";
    return t;
  }
  TalkHost m_Host;
  SoundListener m_Sound;
};

// An operation line and a situation line, each with a voice of its own, then an operation
// line with a third voice.
std::vector<TalkLineText> Lines() {
  TalkLineText a, b, c;
  a.id = 1, a.step = 1, a.voice = "Talk/Line01";
  b.id = 2, b.step = 2, b.voice = "Talk/Line02", b.kind = "VSituationTalk", b.position = 1;
  c.id = 3, c.step = 3, c.voice = "Talk/Line03";
  return {a, b, c};
}

// The host's group kind acts at each of its overrides that an operation of the group
// calls and goes on from, reached from Play (the first line's start) and from the frames
// (Update; StartNext; StartTalk; StartOperationTalk or StartSituationTalk; their table
// queries, calls of the user interface and notices; AddTalkSound and the voice's two
// lookups, the first before any voice is made and the second after the new voice's event
// was made; a line's fade), and at the key asked when Play registers the group for the
// frames and for the scene's end. There it deletes the group, clears, ends or skips it, or
// deletes the line being started. A deleted group is touched no more (ASan) and tells
// nothing more, and every operation that called the override ends; a group cleared, ended
// or skipped there starts no voice, shows no line and is registered for no frame
// afterwards, and ends once; a deleted line is left out, and the group plays on to its one
// end. No voice plays on.
TEST_F(TalkCallOut, AGroupKindsOverrideActsAtEveryCallOutAnOperationGoesOnFrom) {
  struct Moment {
    const char* at;
    int nth;
    const char* road;
  };
  const Moment moments[] = {
      {"StartTalk", 0, "Play, the first line's start"},
      {"StartTalk", 1, "a frame, the second line's start"},
      {"StartOperationTalk", 0, "Play, the operation line's start"},
      {"StartOperationTalk", 1, "a frame, the third line's start"},
      {"StartSituationTalk", 0, "a frame, the situation line's start"},
      {"GetTableIDNFaceType", 0, "Play, the first line's table row"},
      {"GetTableIDNFaceType", 1, "a frame, the situation line's table row"},
      {"GetFlashPath", 0, "Play, the first line's movie"},
      {"GetFlashPath", 1, "a frame, the situation line's movie"},
      {"SetOperation", 0, "Play, the operation line shown"},
      {"SetOperation", 1, "a frame, the third line shown"},
      {"TalkOnChatting", 0, "Play, the first line's chat notice"},
      {"TalkOnChatting", 1, "a frame, the situation line's chat notice"},
      {"GetTalkString", 0, "a frame, the situation line's text"},
      {"SetSituation", 0, "a frame, the situation line shown"},
      {"SituationBegin", 0, "a frame, the situation slot taken"},
      {"SetSituationText", 0, "a frame, the situation line's text shown"},
      {"AddTalkSound", 0, "Play, the first line's voice started"},
      {"AddTalkSound", 1, "a frame, the situation line's voice started"},
      {"SearchTalkSound", 0, "Play, an operation line's first lookup"},
      {"SearchTalkSound", 1, "Play, an operation line's second lookup"},
      {"SearchTalkSound", 2, "a frame, a situation line's first lookup"},
      {"SearchTalkSound", 3, "a frame, a situation line's second lookup"},
      {"SearchTalkSound", 4, "a frame, an operation line's first lookup"},
      {"SearchTalkSound", 5, "a frame, an operation line's second lookup"},
      {"UpdateTalk", 0, "a frame, the running line's update"},
      {"FadeawayTalk", 0, "a frame, the first line's fade"},
      {"FadeawayTalk", 1, "a frame, the situation line's fade"},
      {"FadeawayTalk", 2, "a frame, the last line's fade"},
      {"key frames", 0, "Play, registered for the frames"},
      {"key scene end", 0, "Play, registered for the scene's end"},
  };
  enum Act { DELETE_GROUP, CLEAR_GROUP, END_GROUP, SKIP_GROUP, DELETE_LINE };
  const char* const actNames[] = {"deletes the group", "clears it", "ends it", "skips it", "deletes the line"};
  WriteFile("talk.xml", TalkFileText(Lines()));
  for (const Moment& m : moments) {
    for (Act act : {DELETE_GROUP, CLEAR_GROUP, END_GROUP, SKIP_GROUP, DELETE_LINE}) {
      const std::string where = std::string(m.road) + ", the host " + actNames[act];
      auto g = std::make_unique<ActingGroup>();
      const VGroupTalkObject* const raw = g.get();
      g->SetProjcetDialogPath("Sounds/Dialog");
      ASSERT_TRUE(g->LoadXML("talk.xml")) << where;
      std::shared_ptr<const VTalkLineLife> deletedLine;
      g_Events.clear();
      g_Hook = Hook();
      g_Hook.at = m.at;
      g_Hook.nth = m.nth;
      g_Hook.act = [&] {
        switch (act) {
          case DELETE_GROUP: g.reset(); break;
          case CLEAR_GROUP: g->Clear(); break;
          case END_GROUP: g->End(); break;
          case SKIP_GROUP: g->Skip(); break;
          case DELETE_LINE: {
            VCinemaTalkObject* line = g->GetCurrentTalkObject();
            ASSERT_NE(line, nullptr);
            deletedLine = line->GetLife();
            delete line;
            break;
          }
        }
      };
      g->Play(nullptr, 1, 0, true, false);
      for (int frame = 0; frame < 80 && g && g->IsPlay() && Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw); ++frame) Frame(0.1f);
      ASSERT_TRUE(g_Hook.fired) << where << ": not reached";
      switch (act) {
        case DELETE_GROUP:
          EXPECT_EQ(g, nullptr) << where;
          for (size_t i = g_Hook.after; i < g_Events.size(); ++i)
            if (g_Events[i].rfind("sound 4 ", 0) != 0) ADD_FAILURE() << where << ": heard after the group went: " << g_Events[i];
          break;
        case CLEAR_GROUP:
        case END_GROUP:
        case SKIP_GROUP:
          ASSERT_NE(g, nullptr) << where;
          EXPECT_EQ(ShownAfter(g_Hook.after), "") << where;
          EXPECT_EQ(Count("21 -1 -1 1"), 1u) << where;
          if (act != SKIP_GROUP) {
            EXPECT_FALSE(g->IsPlay()) << where;
          }
          EXPECT_EQ(g->GetVoiceCount(), 0) << where;
          EXPECT_EQ(g->GetData().size(), act == CLEAR_GROUP ? 0u : 3u) << where;
          EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
          EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) << where;
          break;
        case DELETE_LINE:
          ASSERT_NE(g, nullptr) << where;
          ASSERT_NE(deletedLine, nullptr) << where;
          EXPECT_FALSE(deletedLine->alive) << where;
          EXPECT_FALSE(g->IsPlay()) << where;  // played to its end
          EXPECT_EQ(Count("21 -1 -1 1"), 1u) << where;
          EXPECT_EQ(g->GetData().size(), 2u) << where;
          break;
      }
      EXPECT_EQ(PlayingVoices(), 0) << where;
      g.reset();
      for (int frame = 0; frame < 3; ++frame) Frame(0.1f);
      EXPECT_EQ(PlayingVoices(), 0) << where;
      EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(raw)) << where;
      EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(raw)) << where;
      EXPECT_FALSE(VFmodManager::GlobalManager().OnEventCallback.IsRegistered(raw)) << where;
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << where << ": what the host heard:\n" << Trace();
        return;
      }
    }
  }
}

// Play over a running play skips it first. While the host hears of that skip it clears
// the group, and while it hears of the clear's end it gives one of the group's lines to
// another group (the clear leaves that line alone: it is the other group's now). The
// play that skipped plays none of them: its lines are deleted, or another group's, and
// the other group may delete its line at any time afterwards.
TEST_F(TalkCallOut, APlayThatSkippedPlaysNoLineTheHostGaveAwayMeanwhile) {
  WriteFile("talk.xml", TalkFileText(Lines()));
  auto a = std::make_unique<VGroupTalkObject>();
  auto b = std::make_unique<VGroupTalkObject>();
  a->SetProjcetDialogPath("Sounds/Dialog");
  ASSERT_TRUE(a->LoadXML("talk.xml"));
  a->Play(nullptr, 1, 0, true, false);
  Frame(0.1f);
  ASSERT_TRUE(a->IsPlay());
  VCinemaTalkObject* const given = a->GetData()[2];
  int stage = 0;
  size_t actedAt = 0;
  g_Events.clear();
  {
    // The hook names this test's locals: it goes with the play however the play ends.
    const TalkHost::LineHookScope hook(m_Host, [&](const std::string& l) {
      g_Events.push_back(l);
      if (l != "21 -1 -1 1") return;
      if (stage == 0) {
        stage = 1;
        a->Clear();
      } else if (stage == 1) {
        stage = 2;
        b->Add(given);
        actedAt = g_Events.size();
      }
    });
    a->Play(nullptr, 1, 0, true, false);
  }
  m_Host.m_OnLine = [](const std::string& l) { g_Events.push_back(l); };
  ASSERT_EQ(stage, 2);
  EXPECT_EQ(given->GetTalkGroup(), b.get());
  ASSERT_EQ(b->GetData().size(), 1u);
  EXPECT_EQ(b->GetData()[0], given);
  EXPECT_TRUE(a->GetData().empty());
  EXPECT_TRUE(a->GetPlayList().empty());
  EXPECT_FALSE(a->IsPlay());
  EXPECT_EQ(ShownAfter(actedAt), "");
  b.reset();  // deletes the line it was given
  for (int frame = 0; frame < 30; ++frame) Frame(0.1f);
  EXPECT_EQ(ShownAfter(actedAt), "");
  EXPECT_EQ(PlayingVoices(), 0);
}

// A group being deleted refuses a line the host gives it from the deletion's notice, and
// deletes it after its log line. The host's output listener hears that log line and
// deletes the line itself: the line is deleted once, by the host.
TEST_F(TalkCallOut, ALineTheHostDeletesAtTheRefusalsLogLineIsDeletedOnce) {
  static VCinemaTalkObject* s_Given = nullptr;
  static int s_Heard = 0;
  s_Given = nullptr;
  s_Heard = 0;
  auto* g = new VGroupTalkObject();
  m_Host.m_OnLine = [&](const std::string& l) {
    if (l.rfind("18 onLoadCinemaTalk CloseSWF", 0) != 0 || s_Given) return;
    s_Given = new CountedLine<VOperationTalkObject>();
    g->Add(s_Given);
  };
  Vision::Error.SetOutputListener([](VisApiMessageType_e, const char* text) {
    if (!s_Given || !strstr(text, "the line is not taken and is deleted")) return;
    ++s_Heard;
    VCinemaTalkObject* line = s_Given;
    s_Given = nullptr;
    delete line;
  });
  delete g;
  Vision::Error.SetOutputListener(nullptr);
  EXPECT_EQ(s_Heard, 1);
  EXPECT_EQ(g_LinesDestroyed, 1);
}

// A host's line kind reads its speaker's name, its voice and its two faces through its
// own overrides while it loads itself from a talk file's element; at each it may delete
// itself. The line reads no further and writes nothing into itself afterwards (ASan):
// LoadXML answers false. Left alone, it reads itself whole.
template <class Base>
class SelfDeletingLine : public CountedLine<Base> {
 public:
  using Base::GetEntityType;
  using Base::GetFaceIndex;
  int GetEntityType(const char* name) override {
    const int v = Base::GetEntityType(name);
    if (g_Hook.Fire("GetEntityType")) delete this;
    return v;
  }
  const char* GetFmodEvent() override {
    const char* v = Base::GetFmodEvent();
    if (g_Hook.Fire("GetFmodEvent")) {
      delete this;
      return "";
    }
    return v;
  }
  int GetFaceIndex(const char* name) override {
    const int v = Base::GetFaceIndex(name);
    if (g_Hook.Fire("GetFaceIndex")) delete this;
    return v;
  }
};

TEST_F(TalkCallOut, ALineDeletedByItsOwnKindWhileItLoadsIsReadNoFurther) {
  struct Moment {
    const char* at;
    int nth;
  };
  const Moment moments[] = {{"GetEntityType", 0}, {"GetFmodEvent", 0}, {"GetFaceIndex", 0}, {"GetFaceIndex", 1}, {"none", 0}};
  TalkLineText text;
  text.kind = "VSituationTalk", text.id = 5, text.position = 1;
  TiXmlDocument doc;
  doc.Parse(TalkFileText({text}).c_str());
  ASSERT_NE(doc.RootElement(), nullptr);
  TiXmlElement* const element = doc.RootElement()->FirstChildElement("VCinemaTalk");
  ASSERT_NE(element, nullptr);
  for (bool situation : {false, true}) {
    for (const Moment& m : moments) {
      const std::string where = std::string(situation ? "situation" : "operation") + " line, " + m.at + " #" + std::to_string(m.nth);
      g_Hook = Hook();
      g_Hook.at = m.at;
      g_Hook.nth = m.nth;
      g_Hook.act = [] {};
      g_LinesDestroyed = 0;
      VCinemaTalkObject* line = situation ? static_cast<VCinemaTalkObject*>(new SelfDeletingLine<VSituationTalkObject>())
                                          : new SelfDeletingLine<VOperationTalkObject>();
      const std::shared_ptr<const VTalkLineLife> life = line->GetLife();
      // The line is the test's until it deletes itself: the host's exception going on from
      // its reading leaves it to this.
      const struct LineKeeper {
        VCinemaTalkObject* line;
        const VTalkLineLife& life;
        ~LineKeeper() {
          if (life.alive) delete line;
        }
      } keeper{line, *life};
      const bool read = line->LoadXML(1, situation ? VCinemaTalkObject::TALK_SITUATION : VCinemaTalkObject::TALK_OPERATION, element);
      if (!g_Hook.fired) {
        ASSERT_TRUE(life->alive) << where;
        EXPECT_TRUE(read) << where;
        EXPECT_EQ(line->GetID(), 5) << where;
        EXPECT_EQ(line->GetEntityType(), VCinemaTalkObject::ENTITY_NPC) << where;
        EXPECT_EQ(line->GetObjectFaceTypeJP(), VCinemaTalkObject::GetFaceValue("Rage")) << where;
        if (situation) {
          EXPECT_EQ(static_cast<VSituationTalkObject*>(line)->GetPosition(), 1) << where;
        }
        delete line;
      } else {
        EXPECT_FALSE(life->alive) << where;
        EXPECT_FALSE(read) << where;
      }
      EXPECT_EQ(g_LinesDestroyed, 1) << where;
    }
  }
}

// The sweeps hear a group's operation once its life record is kept (where a host's group
// kind's override would run), a call into a line as the line's code ends, and a line's own
// reading once its life record is kept, after its first override: what the sweep's host
// does there is what a callee can do. A host that ends the group where Play's call out is
// heard stops the play; one that deletes the first line where the group's first call into
// it is heard, or the line where its reading is heard, leaves the line out (before, the
// hook heard each mark before the record was kept, or before the line was called: the play
// went on after its end, and the group and the reading called the line freed under them).
TEST_F(TalkCallOut, TheSweepsHearAnOperationOnceItsRecordIsKeptAndALineAsItsCodeEnds) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  WriteFile("talk.xml", TalkFileText(Lines()));
  {
    SCOPED_TRACE("the group ended where Play is heard");
    auto g = std::make_unique<VGroupTalkObject>();
    g->SetProjcetDialogPath("Sounds/Dialog");
    ASSERT_TRUE(g->LoadXML("talk.xml"));
    {
      ActAtFirstCallOut host([&](const VCallOutPlace&) { g->End(); });
      g->Play(nullptr, 1, 0, true, false);
      EXPECT_TRUE(host.Acted());
    }
    EXPECT_FALSE(g->IsPlay());
  }
  {
    SCOPED_TRACE("the first line deleted where the group's first call into it is heard");
    auto g = std::make_unique<VGroupTalkObject>();
    g->SetProjcetDialogPath("Sounds/Dialog");
    ASSERT_TRUE(g->LoadXML("talk.xml"));
    QV_SKIP_IF_GONE(g->GetData().empty());  // the host cleared the group at a call out of the load
    VCinemaTalkObject* const firstLine = g->GetData()[0];
    std::shared_ptr<const VTalkLineLife> first = firstLine->GetLife();
    {
      // The line is reached through its life record: a host acting at an earlier call out may
      // have cleared the group (and deleted it) already.
      ActAtCallOut host(2, [&](const VCallOutPlace&) {
        if (first->alive) delete firstLine;
      });
      g->Play(nullptr, 1, 0, true, false);
      EXPECT_TRUE(host.Acted());
    }
    EXPECT_FALSE(first->alive);
    EXPECT_EQ(g->GetData().size(), 2u);
    g->End();
  }
  {
    SCOPED_TRACE("the line deleted where its reading is heard");
    TiXmlDocument doc;
    doc.Parse(TalkFileText(Lines()).c_str());
    ASSERT_NE(doc.RootElement(), nullptr);
    TiXmlElement* const element = doc.RootElement()->FirstChildElement("VCinemaTalk");
    ASSERT_NE(element, nullptr);
    VCinemaTalkObject* line = new VOperationTalkObject();
    const std::shared_ptr<const VTalkLineLife> life = line->GetLife();
    // The line is the test's until its host deletes it: it goes however the reading ends.
    const VOnExit leftOver([&] {
      if (life->alive) delete line;
    });
    bool read = true;
    {
      ActAtFirstCallOut host([&](const VCallOutPlace&) { delete line; });
      read = line->LoadXML(1, VCinemaTalkObject::TALK_OPERATION, element);
      EXPECT_TRUE(host.Acted());
    }
    EXPECT_FALSE(life->alive);
    EXPECT_FALSE(read);
  }
#endif
}

}  // namespace
