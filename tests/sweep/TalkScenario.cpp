// The talk scenario: a host's talk group kind (every virtual counts) plays lines with
// voices over frames on a host's speaker: played, skipped, played again, ended, played
// once more and cleared; the talk's hub members (17 to 21) answer.
#include <memory>
#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "HostObjects.h"
#include "Sweep.h"
#include "Vision/Vision.h"

namespace sweep {
namespace {

// The host's group kind. Each override does what the group does, then counts: the call
// out is the override's call, and what the host does there (deleting the group,
// clearing it...) is what the group must survive once the override returns. A line
// handed in is not used after the count (the action may have deleted it), nor the group
// once it was deleted (Live).
class HostGroup : public VGroupTalkObject {
 public:
  // Registering on construction is what lets an override ask, after an action has run, whether its
  // group still exists.
  HostGroup() { Live().insert(this); }
  // This body runs before the base destructor, so the group already counts as gone while the base
  // tears itself down.
  ~HostGroup() override { Live().erase(this); }
  // One set shared by all host groups. It holds bare addresses that are only compared, so looking
  // up a group after its deletion is valid: count(this) reads nothing from the object.
  static std::set<const void*>& Live() {
    static std::set<const void*> s;
    return s;
  }
  // The base's work, then the count, unless the host itself called the override.
  template <class F>
  static auto Around(const char* where, F&& base) {
    // Asked before base() runs, because base() may call further overrides of this class and each
    // of them asks as well. The answer kept here belongs to this call, not to a nested one.
    const bool direct = TakeHostCall();
    // A void result cannot be stored in a variable, so the two kinds of override need separate
    // branches. The decltype only inspects the type and does not run base().
    if constexpr (std::is_void_v<decltype(base())>) {
      base();
      if (!direct) Hit(where);
    } else {
      // The result is taken before the count, since the group may be deleted by the time Hit
      // returns. Plain auto also drops a reference and copies the value, so an override that
      // returns a reference, such as GetData, cannot go through here: it would refer to a local.
      auto result = base();
      if (!direct) Hit(where);
      return result;
    }
  }

