// The sound plug-in's manager: loads event projects (stand-in files
// "<project>.fev", docs/formats/sound-project.md), makes sound events from them,
// answers event names by GUID and keeps a record of the events started.
//
// Events are kept by the manager from their creation until they are removed
// (VFmodEvent::Remove) or, once started, have ended and nobody else holds them;
// ended events are let go when the next event is created. Time is the engine
// timer's: an event plays for its length in frame time.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VReentrantList.h"
#include "Base/VString.h"
#include "Sound/VFmodEvent.h"
#include "Sound/VFmodSoundObject.h"

// One started event, as the manager records it.
struct VFmodStartedEvent_t {
  float m_fTime;        // engine timer time of the start
  VString m_sProject;   // "Sounds/DR_Project"
  VString m_sEvent;     // "Player/Swing"
  VString m_sName;      // the event's name text
  float m_fLength;
};

// Data of the manager's event callback: the event, the sound system's callback type
// and, for the sound-definition information, the length of the event's sound.
class VISION_APIFUNC VFmodEventCallbackDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VFmodEventCallbackDataObject_cl(VCallback* sender, VFmodEvent* pEvent, int type, unsigned int soundLengthMs)
      : IVisCallbackDataObject_cl(sender), m_pEvent(pEvent), m_iCallbackType(type), m_uiSoundLengthMs(soundLengthMs) {}
  VFmodEvent* m_pEvent;            // valid during the call
  int m_iCallbackType;             // VFmodManager::EVENT_CALLBACK_*
  unsigned int m_uiSoundLengthMs;  // EVENT_CALLBACK_SOUNDDEF_INFO only
};

class VISION_APIFUNC VFmodManager {
 public:
  // The sound system's event callback types that the stand-in raises.
  enum {
    EVENT_CALLBACK_SOUNDDEF_START = 1,  // the event started playing
    EVENT_CALLBACK_STOLEN = 3,
    EVENT_CALLBACK_FINISHED = 4,        // the event ended or was stopped
    EVENT_CALLBACK_SOUNDDEF_INFO = 8    // the event's sound is known (its length)
  };
  // Raised for every event: started (1, then 8 with the sound's length) when it
  // starts, finished (4) when it is stopped, or at the first frame after its length
  // ran out (Update), or when it starts again while playing.
  VisCallback_cl OnEventCallback;
  void RaiseEventCallback(VFmodEvent* pEvent, int type);
  // Once a frame (the frame driver, before the scene update): tells the event callback
  // of the events whose length ran out.
  void Update();

  enum { MAX_STARTED_RECORDS = 4096 };

  static VFmodManager& GlobalManager();

  // The project of a name ("Sounds/DR_Project" or "Sounds/DR_Project.fev", any letter
  // case or slash), read once from "<name>.fev"; null when it is missing or malformed
  // (one warning names the file; the name is not tried again until DeInit).
  VFmodEventProject* LoadEventProject(const char* name);
  int GetProjectCount() const { return (int)m_Projects.size(); }
  // The loaded project whose file name (without folder and ".fev") is name, any letter case; null when none.
  VFmodEventProject* GetProject(const char* name) const;
  // Loads the project of exactly that ".fev" file (named after the file without
  // ".fev"); null, with a warning, when it is missing or malformed. A project of that
  // name that is loaded already is answered as it is.
  VFmodEventProject* LoadEventProjectFile(const char* file);

  // A new event of the project's "Group/Event", kept by the manager; null when the
  // project or the event is missing. (CreateEventA is the same, under the name the
  // game's Windows build calls.)
  VFmodEvent* CreateEventA(const char* project, const char* groupAndEvent, int flags = 0) {
    return CreateEvent(project, groupAndEvent, flags);
  }
  VFmodEvent* CreateEvent(const char* project, const char* groupAndEvent, int flags = 0);
  int GetEventCount() const { return m_Events.GetCount(); }
  VFmodEvent* GetEvent(int i) const { return m_Events.Get(i); }
  // How many of the manager's events are playing now.
  int GetPlayingEventCount() const;
  void RemoveEvent(VFmodEvent* pEvent);

  // The event of a GUID in the loaded projects (first project in load order); false when none has it.
  bool GetEventByGUID(const FMOD_GUID& guid, VString& groupName, VString& eventName) const;

  // The most recent starts (at most MAX_STARTED_RECORDS), oldest first: a ring that
  // overwrites its oldest record once full.
  int GetStartedEventCount() const { return (int)m_Started.size(); }
  // Start i, from 0 the oldest kept.
  const VFmodStartedEvent_t& GetStartedEvent(int i) const;
  // A copy of the kept starts, oldest first.
  std::vector<VFmodStartedEvent_t> GetStartedEvents() const;
  void ClearStartedEvents();

  // Lets go of every event, sound object and project and forgets the starts (the
  // engine's shut-down).
  void DeInit();

  // Wave-file sound instances. A new sound object of a file that the file layer has,
  // kept by the manager until it is disposed; null when the file does not exist.
  VFmodSoundObject* CreateSoundInstance(const char* szFile, int iResourceFlags, int iInstanceFlags, int iPriority);
  int GetSoundObjectCount() const { return m_SoundObjects.GetCount(); }
  VFmodSoundObject* GetSoundObject(int i) const { return m_SoundObjects.Get(i); }
  void RemoveSoundObject(VFmodSoundObject* pSound);

  // The value the game gives its events' "Country" parameter (the language of the
  // voices); 0 until set.
  void SetCountryParameterValue(float fValue) { m_fCountryValue = fValue; }
  float GetCountryParameterValue() const { return m_fCountryValue; }

  // "{0a1b2c3d-0001-0002-0304-05060708090a}": braces, 8, 4, 4, 4 and 12 hex digits;
  // false (guid untouched) for anything else.
  static bool ParseGUIDText(const char* text, FMOD_GUID& guid);

 private:
  friend class VFmodEvent;
  void RecordStart(const VFmodEvent& e);
  void ReleaseEndedEvents();

  std::vector<VSmartPtr<VFmodEventProject>> m_Projects;
  std::vector<VString> m_MissingProjects;
  // Walked by the update, whose handlers may create, remove or release events.
  VReentrantList<VFmodEvent, VFmodEventPtr> m_Events;
  std::vector<VFmodStartedEvent_t> m_Started;
  size_t m_iOldestStarted = 0;  // the ring's oldest record once it is full
  // Listed and taken out in constant time; the shut-down walks them in place.
  VReentrantList<VFmodSoundObject, VFmodSoundObjectPtr> m_SoundObjects;
  float m_fCountryValue = 0.0f;
};
