/*
 * Gives a monster spawn box its editor variables and fills it from a stored record. ApplyInfo
 * copies a record of box type 1 into the fields, while the variable table exposes those fields by
 * name. The editor hooks rely on these names: OnVariableValueChanging refuses a bad step, and
 * GetVariableAttributes hides or locks variables according to the box's current content. The ten
 * slots live in three parallel arrays, so index i of the type, monster ID and chance arrays
 * describes one slot. No monsters are created here; the code holds and guards the settings.
 */
#include "EventObjects/VMonsterSpawnBox.h"

#include <cstdio>
#include <cstring>

#include "EventObjects/VMonsterSpawnInfo.h"
#include "Base/VStringUtil.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

// Variable names count slots from 1 while the arrays count from 0, so m_iMonsterID[9] appears as
// "m_iMonsterID10". Keep the names in step with the code below, which finds variables by comparing
// or parsing these strings; a renamed entry would silently lose its check or its read-only state.
// The enum defaults are item names, and the matching field holds the item's position counted from
// 0: "Immediate" is the second item of "Disable,Immediate,WaitSignal", which is why
// m_eCreationCondition starts at 1 in the class.
START_VAR_TABLE_BUILDER(VMonsterSpawnBox, VEventBox)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[0], "m_eType1", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[0], "m_iMonsterID1", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[0], "m_iChance1", VULPTYPE_INT, "Monster Chance(0~10000)", "10000", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[1], "m_eType2", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[1], "m_iMonsterID2", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[1], "m_iChance2", VULPTYPE_INT, "Monster Chance(0~10000)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[2], "m_eType3", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[2], "m_iMonsterID3", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[2], "m_iChance3", VULPTYPE_INT, "Monster Chance(0~10000)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[3], "m_eType4", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[3], "m_iMonsterID4", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[3], "m_iChance4", VULPTYPE_INT, "Monster Chance(0~10000)", "10000", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[4], "m_eType5", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[4], "m_iMonsterID5", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[4], "m_iChance5", VULPTYPE_INT, "Monster Chance(0~10000)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[5], "m_eType6", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[5], "m_iMonsterID6", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[5], "m_iChance6", VULPTYPE_INT, "Monster Chance(0~10000)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[6], "m_eType7", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[6], "m_iMonsterID7", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[6], "m_iChance7", VULPTYPE_INT, "Monster Chance(0~10000)", "10000", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[7], "m_eType8", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[7], "m_iMonsterID8", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[7], "m_iChance8", VULPTYPE_INT, "Monster Chance(0~10000)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[8], "m_eType9", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[8], "m_iMonsterID9", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[8], "m_iChance9", VULPTYPE_INT, "Monster Chance(0~10000)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eType[9], "m_eType10", VULPTYPE_ENUM, "Monster Spawn Type", "Monster", "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMonsterID[9], "m_iMonsterID10", VULPTYPE_INT, "Monster ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iChance[9], "m_iChance10", VULPTYPE_INT, "Monster Chance(0~10000)", "10000", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eCreationPositionType, "m_eCreationPositionType", VULPTYPE_ENUM, "Creation Position Type", "Center", "Center,Random,Sort", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eMoveType, "m_eMoveType", VULPTYPE_ENUM, "Move Type", "Static", "Static,Free", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eCreationCondition, "m_eCreationCondition", VULPTYPE_ENUM, "Condition of Creation", "Immediate", "Disable,Immediate,WaitSignal", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_CreationEffectFile, "m_CreationEffectFile", VULPTYPE_VSTRING, "EffectFile", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_fWaitCreationDelayTime, "m_fWaitCreationDelayTime", VULPTYPE_FLOAT, "If Condition of Creation is 'WaitSignal', Determine whether the signal being generated in a few seconds", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_fWaitCreationSequenceTime, "m_fWaitCreationSequenceTime", VULPTYPE_FLOAT, "If Condition of Creation is 'WaitSignal', Determines whether every few seconds sequentially generated", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iWaitCreationMaxWave, "m_iWaitCreationMaxWave", VULPTYPE_INT, "If Condition of Creation is 'WaitSignal', Not waiting for the signal to determine the maximum of times.", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iMaxEntityCount, "m_iMaxEntityCount", VULPTYPE_INT, "The maximum number of objects that can be created. If Condition of Creation is 'WaitSignal', And let not exceed more than the maximum number of objects when creating objects.", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eWaitCreationSequenceType, "m_eWaitCreationSequenceType", VULPTYPE_ENUM, "Whether the spins in order from 1 to 3 monsters that spawn at a time set when you create a sequence generated.", "All", "All,OnebyOne,OnlyOne", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iWaypoint, "m_iWaypoint", VULPTYPE_INT, "Waypoint ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iAggroGroupID, "m_iAggroGroupID", VULPTYPE_INT, "AggroGroupID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iAggroDistance, "m_iAggroDistance", VULPTYPE_INT, "AggroDistance", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iAggroMaxCount, "m_iAggroMaxCount", VULPTYPE_INT, "AggroMaxCount", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_fLookRatio, "m_fLookRatio", VULPTYPE_FLOAT, "Multiplying the value of Sight", "1.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_bShowSight, "m_bShowSight", VULPTYPE_BOOL, "View the sight will be displayed?", "FALSE", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_szObjectKey, "m_szObjectKey", VULPTYPE_VSTRING, "ObjectKey", "", nullptr, 0, 512, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eScriptType, "m_eScriptType", VULPTYPE_ENUM, "Scene script call type", "None", "None,Spawn,HP", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iCheckScriptHP[0], "m_iCheckScriptHP1", VULPTYPE_INT, "if Scene script call type is HP, the event box being run. HP(100 = 100%)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iCheckScriptHP[1], "m_iCheckScriptHP2", VULPTYPE_INT, "if Scene script call type is HP, the event box being run. HP(100 = 100%)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iCheckScriptHP[2], "m_iCheckScriptHP3", VULPTYPE_INT, "if Scene script call type is HP, the event box being run. HP(100 = 100%)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iCheckScriptHP[3], "m_iCheckScriptHP4", VULPTYPE_INT, "if Scene script call type is HP, the event box being run. HP(100 = 100%)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iCheckScriptHP[4], "m_iCheckScriptHP5", VULPTYPE_INT, "if Scene script call type is HP, the event box being run. HP(100 = 100%)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iSectorID, "m_iSectorID", VULPTYPE_INT, "ID of the associated sectors(auto editable)", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_ChangeSpawnAction, "m_ChangeSpawnAction", VULPTYPE_VSTRING, "Enter the name you used when creating the spawn action.", "", nullptr, 0, 512, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_ProtectionTarget, "m_ProtectionTarget", VULPTYPE_INT, "Specifies the ID of the destination specified by the box spawn protected.", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_RespawnTime, "m_RespawnTime", VULPTYPE_FLOAT, "Unit [ms] (Specifies whether to create a monster, who died after a few seconds. Value of 0 is not used for the responder.)", "1.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iStep, "m_iStep", VULPTYPE_INT, "Step index of monster spawn", "1", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_eRespawnType, "m_eRespawnType", VULPTYPE_ENUM, "Monster Respawn Type", "None", "None,Quest", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iRespawnCondition, "m_iRespawnCondition", VULPTYPE_INT, "Respawn Condition ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VMonsterSpawnBox, m_iGroupID, "m_iGroupID", VULPTYPE_INT, "GroupID", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VMonsterSpawnBox::VMonsterSpawnBox(const char* szUnused) : VEventBox(1, szUnused) {
  // The array initializer leaves all chances at 0. Raising slot 1 to 10000, the top of the 0 to
  // 10000 range, gives a new box one slot with full chance, in line with the table default for
  // m_iChance1.
  m_iChance[0] = 10000;
  // Opaque blue; the portal box sets green in the same field.
  m_ColorLDR = VColorRef(0, 0, 255, 255);
}

