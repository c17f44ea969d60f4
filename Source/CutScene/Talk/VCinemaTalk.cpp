/*
 * Base of the talk entities placed in the editor. The talk's identifier and group are its archived
 * data, read back in the order they were written. A property edit is first vetted by
 * OnVariableValueChanging, then followed up by OnVariableValueChanged, which turns the marker
 * "<<empty>>" into an empty text. ClearEmptyTexts does the same for derived kinds over a list of
 * their texts.
 */
#include "CutScene/Talk/VCinemaTalk.h"

#include <cstring>

#include "Base/VArchive.h"
#include "CutScene/Timeline/CutSceneText.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

V_IMPLEMENT_SERIAL(VCinemaTalk, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VCinemaTalk, VisBaseEntity_cl, "cinema talk", 0, "DawnReaver CinemaTalk")
  DEFINE_CATEGORY(VCinemaTalk, "1. VCinemaTalk Properties")
  DEFINE_VAR_INT(VCinemaTalk, CinemaTalk_ID, "input cinematalk unique id", "0", 0, 0)
  DEFINE_VAR_INT(VCinemaTalk, CinemaTalk_GroupID, "input cinematalk group id", "0", 0, 0)
END_VAR_TABLE

void VCinemaTalk::Serialize(VArchive& ar) {
  // Goes straight to VTypedObject, so this method archives nothing of VisBaseEntity_cl's own.
  VTypedObject::Serialize(ar);
  if (ar.IsLoading()) {
    // Read into locals first, so an archive that fails midway leaves both members as they were.
    int32_t id = 0, group = 0;
    ar >> id >> group;
    if (ar.IsInErrorState()) return;
    CinemaTalk_ID = id;
    CinemaTalk_GroupID = group;
  } else {
    ar << (int32_t)CinemaTalk_ID << (int32_t)CinemaTalk_GroupID;
  }
}

void VCinemaTalk::InitFunction() {
  SetVisibleBitmask(0);
  SetLightInfluenceBitMask(0);
  RemoveObjectFlag(CLEARED_OBJECT_FLAGS);
  VisBaseEntity_cl::InitFunction();
}

VChangeResult_e VCinemaTalk::OnVariableValueChanging(VisVariable_cl* pVar, const char* value) {
  if (!Vision::Editor.IsInEditor() || !pVar || strcmp(pVar->GetName(), "CinemaTalk_ID") != 0) return VCHANGE_IS_ALLOWED;
  // The limit itself passes: 10000000 is accepted, 10000001 is refused.
  if (CutSceneText::ToInt(value) > MAX_TALK_ID) {
    MessageBoxA(nullptr, "ID는 천만 이상을 넘길 수 없습니다.", "경고", MB_ICONWARNING);
    return VCHANGE_IS_NOT_ALLOWED;
  }
  return VCHANGE_IS_ALLOWED;
}

void VCinemaTalk::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  VisBaseEntity_cl::OnVariableValueChanged(pVar, value);
  // Only the exact marker goes further, and only a VString property is emptied below.
  if (!pVar || !value || strcmp(value, VCinemaTalkObject::EMPTY_EVENT) != 0) return;
  // The member the property edits holds "<<empty>>" now: it is emptied.
  if (pVar->GetStorage() == VVARSTORE_VSTRING)
    if (auto* text = static_cast<VString*>(pVar->GetMemberAddress(this))) *text = "";
}

void VCinemaTalk::ClearEmptyTexts(VString* texts[], int count) {
  for (int i = 0; i < count; ++i)
    if (strcmp(*texts[i], VCinemaTalkObject::EMPTY_EVENT) == 0) *texts[i] = "";
}
