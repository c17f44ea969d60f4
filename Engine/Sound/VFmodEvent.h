// One sound event made from a project: it plays for its length once started,
// counted in the engine timer's time, until it ends or is stopped.
#pragma once

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Sound/VFmodEventProject.h"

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
  void SetPosition(const hkvVec3& p) { m_vPosition = p; }
  const hkvVec3& GetPosition() const { return m_vPosition; }

  // Plays the event from its start (again, when it was playing) and records
  // the start with the manager.
  void Start();
  void Stop();
  // Started, not stopped, and its length not yet over.
  bool IsPlaying() const;
  bool WasStarted() const { return m_bStarted; }
  float GetStartTime() const { return m_fStartTime; }
  // Takes the event out of the manager (it goes when nobody else holds it).
  void Remove();

 private:
  VSmartPtr<VFmodEventProject> m_spProject;
  const VFmodEventDesc* m_pDesc;  // owned by the project
  int m_iFlags;
  VString m_sName;
  hkvVec3 m_vPosition;
  bool m_bStarted = false, m_bStopped = false;
  float m_fStartTime = 0.0f;
};

typedef VSmartPtr<VFmodEvent> VFmodEventPtr;