VMonsterSpawnBox::~VMonsterSpawnBox() = default;

// Loads the box from a record and returns false, before any spawn field has been touched, when the
// record is of another kind. It assigns plain fields, so the editor check in
// OnVariableValueChanging plays no part here. When a field is added to VMonsterSpawnInfo, it needs
// a line here as well as one in the record's Exchange, or the value is read and then never reaches
// the box.
bool VMonsterSpawnBox::ApplyInfo(const VEventObjectInfo& info) {
  // The cast on the next line is unchecked, so it depends on this test having confirmed a box
  // record of type 1, the type that VMonsterSpawnInfo sets in its constructor.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 1)) return false;
  const VMonsterSpawnInfo& r = static_cast<const VMonsterSpawnInfo&>(info);
  // The bound must fit the record's SPAWN_SLOT_COUNT as well as the box's own arrays, which are
  // both 10. Raising one of them alone would leave slots uncopied or run past the end of an array.
  for (int i = 0; i < 10; ++i) {
    m_eType[i] = r.m_eType[i];
    m_iMonsterID[i] = r.m_iMonsterID[i];
    m_iChance[i] = r.m_iChance[i];
  }
  // Five script thresholds, a separate count from the ten spawn slots, so this needs its own loop.
  for (int i = 0; i < 5; ++i) m_iCheckScriptHP[i] = r.m_iCheckScriptHP[i];
  m_eCreationPositionType = r.m_eCreationPositionType;
  m_eMoveType = r.m_eMoveType;
  m_eCreationCondition = r.m_eCreationCondition;
  m_eWaitCreationSequenceType = r.m_eWaitCreationSequenceType;
  m_fWaitCreationDelayTime = r.m_fWaitCreationDelayTime;
  m_fWaitCreationSequenceTime = r.m_fWaitCreationSequenceTime;
  m_iWaitCreationMaxWave = r.m_iWaitCreationMaxWave;
  m_iMaxEntityCount = r.m_iMaxEntityCount;
  m_iWaypoint = r.m_iWaypoint;
  m_iAggroGroupID = r.m_iAggroGroupID;
  m_iAggroDistance = r.m_iAggroDistance;
  m_iAggroMaxCount = r.m_iAggroMaxCount;
  // The record keeps its texts in fixed arrays of 128 chars and the box keeps them in VString
  // members, so this assignment and the ones for the spawn action and the effect file convert
  // between the two.
  m_szObjectKey = r.m_szObjectKey;
  m_iSectorID = r.m_iSectorID;
  m_fLookRatio = r.m_fLookRatio;
  m_eScriptType = r.m_eScriptType;
  m_ChangeSpawnAction = r.m_ChangeSpawnAction;
  m_ProtectionTarget = r.m_ProtectionTarget;
  m_RespawnTime = r.m_RespawnTime;
  // A record read from a batch file without this element already holds 1 here, put in by
  // VMonsterSpawnInfo::ReadFields.
  m_iStep = r.m_iStep;
  m_eRespawnType = r.m_eRespawnType;
  m_iRespawnCondition = r.m_iRespawnCondition;
  m_CreationEffectFile = r.m_CreationEffectFile;
  // With this, each field of the record has been taken over. The box's m_bShowSight has no
  // counterpart in the record and keeps its value; InitFunction is what resets it.
  m_iGroupID = r.m_iGroupID;
  return true;
}

