// What the operation and the situation talk entities share: the speaker, the line's
// texts, quest and episode, five voice events and the faces. Each kind lists these
// members among its own properties (VOperationTalk, VSituationTalk).
#pragma once

#include "CutScene/Talk/VCinemaTalk.h"

// Holds the values of one spoken line as the editor edits them, on top of the identifier and group
// of VCinemaTalk. Entity_Type is the value the rest depends on: it is set when the speaker
// property changes, and GetVariableAttributes reads it to lock or hide the properties that do not
// suit that speaker. The derived kinds list these members in their own variable tables, where the
// two macros below save repeating the faces and voices.
class V_EXPORT VCinemaTalkLine : public VCinemaTalk {
 public:
  // Names of the five voice-event properties, in order.
  static const char* const kVoiceProperties[5];
  // Names of the twelve class-face properties, in order.
  static const char* const kClassFaceProperties[12];

  // Runs the base init first, then empties each of the five voice events that still holds
  // "<<empty>>", the default the property macro gives them.
  void InitFunction() override;
  // After the base has handled the change, maps the chosen "Entity_Type" name to 1 to 4:
  // "Character" gives 1 and "DawnSpirit" gives 4.
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  // Changes only the attribute that depends on the speaker; for other properties destInfo stays as
  // the caller passed it.
  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  // The voice-event drop-down (message 11009, list "FmodList") from "Sounds/DR_Project".
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;

  // These three replace the fixed answers of VCinemaTalk (0, 1 and 0) with the edited values, so
  // code holding a base pointer gets this line's own data.
  int GetQuestID() override { return Quest_ID; }
  int GetEntityType() override { return Entity_Type; }
  int GetEntityObjTableID() override { return ObjectTable_ID; }

  // Starts at 1, the same kind VCinemaTalk::GetEntityType answers.
  int Entity_Type = 1;  // speaker kind 1 to 4
  // Hidden in the editor while the speaker kind is 1 or 4.
  int ObjectTable_ID = 0;
  int SituationStringStep01_ID = 0;
  float UITotalTime = 0.0f;
  int Quest_ID = 0;
  int Maze_EpisodeNumber = 0;
  // ClassFmodEventName can be edited only for speaker kinds 1 and 4; the four Object events are
  // not locked by the speaker kind.
  VString ObjectFmodEventName01, ObjectFmodEventName02, ObjectFmodEventName03, ObjectFmodResumeEventName, ClassFmodEventName;
  // The class faces are read-only unless the speaker kind is 1 or 4. These members start at 0,
  // whereas the run-time line, VCinemaTalkObject, counts its faces from 1.
  int USERSTEP01_PC_A = 0, USERSTEP01_PC_B = 0, USERSTEP01_PC_C = 0, USERSTEP01_PC_D = 0, USERSTEP01_PC_E = 0, USERSTEP01_PC_F = 0;
  int USERSTEP02_PC_A = 0, USERSTEP02_PC_B = 0, USERSTEP02_PC_C = 0, USERSTEP02_PC_D = 0, USERSTEP02_PC_E = 0, USERSTEP02_PC_F = 0;
  // The opposite of the class faces: read-only for speaker kinds 1 and 4, open for 2 and 3.
  int ObjectFaceType = 0;
};

// The properties every line kind lists after its own category-2 values.
#define DEFINE_CINEMA_TALK_LINE_FACES_AND_VOICES(C)                                                                                \
  DEFINE_CATEGORY(C, "3. ClassFaceTypeStep01")                                                                                    \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP01_PC_A, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step01)PC_A")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP01_PC_B, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step01)PC_B")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP01_PC_C, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step01)PC_C")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP01_PC_D, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step01)PC_D")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP01_PC_E, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step01)PC_E")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP01_PC_F, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step01)PC_F")            \
  DEFINE_CATEGORY(C, "3. ClassFaceTypeStep02")                                                                                    \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP02_PC_A, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step02)PC_A")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP02_PC_B, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step02)PC_B")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP02_PC_C, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step02)PC_C")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP02_PC_D, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step02)PC_D")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP02_PC_E, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step02)PC_E")            \
  DEFINE_VAR_ENUM_AND_NAME(C, USERSTEP02_PC_F, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0, "(Step02)PC_F")            \
  DEFINE_CATEGORY(C, "3. ObjectFaceType")                                                                                         \
  DEFINE_VAR_ENUM(C, ObjectFaceType, "select face type", "Normal", VCINEMA_TALK_FACES, 0, 0)                                       \
  DEFINE_CATEGORY(C, "4. Fmod Event Properties")                                                                                  \
  DEFINE_VAR_VSTRING(C, ObjectFmodEventName01, "input fmod event for play sound.", "<<empty>>", 512, 0, "dropdownlist(FmodList)")  \
  DEFINE_VAR_VSTRING(C, ObjectFmodEventName02, "input fmod event for play sound.", "<<empty>>", 512, 0, "dropdownlist(FmodList)")  \
  DEFINE_VAR_VSTRING(C, ObjectFmodEventName03, "input fmod event for play sound.", "<<empty>>", 512, 0, "dropdownlist(FmodList)")  \
  DEFINE_VAR_VSTRING(C, ObjectFmodResumeEventName, "input fmod event for play sound.", "<<empty>>", 512, 0, "dropdownlist(FmodList)") \
  DEFINE_VAR_VSTRING(C, ClassFmodEventName, "input fmod event for play sound.", "<<empty>>", 512, 0, "dropdownlist(FmodList)")

// The face list of the editor's face properties (spelt as the editor has it).
#define VCINEMA_TALK_FACES "Normal,Smile,Surpise,Rage,Silhouette,Special,Sorrow,Pain"
