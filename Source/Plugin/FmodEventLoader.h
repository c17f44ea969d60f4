// The sound-event tables: per character model a sound-action file
// "Sounds\ActionData\<name>.xml" (docs/formats/sound-action.md) lists, per
// animation, the sound events to play at given times under given filter
// conditions. The loader keeps the files by key (the file key, or another key
// such as an equaliser code), answers lookups by file and animation, keeps the
// events' names in step with the sound project in the editor, plays a table's
// events along an animation timeline and preloads the events of a file.
// One global instance (GetFmodEventLoader); the tables are emptied at every scene
// unload and hub member 32 names each table before it goes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Plugin/FmodEventInfo.h"
#include "Sound/VFmodTypes.h"

class TiXmlDocument;
class TiXmlElement;

class V_EXPORT FmodEventLoader : public IVisCallbackHandler_cl {
 public:
  // The sound project of timeline playback, and the event files preloading tries in order.
  static constexpr const char* TIMELINE_PROJECT = "Sounds/DR_Project";
  static const char* const PRELOAD_PROJECTS[4];
  // The creation mode of the loader's events.
  enum { EVENT_CREATION_MODE = 4 };

  FmodEventLoader() = default;
  ~FmodEventLoader() override;
  FmodEventLoader(const FmodEventLoader&) = delete;
  FmodEventLoader& operator=(const FmodEventLoader&) = delete;

  // Also the characters' second sound project (CMover::m_sSoundProjectName).
  void SetProjectName(const char* name);
  const char* GetProjectName() const { return m_sProjectName.AsChar(); }
  void SetCurrentClass(const char* name) { m_sCurrentClass = name; }
  const char* GetCurrentClass() const { return m_sCurrentClass.AsChar(); }
  void SetFilterData(uint32_t mask1, uint32_t mask2, uint32_t mask3);
  uint32_t GetFilterData(int i) const { return i >= 0 && i < 3 ? m_dwFilter[i] : 0; }

  // Loads one file under its file key, or under key when that is not empty. In the
  // game a file already loaded is not read again; in the editor the table holds one
  // file at a time. False when the file does not load or its root has no attribute.
  bool LoadFromXML(const char* path, const char* key);
  bool Parsing(TiXmlDocument* pDocument, const char* key);
  void ParsingTrigger(TiXmlElement* pElement, FmodEventData* pData, int version);
  // The filter masks of the old attributes (files of version 100 and older).
  void SetOldFilterData(FmodEventData* pData, int skillLevel, int skillCondition, int chargeLevel, int combatType, VString divergence);
  // Appends a trigger (owned from now on) to the animation of the entry of the file.
  void Add(const char* fileKey, const char* projectName, const char* animation, FmodEventData* pData, const char* key);
  FmodEventInfo* Find(const char* fileKey, const char* key) const;
  bool IsLoad(const char* fileKey, const char* key) const { return Find(fileKey, key) != nullptr; }
  int GetEntryCount() const { return (int)m_Table.size(); }
  // Empties the table; hub member 32 names every entry before it goes.
  void Clear();

  void FmodEventSync(const char* key);
  // In the editor: the trigger's event name follows the sound project's name of its GUID.
  void FmodEventSync(FmodEventData* pData);

  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" to a GUID; a malformed text throws
  // std::logic_error "Unvalid GUID, format should be {00000000-0000-0000-0000-000000000000}".
  static void GetGUID(const char* text, FMOD_GUID& guid);
  // The same without the throw: false (guid untouched) for a malformed text.
  static bool TryGetGUID(const char* text, FMOD_GUID& guid);
  static VString GetGUIDString(const FMOD_GUID& guid);

  // Plays the timeline animation's events whose start time lies after the last
  // time and not after time. An event's start is a call out (the sound manager's
  // handlers): the play ends where the animation's triggers went or the timeline moved on.
  void Update(float time);
  // Hub member 0: the timeline follows the character's new animation.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  const char* GetTimelineClass() const { return m_sTimelineClass.AsChar(); }
  const char* GetTimelineAnimation() const { return m_sTimelineAnimation.AsChar(); }
  float GetLastTimelineTime() const { return m_fLastTimelineTime; }

  // Creates each sound event of the file once (skipping the names in loaded) and
  // appends the names of those that could be made.
  void PreLoadSound(const char* fileKey, std::vector<std::string>& loaded);

 private:
  const FmodEventAnimation* FindTimelineAnimation(const char* timelineClass, const char* animation) const;

  std::map<VString, std::unique_ptr<FmodEventInfo>> m_Table;
  VString m_sCurrentClass;
  VString m_sProjectName;
  float m_fLastTimelineTime = -1.0f;
  VString m_sTimelineClass, m_sTimelineAnimation;
  uint32_t m_iTimelineChanges = 0;  // counts the timeline's moves to another animation
  uint32_t m_dwFilter[3] = {0, 0, 0};
};

// The global sound-event loader.
V_EXPORT FmodEventLoader* GetFmodEventLoader();
