/*
 * Runs a line of dialogue from talk file to deletion. LoadXML fills the line from child elements
 * and SaveXML appends them again, both through the Exchange helpers, with faces and speakers
 * stored as names and held as numbers counted from 1. SetTime starts the clock that OnUpdate
 * advances until the line is over. A line and its group point at each other, so every way of
 * destroying a line passes through LeaveGroup, which ends the life record and makes the group
 * forget it. LoadXML checks that record after its virtual calls, since an override may delete the
 * line.
 */
#include "CutScene/Talk/VCinemaTalkObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tinyxml.h>

#include "Base/VDispatch.h"
#include "Base/VLocale.h"
#include "CutScene/Timeline/CutSceneText.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "CutScene/Talk/VSituationTalkObject.h"
#include "CutScene/Talk/VTalkEventList.h"
#include "Vision/VisApiEditor.h"

namespace {
// Face names by value - 1.
const char* const kFaceNames[VCinemaTalkObject::FACE_COUNT] = {
    "Normal",      "Smile",       "Surprise",    "Rage",     "Silhouette", "Special",    "Sorrow",     "Pain",
    "Normal_02",   "Normal_03",   "Smile_02",    "Smile_03", "Surprise_02", "Surprise_03", "Rage_02",  "Rage_03",
    "Rage_04",     "Special_02",  "Special_03",  "Special_04", "Special_05", "Sorrow_02", "Sorrow_03",  "Pain_02",
    "Pain_03",     "Pain_04",     "Silence_01",  "Silence_02", "Shy_01",     "Shy_02",     "ETC_01",     "ETC_02",
    "ETC_03",      "ETC_04",      "ETC_05",      "ETC_06",   "ETC_07",     "ETC_08",     "ETC_09",     "ETC_10"};
// Speaker names of the talk file by value - 1.
const char* const kEntityNames[4] = {"Character", "Mob", "NPC", "DawnSpirit"};
}  // namespace

const char* VCinemaTalkObject::GetFaceName(int value) {
  // Value 40 reads the last entry, "ETC_10"; 0 and 41 both fall back to "Normal".
  return value >= 1 && value <= FACE_COUNT ? kFaceNames[value - 1] : kFaceNames[0];
}

// The match is exact, case included: "Smile" is at index 1 and gives 2, while "smile" gives 1.
int VCinemaTalkObject::GetFaceValue(const char* name) {
  if (name)
    for (int i = 0; i < FACE_COUNT; ++i)
      if (strcmp(name, kFaceNames[i]) == 0) return i + 1;
  return 1;
}

// These are the talk file's names, which differ from the editor's: kind 2 is "Mob" here and
// "Monster" there.
const char* VCinemaTalkObject::GetEntityTypeName(int value) { return value >= 1 && value <= 4 ? kEntityNames[value - 1] : kEntityNames[0]; }

int VCinemaTalkObject::GetEntityTypeValue(const char* name) {
  if (name)
    for (int i = 0; i < 4; ++i)
      if (strcmp(name, kEntityNames[i]) == 0) return i + 1;
  return 1;
}

const char* VCinemaTalkObject::GetTalkTypeName(int type) {
  return type == TALK_OPERATION ? "VOperationTalk" : type == TALK_SITUATION ? "VSituationTalk" : nullptr;
}

// The four virtual forms only forward to the static tables. LoadXML reads through them, so a line
// kind can override the mapping, but SaveXML uses the static tables directly.
const char* VCinemaTalkObject::GetFaceIndex(int value) { return GetFaceName(value); }
int VCinemaTalkObject::GetFaceIndex(const char* name) { return GetFaceValue(name); }
const char* VCinemaTalkObject::GetEntityType(int value) { return GetEntityTypeName(value); }
int VCinemaTalkObject::GetEntityType(const char* name) { return GetEntityTypeValue(name); }

// After a delete the line has already left its group, so this call finds no group and does nothing
// more; it matters for a line destroyed without delete.
VCinemaTalkObject::~VCinemaTalkObject() { LeaveGroup(); }

void VCinemaTalkObject::operator delete(VCinemaTalkObject* pLine, std::destroying_delete_t) {
  // The memory still holds the line while its destructors run: a delete from inside them
  // finds the line gone already.
  if (!pLine->m_Link.m_spLife->alive) return;
  // The start of the complete object, which may differ from pLine in a derived kind. It has to be
  // taken before the destructor runs, because the dynamic type is gone afterwards.
  void* const whole = dynamic_cast<void*>(pLine);
  // Must come before the destructor, so that a derived destructor already finds the line out of
  // its group.
  pLine->LeaveGroup();
  pLine->~VCinemaTalkObject();
  ::operator delete(whole);
}

