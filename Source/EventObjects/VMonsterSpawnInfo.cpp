#include "EventObjects/VMonsterSpawnInfo.h"

#include <cstdio>

#include <tinyxml.h>

#include "EventObjects/IVEventInfoExchange.h"

bool VMonsterSpawnInfo::ReadXML(const TiXmlElement* pObject) {
  if (!VEventBoxInfo::ReadXML(pObject)) return false;
  if (!pObject->FirstChildElement("m_iStep")) m_iStep = 1;
  return true;
}

void VMonsterSpawnInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  char name[40];
  for (int i = 0; i < SPAWN_SLOT_COUNT; ++i) {
    snprintf(name, sizeof(name), "m_eType%d", i + 1);
    ex.Enum(name, m_eType[i], s_szSpawnTypeItems);
    snprintf(name, sizeof(name), "m_iMonsterID%d", i + 1);
    ex.Int(name, m_iMonsterID[i]);
    snprintf(name, sizeof(name), "m_iChance%d", i + 1);
    ex.Int(name, m_iChance[i]);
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
  ex.Text("m_szObjectKey", m_szObjectKey, (int)sizeof(m_szObjectKey));
  ex.Int("m_iSectorID", m_iSectorID);
  ex.Float("m_fLookRatio", m_fLookRatio);
  ex.Enum("m_eScriptType", m_eScriptType, s_szScriptTypeItems);
  for (int i = 0; i < 5; ++i) {
    snprintf(name, sizeof(name), "m_iCheckScriptHP%d", i + 1);
    ex.Int(name, m_iCheckScriptHP[i]);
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
