// A sound event project: the events a sound designer made, in groups, each with
// its name, its GUID and its length. Stand-in file: XML, docs/formats/sound-project.md.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Sound/VFmodTypes.h"

class TiXmlElement;

// A parameter of an event: its name and the range its value may take.
struct VFmodEventParameterDesc {
  VString m_sName;
  float m_fMin = 0.0f, m_fMax = 1.0f;
};

struct VFmodEventDesc {
  VString m_sGroup;      // "Player"
  VString m_sName;       // "Swing"
  VString m_sFullName;   // "Player/Swing"
  FMOD_GUID m_Guid = {};
  bool m_bHasGuid = false;
  float m_fLength = 0.0f;  // seconds, 0 or more
  bool m_bLoop = false;    // plays on until stopped; its length is one pass
  VString m_sCategory;     // the sound designer's category ("CinemaTalk"), empty when none
  std::vector<VFmodEventParameterDesc> m_Parameters;
};

// A group of events as the sound designer made it: a group holds either subgroups
// or events (indices into the project's events), in the order of the file.
struct VFmodEventGroupDesc {
  VString m_sName;
  std::vector<VFmodEventGroupDesc> m_Subgroups;
  std::vector<int> m_Events;
};

class VISION_APIFUNC VFmodEventProject : public VRefCounter {
 public:
  // The most parameters an event may have.
  static constexpr int MAX_EVENT_PARAMETERS = 32;
  // name: the project's name as users write it, without ".fev" ("Sounds/DR_Project").
  explicit VFmodEventProject(const char* name) : m_sName(name) {}

  const char* GetName() const { return m_sName.AsChar(); }
  // Reads the project's file; false (warning written, nothing kept) when it is
  // missing or malformed.
  bool LoadFromFile(const char* path);
  // Parses a project text; false on any malformed part (error text set, nothing kept).
  bool LoadFromText(const char* text, size_t length, std::string* pError);

  int GetEventCount() const { return (int)m_Events.size(); }
  const VFmodEventDesc* GetEvent(int i) const { return i >= 0 && i < GetEventCount() ? &m_Events[(size_t)i] : nullptr; }
  // "Group/Event", letter case ignored; null when the project has no such event.
  const VFmodEventDesc* FindEvent(const char* groupAndEvent) const;
  const VFmodEventDesc* FindEventByGUID(const FMOD_GUID& guid) const;
  // The top-level event groups, in file order.
  int GetGroupCount() const { return (int)m_Groups.size(); }
  const VFmodEventGroupDesc* GetGroup(int i) const { return i >= 0 && i < GetGroupCount() ? &m_Groups[(size_t)i] : nullptr; }
  // Deepest group nesting a file may have, and most groups in all.
  static constexpr int MAX_GROUP_DEPTH = 16;
  static constexpr int MAX_GROUPS = 4096;

 private:
  bool ReadGroup(const TiXmlElement* group, const std::string& prefix, int depth, int& groups, std::vector<VFmodEventDesc>& out,
                 VFmodEventGroupDesc& tree, std::string* pError) const;
  static std::string LowerCase(const char* text);

  VString m_sName;
  std::vector<VFmodEventDesc> m_Events;
  std::vector<VFmodEventGroupDesc> m_Groups;
  std::unordered_map<std::string, size_t> m_Index;  // lower-case "group/event" -> first event of that name
};
