// One line of dialogue at run time: who speaks (speaker kind and table row), which
// text and voice, which face, its place in the talk group and its timing. The talk
// group reads and writes lines from and to talk files (docs/formats/talk-file.md);
// the host may also build lines with the constructors and setters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "Base/VString.h"
#include "CutScene/Talk/VTalkVoiceName.h"

class TiXmlElement;
class VGroupTalkObject;

// Whether a talk line still lives; the record outlives the line. It reads gone from the
// moment the line's deletion starts (or, for a line destroyed without delete, from its
// destructor on). Whoever calls into a line's own code (a host's line kind may destroy
// itself, or its group, there) looks at it before touching the line again.
struct VTalkLineLife {
  bool alive = true;
};

class V_EXPORT VCinemaTalkObject {
 public:
  // Talk kinds.
  enum { TALK_OPERATION = 1, TALK_SITUATION = 2 };
  // Speaker kinds (entity types).
  enum { ENTITY_CHARACTER = 1, ENTITY_MOB = 2, ENTITY_NPC = 3, ENTITY_DAWNSPIRIT = 4 };
  static constexpr int FACE_COUNT = 40;
  // The editor's value of a voice event that is not set.
  static constexpr const char* EMPTY_EVENT = "<<empty>>";

  VCinemaTalkObject() = default;
  VCinemaTalkObject(const VCinemaTalkObject&) = default;
  VCinemaTalkObject& operator=(const VCinemaTalkObject&) = default;
  // A line destroyed by anybody but its group leaves the group (VGroupTalkObject forgets it).
  virtual ~VCinemaTalkObject();
  // Deleting a line (delete, whoever deletes it) ends its life record and takes it out of
  // its group before any destructor runs, its own kind's too: from then on the group
  // neither plays, asks nor deletes it, and GetTalkGroup() answers null. So a line kind's
  // destructor may delete or clear the group that held it, or delete other lines: the line
  // is deleted once. A delete of a line whose deletion runs already does nothing.
  void operator delete(VCinemaTalkObject* pLine, std::destroying_delete_t);
  // Lines are made by the plain new (or placed); a line kind aligned beyond what the plain
  // new gives is not made by new: its deletion above could not give its memory back.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void* operator new(std::size_t, std::align_val_t) = delete;
  // What a new gives back when the line's constructor (its kind's) throws: the deletion
  // above is for a line that was made, so the memory of one that never was goes here.
  // A delete of a line takes the deletion above, never this.
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }
  static void operator delete(void*, void*) noexcept {}

  // Appends the line's child elements to a "VCinemaTalk" element.
  virtual bool SaveXML(TiXmlElement* pElement);
  // Reads the line's child elements; group ID and type are the talk group's. Runs as a
  // call out: the names are read through GetEntityType, GetFmodEvent and GetFaceIndex,
  // which a line kind may override. A line deleted there (its life record) is read no
  // further and touched no more: false.
  virtual bool LoadXML(int groupID, int type, TiXmlElement* pElement);

  // Face names 1 "Normal" to 40 "ETC_10": a value not in the table gives "Normal",
  // a name not in it (or null) gives 1.
  virtual const char* GetFaceIndex(int value);
  virtual int GetFaceIndex(const char* name);
  virtual int GetEntityType() { return m_iEntityType; }
  // Speaker names of the talk file: 1 "Character", 2 "Mob", 3 "NPC", 4 "DawnSpirit";
  // a value not in the table gives "Character", a name not in it (or null) 1.
  virtual const char* GetEntityType(int value);
  virtual int GetEntityType(const char* name);

  virtual void Begin() {}
  // elapsed += dt; true once the line has run its time.
  virtual bool OnUpdate(float dt);
  // The line lasts its delay plus t from now. A time that is not finite is refused.
  virtual void SetTime(float t);
  virtual float GetTime() { return m_fTime; }
  // The voice-event drop-down of the editor (message 11009, list "FmodList") from
  // the dialogue project.
  virtual void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB);

  virtual int GetID() { return m_iID; }
  virtual void SetID(int v) { m_iID = v; }
  virtual int GetGroupID() { return m_iGroupID; }
  virtual void SetGroupID(int v) { m_iGroupID = v; }
  virtual int GetType() { return m_iType; }
  virtual void SetType(int v) { m_iType = v; }
  virtual void SetEntityType(int v) { m_iEntityType = v; }
  virtual int GetEpisodeNumber() { return m_iEpisodeNumber; }
  virtual void SetEpisodeNumber(int v) { m_iEpisodeNumber = v; }
  virtual int GetQuestID() { return m_iQuestID; }
  virtual void SetQuestID(int v) { m_iQuestID = v; }
  virtual int GetQuestConditionID() { return m_iQuestConditionID; }
  virtual void SetQuestConditionID(int v) { m_iQuestConditionID = v; }
  virtual int GetTableID() { return m_iTableID; }
  virtual void SetTableID(int v) { m_iTableID = v; }
  virtual int GetSituationStringID() { return m_iSituationStringID; }
  virtual void SetSituationStringID(int v) { m_iSituationStringID = v; }
  // The voice event's name; "" when it is not set (empty or "<<empty>>").
  virtual const char* GetFmodEvent();
  virtual void SetFmodEvent(const char* name) { m_sFmodEvent = name ? name : ""; }
  virtual float GetDelayTime() { return m_fDelayTime; }
  // A delay that is not finite is refused.
  virtual void SetDelayTime(float v);
  virtual int GetStep() { return m_iStep; }
  virtual void SetStep(int v) { m_iStep = v; }
  // The JP face while the engine's code page is 932, else the face.
  virtual int GetObjectFaceType();
  virtual void SetObjectFaceType(int v) { m_iFaceType = v; }
  virtual int GetObjectFaceTypeJP() { return m_iFaceTypeJP; }
  virtual void SetObjectFaceTypeJP(int v) { m_iFaceTypeJP = v; }

  void InitTime() { m_fElapsed = 0.0f; }
  float GetElapsed() const { return m_fElapsed; }
  // The voice event as stored ("<<empty>>" included).
  const VString& GetFmodEventRaw() const { return m_sFmodEvent.GetString(); }
  // The line's life record (VTalkLineLife), and the group that holds the line (none when none).
  std::shared_ptr<const VTalkLineLife> GetLife() const { return m_Link.m_spLife; }
  VGroupTalkObject* GetTalkGroup() const { return m_Link.m_pGroup; }

  // Child elements of the talk file: writing appends a child holding the value as its
  // text; reading takes the text of the first child of exactly that name (an empty
  // element reads as the empty text) and leaves the value when there is none.
  static bool Exchange_Int(TiXmlElement* pElement, const char* name, int& value, bool bWrite);
  static bool Exchange_Float(TiXmlElement* pElement, const char* name, float& value, bool bWrite);
  static bool Exchange_String(TiXmlElement* pElement, const char* name, VString& value, bool bWrite);

  static const char* GetFaceName(int value);
  static int GetFaceValue(const char* name);
  static const char* GetEntityTypeName(int value);
  static int GetEntityTypeValue(const char* name);
  // The talk kind's element text: "VOperationTalk" (1), "VSituationTalk" (2), else null.
  static const char* GetTalkTypeName(int type);

 protected:
  int32_t m_iID = -1;
  int32_t m_iGroupID = -1;
  int32_t m_iType = TALK_OPERATION;
  int32_t m_iEntityType = ENTITY_CHARACTER;
  int32_t m_iEpisodeNumber = -1;
  int32_t m_iQuestID = -1;
  int32_t m_iQuestConditionID = 0;
  int32_t m_iTableID = -1;
  int32_t m_iSituationStringID = -1;
  VTalkVoiceName m_sFmodEvent = EMPTY_EVENT;
  float m_fDelayTime = 0.0f;
  int32_t m_iStep = -1;
  int32_t m_iFaceType = 1;
  int32_t m_iFaceTypeJP = 1;
  float m_fElapsed = 0.0f;
  float m_fTime = 0.0f;

 private:
  friend class VGroupTalkObject;
  // Ends the life record and leaves the group that holds the line (it forgets the line).
  void LeaveGroup();
  // The line's tie to its group and its life record: a line made as a copy is another
  // line, outside any group; a line assigned another's values stays itself, in its group.
  struct Link {
    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }
    std::shared_ptr<VTalkLineLife> m_spLife = std::make_shared<VTalkLineLife>();
    VGroupTalkObject* m_pGroup = nullptr;
  };
  Link m_Link;
};