  void Update() override { Around("VGroupTalkObject::Update", [&] { VGroupTalkObject::Update(); }); }
  void UpdateTalk(VCinemaTalkObject* l) override { Around("VGroupTalkObject::UpdateTalk", [&] { VGroupTalkObject::UpdateTalk(l); }); }
  bool SaveXML(const char* f) override { return Around("VGroupTalkObject::SaveXML", [&] { return VGroupTalkObject::SaveXML(f); }); }
  bool LoadXML(const char* f) override { return Around("VGroupTalkObject::LoadXML", [&] { return VGroupTalkObject::LoadXML(f); }); }
  void Clear() override { Around("VGroupTalkObject::Clear", [&] { VGroupTalkObject::Clear(); }); }
  void Add(VCinemaTalkObject* l) override { Around("VGroupTalkObject::Add", [&] { VGroupTalkObject::Add(l); }); }
  // The order is the reverse of Around: count first, then read, so that the returned reference is
  // taken only from a group that survived the action. If it was deleted, the caller gets the
  // static empty list, which outlives every group. The host's mark is not taken here, so each call
  // counts.
  const std::vector<VCinemaTalkObject*>& GetData() override {
    static const std::vector<VCinemaTalkObject*> none;
    Hit("VGroupTalkObject::GetData");
    return Live().count(this) ? VGroupTalkObject::GetData() : none;
  }
  // Counts first, like GetData, so the pointer handed back is looked up after the action; null
  // stands for a group that is gone.
  VCinemaTalkObject* GetCurrentTalkObject() override {
    Hit("VGroupTalkObject::GetCurrentTalkObject");
    return Live().count(this) ? VGroupTalkObject::GetCurrentTalkObject() : nullptr;
  }
  void Play(VisObject3D_cl* a, int g, int c, bool o, bool r) override { Around("VGroupTalkObject::Play", [&] { VGroupTalkObject::Play(a, g, c, o, r); }); }
  bool IsPlay() override { return Around("VGroupTalkObject::IsPlay", [&] { return VGroupTalkObject::IsPlay(); }); }
  float GetFmodEventPlayTime(const char* n, int c) override {
    return Around("VGroupTalkObject::GetFmodEventPlayTime", [&] { return VGroupTalkObject::GetFmodEventPlayTime(n, c); });
  }
  bool StartTalk(VCinemaTalkObject* l) override { return Around("VGroupTalkObject::StartTalk", [&] { return VGroupTalkObject::StartTalk(l); }); }
  bool StartOperationTalk(VCinemaTalkObject* l) override {
    return Around("VGroupTalkObject::StartOperationTalk", [&] { return VGroupTalkObject::StartOperationTalk(l); });
  }
  void SetOperation(bool b, const char* p, float t, int f, int id, bool last) override {
    Around("VGroupTalkObject::SetOperation", [&] { VGroupTalkObject::SetOperation(b, p, t, f, id, last); });
  }
  void SetOperationMouseControl(int v, bool b) override {
    Around("VGroupTalkObject::SetOperationMouseControl", [&] { VGroupTalkObject::SetOperationMouseControl(v, b); });
  }
  bool StartSituationTalk(VCinemaTalkObject* l) override {
    return Around("VGroupTalkObject::StartSituationTalk", [&] { return VGroupTalkObject::StartSituationTalk(l); });
  }
  void SetSituation(bool r, int k, const char* p, const char16_t* t, int f, const char16_t* n, int id) override {
    Around("VGroupTalkObject::SetSituation", [&] { VGroupTalkObject::SetSituation(r, k, p, t, f, n, id); });
  }
  void SituationBegin(int id, bool r) override { Around("VGroupTalkObject::SituationBegin", [&] { VGroupTalkObject::SituationBegin(id, r); }); }
  const char* GetFlashPath(int row, int e, int k) override {
    // The path is the group's: read by the caller before the group may go.
    Hit("VGroupTalkObject::GetFlashPath");
    return Live().count(this) ? VGroupTalkObject::GetFlashPath(row, e, k) : "";
  }
  void TalkOnChatting(int t, VCinemaTalkObject* l, bool b, float time) override {
    Around("VGroupTalkObject::TalkOnChatting", [&] { VGroupTalkObject::TalkOnChatting(t, l, b, time); });
  }
  void TalkSoundClear() override { Around("VGroupTalkObject::TalkSoundClear", [&] { VGroupTalkObject::TalkSoundClear(); }); }
  void AddTalkSound(const char* n, int c) override { Around("VGroupTalkObject::AddTalkSound", [&] { VGroupTalkObject::AddTalkSound(n, c); }); }
  VTalkSound* SearchTalkSound(const char* n) override {
    return Around("VGroupTalkObject::SearchTalkSound", [&] { return VGroupTalkObject::SearchTalkSound(n); });
  }
  void SetVoiceVolume(float v) override { Around("VGroupTalkObject::SetVoiceVolume", [&] { VGroupTalkObject::SetVoiceVolume(v); }); }
  void GetTalkString(int t, int e, int c, std::u16string& out) override {
    Around("VGroupTalkObject::GetTalkString", [&] { VGroupTalkObject::GetTalkString(t, e, c, out); });
  }
  bool GetTableIDNFaceType(VCinemaTalkObject* l, int& row, int& face) override {
    return Around("VGroupTalkObject::GetTableIDNFaceType", [&] { return VGroupTalkObject::GetTableIDNFaceType(l, row, face); });
  }
  void FadeawayTalk(VCinemaTalkObject* l, bool r) override { Around("VGroupTalkObject::FadeawayTalk", [&] { VGroupTalkObject::FadeawayTalk(l, r); }); }
  void SetSituationText(const char16_t* t, int f) override {
    Around("VGroupTalkObject::SetSituationText", [&] { VGroupTalkObject::SetSituationText(t, f); });
  }
  void End() override { Around("VGroupTalkObject::End", [&] { VGroupTalkObject::End(); }); }
  void Skip() override { Around("VGroupTalkObject::Skip", [&] { VGroupTalkObject::Skip(); }); }
  void FirstSwfLoad() override { Around("VGroupTalkObject::FirstSwfLoad", [&] { VGroupTalkObject::FirstSwfLoad(); }); }
  void SetClass(int c) override { Around("VGroupTalkObject::SetClass", [&] { VGroupTalkObject::SetClass(c); }); }
  void SetEpisodeNo(int e) override { Around("VGroupTalkObject::SetEpisodeNo", [&] { VGroupTalkObject::SetEpisodeNo(e); }); }
  void SetProjcetDialogPath(const char* p) override {
    Around("VGroupTalkObject::SetProjcetDialogPath", [&] { VGroupTalkObject::SetProjcetDialogPath(p); });
  }
};

// Builds one line of talk group 1, the number PlayOn also passes to Play. The voice and the delay
// come before the step in the text, so the arguments below are not in parameter order. Strings go
// in unescaped and must hold no XML special characters. A delay of 0.3f is written as 0.300000.
std::string Line(const char* kind, int id, int step, const char* voice, float delay, int position) {
  // snprintf stops at 2047 characters plus the terminator, so a much longer voice name would cost
  // the closing tag.
  char buf[2048];
  snprintf(buf, sizeof(buf),
           "<VCinemaTalk CinemaTalk_GroupID=\"1\"><CinemaTalk_Type>%s</CinemaTalk_Type><CinemaTalk_ID>%d</CinemaTalk_ID>"
           "<Maze_EpisodeNumber>1</Maze_EpisodeNumber><Quest_ID>0</Quest_ID><Condition_ID>2</Condition_ID>"
           "<Entity_Type>NPC</Entity_Type><ObjectTable_ID>12</ObjectTable_ID><SituationStringStep01_ID>100</SituationStringStep01_ID>"
           "<ObjectFmodEventName01>%s</ObjectFmodEventName01><NextDelayTime>%f</NextDelayTime><GroupStep>%d</GroupStep>"
           "<ObjectFaceType>Smile</ObjectFaceType><ObjectFaceType_JP>Rage</ObjectFaceType_JP><SituationPosition>%d</SituationPosition>"
           "</VCinemaTalk>\n",
           kind, id, voice, delay, step, position);
  return buf;
}

// Owns the group through a raw pointer and holds the speaker weakly. Either may vanish during any
// step, so the steps reach them through Call and MainEntity, which check again each time.
class TalkScenario : public Scenario {
 public:
  const char* Name() const override { return "talk"; }
  // After Finish the pointer is already null and this deletes nothing; it matters when a run stops
  // early.
  ~TalkScenario() override { delete m_pGroup; }

