/*
 * Names the fields of a spawn record for whatever exchange object is passed in, so that one field
 * list serves each kind of exchange. The base class's fields go first, then the ten slots, then
 * the remaining settings in the order in which the record declares them. ReadFields builds on the
 * base class's reading and supplies the one default that differs from the record's initial zero.
 */
#include "EventObjects/VMonsterSpawnInfo.h"

#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEventInfoXMLReader.h"

namespace {
// Element names of the numbered fields.
const char* const kTypeNames[] = {
    "m_eType1", "m_eType2", "m_eType3", "m_eType4", "m_eType5", "m_eType6", "m_eType7", "m_eType8", "m_eType9",
    "m_eType10"};
// Indexed together with the other name tables by the same slot number, so entry 0 is the element
// ending in 1. Each table needs as many entries as its loop in Exchange has rounds.
const char* const kMonsterIDNames[] = {
    "m_iMonsterID1", "m_iMonsterID2", "m_iMonsterID3", "m_iMonsterID4", "m_iMonsterID5", "m_iMonsterID6",
    "m_iMonsterID7", "m_iMonsterID8", "m_iMonsterID9", "m_iMonsterID10"};
const char* const kChanceNames[] = {
    "m_iChance1", "m_iChance2", "m_iChance3", "m_iChance4", "m_iChance5", "m_iChance6", "m_iChance7", "m_iChance8",
    "m_iChance9", "m_iChance10"};
const char* const kCheckScriptHPNames[] = {
    "m_iCheckScriptHP1", "m_iCheckScriptHP2", "m_iCheckScriptHP3", "m_iCheckScriptHP4", "m_iCheckScriptHP5"};
}  // namespace

bool VMonsterSpawnInfo::ReadFields(VEventInfoXMLReader& fields) {
  if (!VEventBoxInfo::ReadFields(fields)) return false;
  // An absent step becomes 1, while a step written as 0 stays 0. This comes after the base class's
  // reading so that the reading cannot replace the default.
  if (!fields.HasField("m_iStep")) m_iStep = 1;
  return true;
}

void VMonsterSpawnInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  // The slots are exchanged one whole slot at a time (type 1, ID 1, chance 1, type 2 and so on),
  // although the record stores them as three separate arrays.
  for (int i = 0; i < SPAWN_SLOT_COUNT; ++i) {
    ex.Enum(kTypeNames[i], m_eType[i], s_szSpawnTypeItems);
    ex.Int(kMonsterIDNames[i], m_iMonsterID[i]);
    ex.Int(kChanceNames[i], m_iChance[i]);
  }
  ex.Enum("m_eCreationPositionType", m_eCreationPositionType, s_szCreationPositionTypeItems);
  ex.Enum("m_eMoveType", m_eMoveType, s_szMoveTypeItems);
  ex.Enum("m_eCreationCondition", m_eCreationCondition, s_szCreationConditionItems);
  ex.Float("m_fWaitCreationDelayTime", m_fWaitCreationDelayTime);
  ex.Float("m_fWaitCreationSequenceTime", m_fWaitCreationSequenceTime);
  ex.Int("m_iWaitCreationMaxWave", m_iWaitCreationMaxWave);
  ex.Int("m_iMaxEntityCount", m_iMaxEntityCount);
  ex.Int("m_iWaypoint", m_iWaypoint);
  ex.Int("m_iAggroGroupID", m_iAggroGroupID);
  ex.Int("m_iAggroDistance", m_iAggroDistance);
  ex.Int("m_iAggroMaxCount", m_iAggroMaxCount);
  // sizeof gives the full 128 bytes because the member is an array. If it became a pointer, this
  // would pass the pointer's size instead.
  ex.Text("m_szObjectKey", m_szObjectKey, (int)sizeof(m_szObjectKey));
  ex.Int("m_iSectorID", m_iSectorID);
  ex.Float("m_fLookRatio", m_fLookRatio);
  ex.Enum("m_eScriptType", m_eScriptType, s_szScriptTypeItems);
  for (int i = 0; i < 5; ++i) {
    ex.Int(kCheckScriptHPNames[i], m_iCheckScriptHP[i]);
  }
  ex.Enum("m_eWaitCreationSequenceType", m_eWaitCreationSequenceType, s_szWaitCreationSequenceTypeItems);
  ex.Text("m_ChangeSpawnAction", m_ChangeSpawnAction, (int)sizeof(m_ChangeSpawnAction));
  ex.Int("m_ProtectionTarget", m_ProtectionTarget);
  ex.Float("m_RespawnTime", m_RespawnTime);
  ex.Int("m_iStep", m_iStep);
  ex.Enum("m_eRespawnType", m_eRespawnType, s_szRespawnTypeItems);
  ex.Int("m_iRespawnCondition", m_iRespawnCondition);
  ex.Text("m_CreationEffectFile", m_CreationEffectFile, (int)sizeof(m_CreationEffectFile));
  ex.Int("m_iGroupID", m_iGroupID);
}