void VCinemaTalkObject::LeaveGroup() {
  m_Link.m_spLife->alive = false;
  if (VGroupTalkObject* group = m_Link.m_pGroup) {
    // Cleared before the group is told, so a nested call finds no group and does not ask it to
    // forget the line twice.
    m_Link.m_pGroup = nullptr;
    group->ForgetLine(this);
  }
}

bool VCinemaTalkObject::OnUpdate(float dt) {
  m_fElapsed += dt;
  // With a delay of 0.5 and SetTime(2), the line lasts 2.5: steps of 1.0 give false, false, then
  // true at 3.0. A line whose time is 0 is over at its first update with dt of 0 or more.
  return m_fElapsed >= m_fTime;
}

void VCinemaTalkObject::SetTime(float t) {
  if (!std::isfinite(t)) return;
  m_fElapsed = 0.0f;
  // The delay is added here once, so a delay set later counts only from the next SetTime.
  m_fTime = m_fDelayTime + t;
}

void VCinemaTalkObject::SetDelayTime(float v) {
  if (std::isfinite(v)) m_fDelayTime = v;
}

const char* VCinemaTalkObject::GetFmodEvent() {
  // The stored text may still be the marker, which is the member's default; callers get "" for
  // both cases.
  if (m_sFmodEvent.IsEmpty() || strcmp(m_sFmodEvent.AsChar(), EMPTY_EVENT) == 0) return "";
  return m_sFmodEvent.AsChar();
}

int VCinemaTalkObject::GetObjectFaceType() { return VLocale::GetCurrentCodePage() == VLocale::CP_JAPANESE ? m_iFaceTypeJP : m_iFaceType; }

void VCinemaTalkObject::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID != VIS_MSG_EDITOR_GETSTANDARDVALUES || !iParamA || !iParamB) return;
  if (strcmp((const char*)iParamA, "FmodList") != 0) return;
  // Run-time lines list the dialogue project, while the editor's talk entities list
  // "Sounds/DR_Project".
  VTalkEventList::Fill("Sounds/DR_Project_Dialog_District", *(VStrList*)iParamB);
}

// Talk file exchange.

namespace {
TiXmlElement* FirstChild(TiXmlElement* pElement, const char* name) { return pElement ? pElement->FirstChildElement(name) : nullptr; }

// LinkEndChild hands each node to its parent, which frees it, so nothing is deleted here.
void AppendText(TiXmlElement* pElement, const char* name, const char* text) {
  TiXmlElement* child = new TiXmlElement(name);
  child->LinkEndChild(new TiXmlText(text));
  pElement->LinkEndChild(child);
}
}  // namespace

bool VCinemaTalkObject::Exchange_Int(TiXmlElement* pElement, const char* name, int& value, bool bWrite) {
  if (!pElement) return false;
  if (bWrite) {
    // Enough for the longest value, "-2147483648", which takes 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    AppendText(pElement, name, text);
    return true;
  }
  TiXmlElement* e = FirstChild(pElement, name);
  if (!e) return false;
  value = CutSceneText::ToInt(e->GetText());  // an empty element reads as 0
  return true;
}

bool VCinemaTalkObject::Exchange_Float(TiXmlElement* pElement, const char* name, float& value, bool bWrite) {
  if (!pElement) return false;
  if (bWrite) {
    // "%f" of the largest float takes 47 characters.
    char text[64];
    // A value that is not finite is written as 0, so the file never holds "nan" or "inf".
    snprintf(text, sizeof(text), "%f", std::isfinite(value) ? value : 0.0f);
    AppendText(pElement, name, text);
    return true;
  }
  TiXmlElement* e = FirstChild(pElement, name);
  if (!e) return false;
  CutSceneText::ToFloat(e->GetText(), value);  // an empty element reads as 0; not finite: refused
  return true;
}

bool VCinemaTalkObject::Exchange_String(TiXmlElement* pElement, const char* name, VString& value, bool bWrite) {
  if (!pElement) return false;
  if (bWrite) {
    AppendText(pElement, name, CutSceneText::MakeXmlSafe(value));
    return true;
  }
  TiXmlElement* e = FirstChild(pElement, name);
  if (!e) return false;
  // TinyXML gives null for an element without text, hence the check before assigning.
  const char* text = e->GetText();
  value = text ? text : "";  // an empty element reads as the empty text
  return true;
}