  void Start() override {
    // The voice names in talk.xml are built from this project: group "Talk" and event "Line02"
    // give "Talk/Line02". The dialog path set below is this file's name without its extension.
    WriteFile("Sounds/Dialog.fev",
              "<soundproject><group name=\"Talk\">"
              "<event name=\"Line01\" length=\"0.5\" category=\"CinemaTalk\"/>"
              "<event name=\"Line02\" length=\"0.7\" category=\"CinemaTalk\"/>"
              "</group></soundproject>");
    WriteFile("talk.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Cinematalk_Test>\n" + Line("VOperationTalk", 1, 1, "", 0.0f, 0) +
                              Line("VSituationTalk", 2, 2, "Talk/Line02", 0.3f, 1) + Line("VOperationTalk", 3, 3, "Talk/Line01", 0.2f, 0) +
                              Line("VSituationTalk", 4, 4, "", 0.2f, 0) + "</Cinematalk_Test>\n");
    VisBaseEntity_cl* speaker = Vision::Game.CreateEntity("HostEntity", hkvVec3(1, 2, 3));
    m_Speaker = speaker;
    // The entity is checked again through the weak reference, as creating it may already have led
    // to its removal; the raw pointer is used only if that check passes.
    if (MainEntity()) speaker->AddComponent(IVObjectComponentPtr(new HostComponent()));
    m_pGroup = new HostGroup();
    // The path is set before the lines are loaded. Each operation has its own Call, so each gets
    // its own host mark and a fresh check that the group still exists.
    Call([](VGroupTalkObject* g) { g->SetProjcetDialogPath("Sounds/Dialog"); });
    Call([](VGroupTalkObject* g) { g->LoadXML("talk.xml"); });
  }

  // Runs 30 frames of 0.1, with each operation placed before its frame. Play at 0 is skipped at 8,
  // play at 12 is ended at 20, and play at 22 is cleared after frame 29, so each of the three runs
  // gets eight frames before it is cut off.
  void Play() override {
    for (int i = 0; i < 30; ++i) {
      if (i == 0 || i == 12 || i == 22) PlayOn();
      if (i == 8) Call([](VGroupTalkObject* g) { g->Skip(); });
      if (i == 20) Call([](VGroupTalkObject* g) { g->End(); });
      // True at frames 4, 9, 14, 19, 24 and 29. The speaker's x becomes the frame number, so it
      // moves both while lines play and after a skip.
      if (i % 5 == 4)
        if (VisBaseEntity_cl* s = MainEntity()) s->SetPosition(hkvVec3((float)i, 2, 3));
      Vision::RunFrame(0.1f);
    }
    Call([](VGroupTalkObject* g) { g->Clear(); });
  }

  // The group goes first, while the speaker still exists, and the extra frame runs the engine once
  // with both let go.
  void Finish() override {
    DeleteTalkGroup();
    if (VisBaseEntity_cl* s = MainEntity()) s->Remove();
    Vision::RunFrame(0.1f);
  }

  // An entity can still be reachable while it is being disposed of; callers see that case as null
  // too.
  VisBaseEntity_cl* MainEntity() override {
    VisBaseEntity_cl* e = m_Speaker.Get();
    return e && !e->IsDisposing() ? e : nullptr;
  }
  VGroupTalkObject* TalkGroup() override { return m_pGroup; }
  // The group is let go of before it is deleted: from then on the host does not touch it.
  void DeleteTalkGroup() override {
    // With the member cleared first, a nested call during the delete finds null and does not
    // delete the group twice.
    VGroupTalkObject* g = m_pGroup;
    m_pGroup = nullptr;
    delete g;
  }

 private:
  void PlayOn() {
    VisBaseEntity_cl* speaker = MainEntity();
    Call([speaker](VGroupTalkObject* g) { g->Play(speaker, 1, 0, true, false); });
  }
  // The host's own call of its group's operation (a virtual of its kind).
  template <class F>
  void Call(F&& f) {
    // This check must come before HostCall: a mark set with no call following it would make a
    // later override pass for the host's own and go uncounted. For the same reason f should call
    // one override that goes through Around.
    if (!m_pGroup) return;
    HostCall();
    f(m_pGroup);
  }
  VisBaseEntityWeakRef m_Speaker;
  // Owned here; null before Start and after DeleteTalkGroup.
  VGroupTalkObject* m_pGroup = nullptr;
};

}  // namespace

std::unique_ptr<Scenario> MakeTalkScenario() { return std::make_unique<TalkScenario>(); }

}  // namespace sweep
