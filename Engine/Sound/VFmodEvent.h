// One sound event made from a project: it plays for its length once started,
// counted in the engine timer's time, until it ends or is stopped.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Sound/VFmodEventProject.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisTypedEngineObject_cl.h"

// A parameter of a playing event (its range from the project).
class VISION_APIFUNC VFmodEventParameter {
 public:
  explicit VFmodEventParameter(const VFmodEventParameterDesc* pDesc) : m_pDesc(pDesc), m_fValue(pDesc->m_fMin) {}
  const char* GetName() const { return m_pDesc->m_sName.AsChar(); }
  // The sound system's result: 0 when taken; FMOD_ERR_INVALID_PARAM (37) for a value
  // outside the range or not a number (the value stays).
  int SetValue(float fValue);
  float GetValue() const { return m_fValue; }
  enum { FMOD_OK = 0, FMOD_ERR_INVALID_PARAM = 37 };

 private:
  const VFmodEventParameterDesc* m_pDesc;  // owned by the project
  float m_fValue;
};

class VISION_APIFUNC VFmodEvent : public VRefCounter {
 public:
  VFmodEvent(VFmodEventProject* pProject, const VFmodEventDesc* pDesc, int flags);

  VFmodEventProject* GetProject() const { return m_spProject.GetPtr(); }
  const char* GetProjectName() const { return m_spProject->GetName(); }
  // "Group/Event" as the project writes it.
  const char* GetEventName() const { return m_pDesc->m_sFullName.AsChar(); }
  const char* GetGroupName() const { return m_pDesc->m_sGroup.AsChar(); }
  const FMOD_GUID& GetGUID() const { return m_pDesc->m_Guid; }
  float GetLength() const { return m_pDesc->m_fLength; }
  int GetCreationFlags() const { return m_iFlags; }

  // A text the user gives the event (the game names it after what plays it).
  void SetName(const char* name) { m_sName = name; }
  const char* GetName() const { return m_sName.AsChar(); }
  // The object that plays the event (held weakly: null once it is gone).
  void SetOwnerObject(VisTypedEngineObject_cl* pOwner) { m_OwnerObject = pOwner; }
  VisTypedEngineObject_cl* GetOwnerObject() const { return m_OwnerObject.Get(); }
  void SetPosition(const hkvVec3& p) { m_vPosition = p; }
  const hkvVec3& GetPosition() const { return m_vPosition; }
  // The volume the program gives the event on top of the designer's (1 when made);
  // a value that is not a finite number is refused (the former one stays).
  void SetProgramVolume(float volume);
  float GetProgramVolume() const { return m_fProgramVolume; }
  // A muted event plays on silently (not muted when made).
  void SetMuted(bool muted) { m_bMuted = muted; }
  bool IsMuted() const { return m_bMuted; }

  // The event's category as the project names it (empty when it has none).
  const char* GetCategoryName() const { return m_pDesc->m_sCategory.AsChar(); }
  // The event's path from the project's root: "/Group/Event".
  VString GetFmodGroupEventName() const;
  // The sound system's state bits of the event: EVENT_STATE_PLAYING while it plays.
  enum { EVENT_STATE_READY = 1, EVENT_STATE_PLAYING = 8 };
  int GetState() const { return IsPlaying() ? EVENT_STATE_PLAYING : EVENT_STATE_READY; }

  // Plays the event from its start (again, when it was playing) and records
  // the start with the manager.
  void Start();
  void Stop();
  // Started, not stopped, and its length not yet over (a looping event plays until stopped).
  bool IsPlaying() const;
  bool IsLooping() const { return m_pDesc->m_bLoop; }
  // The event's information as the sound system reports it: its length in
  // milliseconds (-1 for a looping event) and the milliseconds played since its
  // start (0 before). False for an event that was never started. A value beyond
  // an int of milliseconds reports the largest int.
  bool GetInfo(int& lengthMs, int& positionMs) const;
  // Seconds as whole milliseconds (rounded or cut), held to the range of an int.
  static int ToMilliseconds(float seconds, bool round);
  bool WasStarted() const { return m_bStarted; }
  float GetStartTime() const { return m_fStartTime; }
  // Takes the event out of the manager (it goes when nobody else holds it).
  void Remove();

  // Play control used by the cut scenes and the talk.
  // Start with the flag to play also inside the editor while it does not run the scene (kept).
  void Start(bool bAlsoInEditor);
  // Stops the event; bImmediate false would let it fade out (recorded: it stops at once too).
  void Stop(bool bImmediate);
  // A paused event stands still: the time it is paused does not count as played.
  void SetPaused(bool bPaused);
  bool IsPaused() const { return m_bPaused; }
  // The key of the event object (the game sets the sound's path).
  void SetKey(const char* szKey) { m_sKey = szKey; }
  const char* GetKey() const { return m_sKey.AsChar(); }
  // The event's parameter of that name (exact), or null.
  VFmodEventParameter* GetParameter(const char* szName);
  int GetParameterCount() const { return (int)m_Parameters.size(); }
  // Seconds played since the start, without the paused time.
  float GetPlayedTime() const;

 private:
  VSmartPtr<VFmodEventProject> m_spProject;
  const VFmodEventDesc* m_pDesc;  // owned by the project
  int m_iFlags;
  VString m_sName;
  VWeakRef<VisTypedEngineObject_cl> m_OwnerObject;
  hkvVec3 m_vPosition;
  float m_fProgramVolume = 1.0f;
  bool m_bMuted = false;
  bool m_bStarted = false, m_bStopped = false;
  bool m_bEndReported = true;  // the manager told its callback that this start ended
  unsigned int m_iStarts = 0;  // counts the starts: a start's notices go out while it stands
  friend class VFmodManager;
  float m_fStartTime = 0.0f;
  // Play control.
  bool m_bPaused = false;
  float m_fPausedAt = 0.0f, m_fPausedTotal = 0.0f;
  VString m_sKey;
  std::vector<VFmodEventParameter> m_Parameters;
};

typedef VSmartPtr<VFmodEvent> VFmodEventPtr;