bool VCinemaTalkObject::SaveXML(TiXmlElement* pElement) {
  if (!pElement) return false;
  // Null for a type other than 1 or 2; the element is then written with an empty text.
  const char* kind = GetTalkTypeName(m_iType);
  VString type = kind ? kind : "";
  VString entity = GetEntityTypeName(m_iEntityType);
  VString face = GetFaceName(m_iFaceType), faceJP = GetFaceName(m_iFaceTypeJP);
  Exchange_String(pElement, "CinemaTalk_Type", type, true);
  Exchange_Int(pElement, "CinemaTalk_ID", m_iID, true);
  Exchange_Int(pElement, "Maze_EpisodeNumber", m_iEpisodeNumber, true);
  Exchange_Int(pElement, "Quest_ID", m_iQuestID, true);
  Exchange_Int(pElement, "Condition_ID", m_iQuestConditionID, true);
  Exchange_String(pElement, "Entity_Type", entity, true);
  Exchange_Int(pElement, "ObjectTable_ID", m_iTableID, true);
  Exchange_Int(pElement, "SituationStringStep01_ID", m_iSituationStringID, true);
  // Takes the stored text rather than GetFmodEvent, so an unset voice is written as its marker. It
  // goes out as ObjectFmodEventName01 even if it was read from ClassFmodEventName.
  VString voice = m_sFmodEvent.GetString();
  Exchange_String(pElement, "ObjectFmodEventName01", voice, true);
  Exchange_Float(pElement, "NextDelayTime", m_fDelayTime, true);
  Exchange_Int(pElement, "GroupStep", m_iStep, true);
  Exchange_String(pElement, "ObjectFaceType", face, true);
  Exchange_String(pElement, "ObjectFaceType_JP", faceJP, true);
  return true;
}

// A missing number element leaves its member unchanged, whereas a missing speaker or face name is
// looked up as "", which gives 1 in the standard tables.
bool VCinemaTalkObject::LoadXML(int groupID, int type, TiXmlElement* pElement) {
  // The names are read through the line's virtuals: a host's line kind's code. The sweeps
  // hear it as the first of them ends, where the line meets what that code did.
  VDispatchScope callOut(VDispatchScope::HeardLater{});
  // A host's line kind may delete the line there: it is read no further (false), and
  // nothing of it is touched once its life record says it is gone.
  const std::shared_ptr<const VTalkLineLife> life = GetLife();
  m_iGroupID = groupID;
  m_iType = type;
  Exchange_Int(pElement, "CinemaTalk_ID", m_iID, false);
  Exchange_Int(pElement, "Maze_EpisodeNumber", m_iEpisodeNumber, false);
  Exchange_Int(pElement, "Quest_ID", m_iQuestID, false);
  Exchange_Int(pElement, "Condition_ID", m_iQuestConditionID, false);
  VString name;  // a missing element gives the empty name
  Exchange_String(pElement, "Entity_Type", name, false);
  // Kept in a local until the life record is checked, because writing the member straight away
  // could touch a deleted line.
  const int entity = GetEntityType(name.AsChar());
  callOut.Hear();
  if (!life->alive) return false;
  m_iEntityType = entity;
  Exchange_Int(pElement, "ObjectTable_ID", m_iTableID, false);
  Exchange_Int(pElement, "SituationStringStep01_ID", m_iSituationStringID, false);
  VString voice;
  // The class voice comes first. If it is missing, empty or "<<empty>>" and the line has no voice
  // of its own yet, ObjectFmodEventName01 is taken below.
  if (Exchange_String(pElement, "ClassFmodEventName", voice, false)) m_sFmodEvent = voice.AsChar();
  const char* current = GetFmodEvent();
  if (!life->alive) return false;
  if ((!current || !*current) && Exchange_String(pElement, "ObjectFmodEventName01", voice, false)) m_sFmodEvent = voice.AsChar();
  Exchange_Float(pElement, "NextDelayTime", m_fDelayTime, false);
  Exchange_Int(pElement, "GroupStep", m_iStep, false);
  name = "";
  Exchange_String(pElement, "ObjectFaceType", name, false);
  const int face = GetFaceIndex(name.AsChar());
  if (!life->alive) return false;
  m_iFaceType = face;
  // Reset because a missing element leaves the text alone: with ObjectFaceType "Rage" and no JP
  // element, the JP face would otherwise become 4 instead of 1.
  name = "";
  Exchange_String(pElement, "ObjectFaceType_JP", name, false);
  const int faceJP = GetFaceIndex(name.AsChar());
  if (!life->alive) return false;
  m_iFaceTypeJP = faceJP;
  return true;
}

bool VSituationTalkObject::SaveXML(TiXmlElement* pElement) {
  // The base refuses a null element, so nothing is appended then; otherwise the position follows
  // the common elements.
  if (!VCinemaTalkObject::SaveXML(pElement)) return false;
  Exchange_Int(pElement, "SituationPosition", m_iPosition, true);
  return true;
}

bool VSituationTalkObject::LoadXML(int groupID, int type, TiXmlElement* pElement) {
  // Stopping here matters because m_iPosition belongs to the line and must not be written once it
  // is deleted.
  if (!VCinemaTalkObject::LoadXML(groupID, type, pElement)) return false;  // the line went meanwhile
  Exchange_Int(pElement, "SituationPosition", m_iPosition, false);
  return true;
}