// Asked before a variable takes a new value, and a refusal stops the change. Outside the editor,
// or with a null variable or value, it allows the change without looking further, so the step rule
// binds people editing a scene and not values set while the game runs. Variables other than
// m_iStep pass.
VChangeResult_e VMonsterSpawnBox::OnVariableValueChanging(VisVariable_cl* pVar, const char* value) {
  if (!Vision::Editor.IsInEditor() || !pVar || !value) return VCHANGE_IS_ALLOWED;
  if (strcmp(pVar->GetName(), "m_iStep") == 0) {
    int32_t step = 0;
    // The parse result is tested first, so step is compared only after it has been filled. "1" and
    // "5" pass, "0" and "6" are refused, and so is text that cannot be parsed as a number.
    if (!VStringUtil::ParseInt(value, step) || step < 1 || step > 5) {
      // The text tells the user that only numbers from 1 to 5 can be entered. The box is modal, so
      // the refusal is returned after the user closes it.
      MessageBoxA(nullptr, "1 ~ 5 까지의 수만 입력 할 수 있습니다.", "경고", MB_OK | MB_ICONWARNING);
      return VCHANGE_IS_NOT_ALLOWED;
    }
  }
  return VCHANGE_IS_ALLOWED;
}

// Decides how the editor shows one variable. It only ever switches a restriction on and leaves
// destInfo alone otherwise, so the caller's initial values stand for variables without a rule
// here.
void VMonsterSpawnBox::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (!pVariable) return;
  const char* name = pVariable->GetName();
  // The sector ID is described in the table as automatically edited, so it is kept out of the
  // user's sight. Returning here skips the slot parsing, which could not match this name anyway.
  if (strcmp(name, "m_iSectorID") == 0) {
    destInfo.m_bHidden = true;
    return;
  }
  // A slot's type and chance are read-only while the slot has no monster.
  int slot = 0;
  // The number at the end of the name selects the slot: "m_iChance4" gives slot 4 and so looks at
  // m_iMonsterID[3]. If that is 0 the chance is locked. The m_iMonsterID names match neither
  // pattern and stay editable, which they must, since entering an ID is what unlocks the other two
  // variables of the slot. The range test keeps a number outside 1 to 10 from indexing past the
  // array.
  if (sscanf(name, "m_eType%d", &slot) == 1 || sscanf(name, "m_iChance%d", &slot) == 1)
    if (slot >= 1 && slot <= 10 && m_iMonsterID[slot - 1] == 0) destInfo.m_bReadOnly = true;
}

// Resets the flag through the variable system, by its table name, so that name must stay
// "m_bShowSight". A value saved as TRUE with the scene does not survive this call, and ApplyInfo
// does not bring it back.
void VMonsterSpawnBox::InitFunction() {
  VEventBox::InitFunction();
  // The sight display is off whenever a spawn box enters the scene.
  VisVariableList_cl::SetObjectVariable(this, "m_bShowSight", "FALSE");
}
