// A talk group: the lines of talk files, played one group at a time. Lines of the
// requested group are ordered by step and shown one after another on the host's
// dialogue user interface, each with its voice (sound events of the category
// "CinemaTalk"); a line lasts its voice plus its delay. In the game the user
// interface and the game tables are reached through hub members 17 to 21; inside
// the editor through the two functions given to the constructor.
//
// Every voice a group starts is stopped when its line's group ends or is skipped,
// when the lines are cleared, when the scene ends (OnWorldDeInit) and when the group
// is destroyed. A host may call back into the group from any notice it gets (even
// destroy it): the group stops what it was doing and touches nothing afterwards.
//
// A host may add lines of its own kinds (classes derived from the talk lines), whose
// virtuals may do anything: destroy the group, clear or end it, or destroy the line
// itself. Every call into a line is a call out of the library (a VDispatchScope runs
// for it: a level change asked for there waits for the next safe point). The group is
// not reference counted: nothing holds it across a call out. Each of its operations that
// calls out and goes on afterwards keeps the group's life record from its entry, before
// its first call out, and after every call out (into a line, into the group's own
// virtuals, to the hub, the editor's functions, the sound system, a warning or log line,
// a registration that asks the group's key) it looks at that record and the line's
// (VTalkLineLife) before it touches either again: once the group was deleted there the
// operation ends, and so does every operation of the group that called it; a group
// ended from there ends once. A line deleted by anybody but its group leaves the
// group's lines and play list as its deletion starts, before any destructor of it
// runs: when it was the running line, the next update starts the line after it (no
// fading and no line-end notice for a line that is gone), or ends the group when none
// follows. A line's destructor may delete other lines, and delete or clear its group
// (by the group's own pointer: the line has left it, GetTalkGroup() answers null
// there): every line is deleted once, and so is the group.
//
// Deletion. From the start of its deletion (delete, or the destructor of a group that
// was not made by new) a group takes no new line and starts no play: whatever the host
// does while it hears of its end (a hub notice, the editor's CloseSWF, a sound listener,
// a line's destructor), Play and LoadXML do nothing (log line), nor do the line starts
// and AddTalkSound, and a line given to it by Add is deleted at once (log line): Add
// owns what it is given. End, Skip and Clear do their work as always. A delete of a
// group whose deletion runs already (from any of these calls, or from the destructor of
// a line it deletes) does nothing: the group is deleted once. No line names the group
// once it is gone.
//
// The object the group is played on is held by weak reference; the editor's two
// functions, like the hub members' handlers and every call into a line, run as calls out.
// A host may derive the group itself: each public operation that calls the group's own
// virtuals (Play, StartTalk, StartOperationTalk, StartSituationTalk, SetSituation,
// AddTalkSound, Update, OnHandleCallback, Skip, End, Clear, FirstSwfLoad) runs as one call
// out, so a level change its overrides ask for waits for the next safe point even when the
// host calls the operation between frames. The mark and the life record of an operation
// are made in one place, at its entry (CallOut); so are those of the other public
// operations that call out and go on (SaveXML, FadeawayTalk, GetTableIDNFaceType,
// TalkOnChatting, SetOperation, GetFlashPath).
#pragma once

#include <type_traits>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VDispatch.h"
#include "Base/VString.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VTalkVoiceName.h"
#include "Sound/VFmodEvent.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisObject3D_cl.h"

class VisObject3D_cl;
class VScaleformCall_cl;
class TiXmlDocument;

// One voice of the playing group.
class V_EXPORT VTalkSound {
 public:
  explicit VTalkSound(const char* name = "") : m_sName(name) {}
  virtual ~VTalkSound() = default;
  VTalkVoiceName m_sName;   // the group finds its voices by their names
  VFmodEventPtr m_spEvent;  // none once the event finished
};

class V_EXPORT VGroupTalkObject : public IVisCallbackHandler_cl {
 public:
  typedef const char* (*TableQueryFunc)(const char* table, int row, const char* column);
  typedef void (*UICallFunc)(VScaleformCall_cl* call);

  // Lines a group holds at most (further lines of a file are refused with a log line).
  static constexpr int MAX_LINES = 100000;
  // Seconds the first voice is waited for.
  static constexpr float VOICE_WAIT_LIMIT = 20.0f;
  // Wide texts given to the user interface from narrow texts hold at most this many
  // UTF-16 units, their terminator included.
  static constexpr int WIDE_BUFFER = 260;

