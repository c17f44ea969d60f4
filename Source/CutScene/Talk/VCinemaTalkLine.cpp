/*
 * Editor behaviour shared by the spoken lines. The speaker kind in Entity_Type steers it: choosing
 * a speaker name sets the kind, and the kind then decides which table, face and voice properties
 * can be edited. Voice texts still holding the editor's marker are emptied at init.
 */
#include "CutScene/Talk/VCinemaTalkLine.h"

#include <cstring>

#include "CutScene/Talk/VTalkEventList.h"
#include "Vision/VisApiEditor.h"
#include "Vision/Vision.h"

const char* const VCinemaTalkLine::kVoiceProperties[5] = {"ObjectFmodEventName01", "ObjectFmodEventName02", "ObjectFmodEventName03",
                                                          "ObjectFmodResumeEventName", "ClassFmodEventName"};
// GetVariableAttributes walks this table, so a class face left out of it would not be locked for
// speakers 2 and 3.
const char* const VCinemaTalkLine::kClassFaceProperties[12] = {
    "USERSTEP01_PC_A", "USERSTEP01_PC_B", "USERSTEP01_PC_C", "USERSTEP01_PC_D", "USERSTEP01_PC_E", "USERSTEP01_PC_F",
    "USERSTEP02_PC_A", "USERSTEP02_PC_B", "USERSTEP02_PC_C", "USERSTEP02_PC_D", "USERSTEP02_PC_E", "USERSTEP02_PC_F"};

namespace {
// The editor's speaker names by speaker kind - 1.
const char* const kEditorSpeakers[4] = {"Character", "Monster", "Npc", "DawnSpirit"};
}  // namespace

void VCinemaTalkLine::InitFunction() {
  VCinemaTalk::InitFunction();
  // The count passed below must match this list.
  VString* voices[] = {&ObjectFmodEventName01, &ObjectFmodEventName02, &ObjectFmodEventName03, &ObjectFmodResumeEventName, &ClassFmodEventName};
  ClearEmptyTexts(voices, 5);
}

void VCinemaTalkLine::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  VCinemaTalk::OnVariableValueChanged(pVar, value);
  if (!pVar || !value || strcmp(pVar->GetName(), "Entity_Type") != 0) return;
  // "Npc" is at index 2 and gives 3; a name not in the table leaves the kind as it is.
  for (int i = 0; i < 4; ++i)
    if (strcmp(value, kEditorSpeakers[i]) == 0) Entity_Type = i + 1;
}

void VCinemaTalkLine::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (!pVariable) return;
  const char* name = pVariable->GetName();
  // Kinds 1 and 4 use the class voice and class faces; kinds 2 and 3 use a table row and the
  // object face. So each group of properties is locked or hidden for the other speakers.
  const bool player = Entity_Type == 1 || Entity_Type == 4;
  if (strcmp(name, "ObjectTable_ID") == 0) {
    destInfo.m_bHidden = player;
  } else if (strcmp(name, "ObjectFaceType") == 0) {
    destInfo.m_bReadOnly = player;
  } else if (strcmp(name, "ClassFmodEventName") == 0) {
    destInfo.m_bReadOnly = !player;
  } else {
    for (const char* face : kClassFaceProperties)
      if (strcmp(name, face) == 0) destInfo.m_bReadOnly = !player;
  }
}

void VCinemaTalkLine::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  VCinemaTalk::MessageFunction(iID, iParamA, iParamB);
  if (iID != VIS_MSG_EDITOR_GETSTANDARDVALUES || !Vision::Editor.IsInEditor() || !iParamA || !iParamB) return;
  if (strcmp((const char*)iParamA, "FmodList") != 0) return;
  VTalkEventList::Fill("Sounds/DR_Project", *(VStrList*)iParamB);
}
