/*
 * Box of type 7 that holds a sector's settings. They are published as editor variables, and
 * ApplyInfo overwrites them from a VSectorBoxInfo record. When one of the five step ratios is
 * edited, OnVariableValueChanging decides whether the new value is let through.
 */
#include "EventObjects/VSectorBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VSectorBoxInfo.h"
#include "Base/VStringUtil.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

// The enum item lists repeat those in VSectorBoxInfo, and ApplyInfo copies the enum numbers
// unchanged, so both lists must keep the same order. The step variables count from 1 while the
// array counts from 0: "m_iConditionKillRatio_1Step" is element 0.
START_VAR_TABLE_BUILDER(VSectorBox, VEventBox)
  DEFINE_EVENT_VAR(VSectorBox, m_eType, "m_eType", VULPTYPE_ENUM, "Type", "General", "General,Boss", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_szEnterLua, "m_szEnterLua", VULPTYPE_VSTRING, "EnterLua", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_eClearType, "m_eClearType", VULPTYPE_ENUM, "ClearType", "Kill", "Kill,Always,None,Kill_Perpect,ModeClear", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iClearKillRatio, "m_iClearKillRatio", VULPTYPE_INT, "0", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_szClearLua, "m_szClearLua", VULPTYPE_VSTRING, "ClearLua", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iSectorTitle, "m_iSectorTitle", VULPTYPE_INT, "Title to be displayed on the screen when entering the sector", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iSectorExitType, "m_iSectorExitType", VULPTYPE_ENUM, "Type of exit sector", "Portal", "Portal,Gate", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iSectorExitID, "m_iSectorExitID", VULPTYPE_INT, "ID of exit sector", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iRelativeSectorID, "m_iRelativeSectorID", VULPTYPE_INT, "ID of ralative sector(for monster spwan)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iConditionKillRatio[0], "m_iConditionKillRatio_1Step", VULPTYPE_INT, "Sectors within the monster kill ratio(1Step)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iConditionKillRatio[1], "m_iConditionKillRatio_2Step", VULPTYPE_INT, "Sectors within the monster kill ratio(2Step)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iConditionKillRatio[2], "m_iConditionKillRatio_3Step", VULPTYPE_INT, "Sectors within the monster kill ratio(3Step)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iConditionKillRatio[3], "m_iConditionKillRatio_4Step", VULPTYPE_INT, "Sectors within the monster kill ratio(4Step)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VSectorBox, m_iConditionKillRatio[4], "m_iConditionKillRatio_5Step", VULPTYPE_INT, "Sectors within the monster kill ratio(5Step)", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VSectorBox::VSectorBox(const char* szUnused) : VEventBox(7, szUnused) {}

VSectorBox::~VSectorBox() = default;

bool VSectorBox::ApplyInfo(const VEventObjectInfo& info) {
  // Until this has confirmed a box record of type 7, the cast below is not valid; on false no
  // sector field has changed.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 7)) return false;
  const VSectorBoxInfo& r = static_cast<const VSectorBoxInfo&>(info);
  m_eType = r.m_eType;
  m_szEnterLua = r.m_szEnterLua;
  m_eClearType = r.m_eClearType;
  m_iClearKillRatio = r.m_iClearKillRatio;
  m_szClearLua = r.m_szClearLua;
  m_iSectorTitle = r.m_iSectorTitle;
  m_iSectorExitType = r.m_iSectorExitType;
  m_iSectorExitID = r.m_iSectorExitID;
  m_iRelativeSectorID = r.m_iRelativeSectorID;
  for (int i = 0; i < 5; ++i) m_iConditionKillRatio[i] = r.m_iConditionKillRatio[i];
  return true;
}

// Vets only the five step ratios, and only inside the editor. Outside it, or with a null variable
// or value, the change is allowed unchecked.
VChangeResult_e VSectorBox::OnVariableValueChanging(VisVariable_cl* pVar, const char* value) {
  if (!Vision::Editor.IsInEditor() || !pVar || !value) return VCHANGE_IS_ALLOWED;
  for (int n = 1; n <= 5; ++n) {
    char name[64];
    // Builds the names given in the variable table, so a rename there has to be made here too. For
    // n = 3 this yields "m_iConditionKillRatio_3Step", 27 characters, well within the buffer.
    snprintf(name, sizeof(name), "m_iConditionKillRatio_%dStep", n);
    if (strcmp(pVar->GetName(), name) != 0) continue;
    int32_t ratio = 0;
    // Text that does not parse is refused. The unsigned cast lets one comparison cover both ends:
    // -1 becomes 4294967295 and fails, while 0 and 100 pass.
    if (!VStringUtil::ParseInt(value, ratio) || (uint32_t)ratio > 100u) {
      // The text says that only numbers from 0 to 100 can be entered. The call waits until the
      // user closes the box.
      MessageBoxA(nullptr, "0 ~ 100 까지의 수만 입력 할 수 있습니다.", "경고", MB_OK | MB_ICONWARNING);
      return VCHANGE_IS_NOT_ALLOWED;
    }
  }
  // Reached by variables with other names and by a step ratio in range, which matches no later
  // name in the loop.
  return VCHANGE_IS_ALLOWED;
}