  VGroupTalkObject(TableQueryFunc pTableQuery = nullptr, UICallFunc pUICall = nullptr);
  ~VGroupTalkObject() override;
  // Marks the deletion begun before any destructor runs (a host's group kind's too); a
  // delete of a group whose deletion runs already does nothing (log line).
  void operator delete(VGroupTalkObject* pGroup, std::destroying_delete_t);
  // Groups are made by the plain new (or placed); a group kind aligned beyond what the
  // plain new gives is not made by new: its deletion above could not give its memory back.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void* operator new(std::size_t, std::align_val_t) = delete;
  // What a new gives back when the group's constructor (its kind's) throws: the deletion
  // above is for a group that was made, so the memory of one that never was goes here.
  // A delete of a group takes the deletion above, never this.
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }
  static void operator delete(void*, void*) noexcept {}
  VGroupTalkObject(const VGroupTalkObject&) = delete;
  VGroupTalkObject& operator=(const VGroupTalkObject&) = delete;

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  int64_t GetCallbackSortingKey(VCallback*) override { return 0; }

  virtual void Update();
  virtual void UpdateTalk(VCinemaTalkObject*) {}
  // Writes every line into a talk file; false (log line) when it cannot be written.
  virtual bool SaveXML(const char* file);
  // Appends the lines of a talk file; false (log line) when it does not load or has no root.
  virtual bool LoadXML(const char* file);
  // Deletes every line (a playing group ends first, its lines already out of the group).
  // A line the host deletes while it hears of that end, or that the destructor of a line
  // deleted here deletes, is deleted once, by whoever deleted it; a line the host gives to
  // a group meanwhile is that group's. A line's destructor may clear or delete the group.
  virtual void Clear();
  // Takes the line (owned from now on); a null line, one a group holds already, or one
  // whose deletion runs, is not taken (log line). A line the group refuses while it is
  // deleted, or beyond MAX_LINES, is deleted at once (log line).
  virtual void Add(VCinemaTalkObject* pLine);
  virtual const std::vector<VCinemaTalkObject*>& GetData() { return m_Lines; }
  virtual VCinemaTalkObject* GetCurrentTalkObject();
  // The voices are placed on the attach object while it lives: one the host takes away
  // meanwhile (even while Play asks it, a quest's notice) leaves them unattached, as none.
  virtual void Play(VisObject3D_cl* pAttach, int group, int iClass, bool bOperation, bool bRandom);
  virtual bool IsPlay() { return m_bPlaying; }
  // The voice's length in milliseconds; 0 when the event cannot be made.
  virtual float GetFmodEventPlayTime(const char* name, int iClass);
  virtual bool StartTalk(VCinemaTalkObject* pLine);
  virtual bool StartOperationTalk(VCinemaTalkObject* pLine);
  virtual void SetOperation(bool bFlag, const char* path, float time, int face, int talkID, bool bLast);
  virtual void SetOperationMouseControl(int value, bool bFlag);
  virtual bool StartSituationTalk(VCinemaTalkObject* pLine);
  virtual void SetSituation(bool bRight, int kind, const char* path, const char16_t* text, int face, const char16_t* name, int talkID);
  virtual void SituationBegin(int talkID, bool bRight);
  virtual const char* GetFlashPath(int row, int entityType, int talkKind);
  virtual void TalkOnChatting(int textID, VCinemaTalkObject* pLine, bool bFlag, float time);
  virtual void TalkSoundClear();
  virtual void AddTalkSound(const char* name, int iClass);
  virtual VTalkSound* SearchTalkSound(const char* name);
  virtual void SetVoiceVolume(float volume);
  virtual void GetTalkString(int textID, int entityType, int iClass, std::u16string& out);
  virtual bool GetTableIDNFaceType(VCinemaTalkObject* pLine, int& tableRow, int& face);
  virtual void FadeawayTalk(VCinemaTalkObject* pLine, bool bRight);
  virtual void SetSituationText(const char16_t* text, int face);
  virtual void End();
  virtual void Skip();
  virtual void FirstSwfLoad();
  virtual void SetClass(int iClass) { m_iClass = iClass; }
  virtual void SetEpisodeNo(int episode) { m_iEpisodeNo = episode; }
  virtual void SetProjcetDialogPath(const char* path);

  // State for the host and tests.
  const std::vector<VCinemaTalkObject*>& GetPlayList() const { return m_PlayList; }
  int GetCurrentIndex() const { return m_iCurrent; }
  int GetVoiceCount() const { return (int)m_Voices.size(); }
  VTalkSound* GetVoice(int i) const { return i >= 0 && i < GetVoiceCount() ? m_Voices[(size_t)i].get() : nullptr; }
  bool IsVoiceReady() const { return m_bVoiceReady; }
  float GetVoiceWait() const { return m_fVoiceWait; }
  float GetVoiceVolume() const { return m_fVoiceVolume; }
  const char* GetProjectDialogPath() const { return m_sProjectDialogPath.AsChar(); }
  bool IsSituationSlotActive(int slot) const { return slot >= 0 && slot < 2 && m_bSituationActive[slot]; }
  int GetSituationSlotTalk(int slot) const { return slot >= 0 && slot < 2 ? m_iSituationTalk[slot] : -1; }
  int GetClass() const { return m_iClass; }
  int GetEpisodeNo() const { return m_iEpisodeNo; }
  // The speaker's name of a line (used by the situation talk).
  void GetSpeakerName(int entityType, int row, std::u16string& out);
  // A narrow text of the engine's code page as a wide text of at most WIDE_BUFFER - 1
  // units, never cut inside a surrogate pair; a text that does not convert gives the
  // empty text and a log line. False in that case.
  static bool ToWideBuffer(const char* text, std::u16string& out);

 protected:
  // Hands a call to the user interface (the editor's function or hub member 18).
  void SendCall(VScaleformCall_cl& call, bool bAlwaysHub = false);
  // Asks the game tables (hub member 17) or the editor's query function.
  VString QueryTableNarrow(const char* table, int row, const char* column);
  void QueryTableWide(const char* table, int row, const char* column, std::u16string& out);
  void TalkEndNotice(int groupID, int talkID, bool bWhole);
  void ResetSituationSlots();
  // Empties the play list and puts the running line's state back (the situation slots too).
  void ResetPlayState();
  // After the running line faded or left: starts the next line, or ends the group when
  // none follows. The guard is the running operation's (Update's).
  struct Guard;
  void StartNext(const Guard& guard);
  // Called by a line that is destroyed while the group holds it (not by the group).
  void ForgetLine(VCinemaTalkObject* pLine);
  friend class VCinemaTalkObject;
  // Registers the group for the frames and the scene's end. Each registration asks the
  // group's key (GetCallbackSortingKey, which a host's group kind may override): a group
  // lost there (gone, started, ended, skipped or cleared) is not registered further.
  void StartPerFrame(const Guard& guard);
  void StopPerFrame();
  // What every road that calls out of the group (the host through the hub, the
  // editor's functions, the sound system whose listeners may reach the host) looks at
  // before it touches the group again: it outlives the group, so a road can tell that
  // the group is gone without touching it.
  struct LifeState {
    bool alive = true;
    unsigned generation = 0;  // raised by every change of the play list (a line leaving it too)
    unsigned session = 0;     // raised whenever a group starts, ends or is skipped, and by Clear
  };
  struct Guard {
    std::shared_ptr<LifeState> state;
    unsigned generation;
    unsigned session;
    std::shared_ptr<const VTalkLineLife> line;  // the line worked on, if any
  };
  Guard MakeGuard(const VCinemaTalkObject* pLine = nullptr) const {
    return {m_spState, m_spState->generation, m_spState->session, pLine ? pLine->GetLife() : nullptr};
  }
  static bool Gone(const Guard& g) { return !g.state->alive; }
  // The play list changed while a host call ran (or the group is gone).
  static bool Changed(const Guard& g) { return !g.state->alive || g.generation != g.state->generation; }
  // The group is gone, or the host started, ended, skipped or cleared it meanwhile.
  static bool Lost(const Guard& g) { return !g.state->alive || g.session != g.state->session; }
  // Lost, or the line worked on is gone.
  static bool Stopped(const Guard& g) { return Lost(g) || (g.line && !g.line->alive); }
  // After the group's own start, end or skip (and nothing called meanwhile): the guard
  // expects the group as it stands now. Not a new record, so nothing is copied.
  void Rearm(Guard& g) const {
    g.generation = m_spState->generation;
    g.session = m_spState->session;
  }
  // One public operation of the group that calls out and goes on with the group
  // afterwards: the whole operation is one call out (a VDispatchScope: a level change
  // that a host's override asks for waits for the next safe point, even when the host
  // called the operation between frames), and the group's life record is kept from its
  // entry on, before its first call out. The group is not reference counted: nothing
  // holds it, so after each call out the operation reads the record and ends once the
  // group is gone (or lost, or the line worked on is gone).
  // The sweeps hear the operation's call out once its record is kept, where a host's group
  // kind's override would run; an operation on a line the host handed in is heard at its
  // first call into the line instead (the line is the host's until then).
  struct CallOut {
    explicit CallOut(const VGroupTalkObject& group, const VCinemaTalkObject* pLine = nullptr)
        : guard(group.MakeGuard(pLine))
#ifdef QV_CALL_OUT_SWEEP
          ,
          inProgress(const_cast<VGroupTalkObject*>(&group), [](const void* pGuard) { return !Gone(*static_cast<const Guard*>(pGuard)); },
                     &guard)
#endif
    {
#ifdef QV_CALL_OUT_SWEEP
      inProgress.SetOpening(true);
#endif
      if (!pLine) mark.Hear();
#ifdef QV_CALL_OUT_SWEEP
      inProgress.SetOpening(false);
#endif
    }
    CallOut(const CallOut&) = delete;
    CallOut& operator=(const CallOut&) = delete;
    VDispatchScope mark{VDispatchScope::HeardLater{}};  // begins before the record is read and ends after it
    Guard guard;
#ifdef QV_CALL_OUT_SWEEP
    VCallOutSweep::InProgress<VGroupTalkObject> inProgress;
#endif
  };
  // A call into a line: a host's line kind runs its own code there, a call out of the
  // library. The caller looks at its guard afterwards: the sweeps hear the call out as the
  // line's code ends, which is where the caller meets what it did.
  template <class Call>
  static decltype(auto) IntoLine(Call&& call) {
    VDispatchScope scope(VDispatchScope::HeardLater{});
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      scope.Hear();
    } else {
      decltype(auto) result = call();
      scope.Hear();
      return result;
    }
  }
  // A situation line's position (0 left, 1 right; -1 for a line of another class);
  // false (stop) when the host let the line or the group go while it was asked.
  bool ReadPosition(VCinemaTalkObject* pLine, const Guard& guard, int& position);
  VFmodEventPtr CreateVoiceEvent(const char* name);
  // The voice of that name (the first, exact compare), through the voices' index.
  VTalkSound* FindVoice(const char* name);
  void RefreshVoiceNames();
  // A voice's event, made and set up (name, volume, attach object); null, with the
  // engine's warning, when the project has none of that name, and null when the host let
  // the group go, or started, ended or cleared it, while it heard a warning of the making
  // (read on the guard of the operation that makes it).
  VFmodEventPtr MakeVoiceEvent(const char* name, const Guard& guard);
  void OnSoundEvent(VFmodEvent* pEvent, int type, unsigned int lengthMs);
  // The play list's lines by voice name, for the voices' lengths: made again when the
  // play list changed or any line's voice name was written since.
  void RefreshVoiceIndex();
  struct VoiceIndexEntry {
    uint64_t key;  // of the voice name, letters folded
    size_t position;
    VCinemaTalkObject* line;
  };

  std::vector<VCinemaTalkObject*> m_Lines;     // owned
  std::vector<VCinemaTalkObject*> m_PlayList;  // lines of m_Lines
  std::vector<std::unique_ptr<VTalkSound>> m_Voices;
  TableQueryFunc m_pTableQuery;
  UICallFunc m_pUICall;
  bool m_bPlaying = false;
  bool m_bDeleting = false;
  bool m_bVoiceReady = false;
  float m_fVoiceWait = 0.0f;
  int m_iCurrent = 0;
  // The running line: runs; has faded (the next line is at current + 1); has left the
  // play list (the next line is at current).
  enum CurrentState { CURRENT_RUNS, CURRENT_FADED, CURRENT_LEFT };
  CurrentState m_eCurrent = CURRENT_RUNS;
  VString m_sFlashPath;
  int m_iClass = 0;
  bool m_bOperation = false;
  int m_iEpisodeNo = 0;
  VWeakRef<VisObject3D_cl> m_AttachObject;
  float m_fVoiceVolume = 1.0f;
  VString m_sProjectDialogPath;
  bool m_bSituationActive[2] = {false, false};
  int m_iSituationTalk[2] = {-1, -1};
  std::shared_ptr<LifeState> m_spState = std::make_shared<LifeState>();
  // Lines of the talk's own kinds, ordered by key; lines of other kinds (a host's own,
  // whose voice may come from anywhere) are compared at every voice.
  std::vector<VoiceIndexEntry> m_VoiceIndex;
  std::vector<VCinemaTalkObject*> m_VoiceIndexOthers;
  // The voices by name (made again when any voice or line name was written since).
  struct VoiceNames;
  std::unique_ptr<VoiceNames> m_pVoiceNames;
  bool m_bVoiceIndexBuilt = false;
  unsigned m_uVoiceIndexGeneration = 0;
  uint32_t m_uVoiceIndexWrites = 0;
};
