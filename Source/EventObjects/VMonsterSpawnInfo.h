// Record of a monster or NPC spawn box (stored image 768 bytes).
#pragma once

#include "EventObjects/VEventBoxInfo.h"

class VMonsterSpawnInfo : public VEventBoxInfo {
 public:
  static constexpr const char* s_szCreationPositionTypeItems = "Center,Random,Sort";
  static constexpr const char* s_szMoveTypeItems = "Static,Free";
  static constexpr const char* s_szCreationConditionItems = "Disable,Immediate,WaitSignal";
  static constexpr const char* s_szScriptTypeItems = "None,Spawn,HP";
  static constexpr const char* s_szWaitCreationSequenceTypeItems = "All,OnebyOne,OnlyOne";
  static constexpr const char* s_szRespawnTypeItems = "None,Quest";
  static constexpr const char* s_szSpawnTypeItems = "Monster,NPC,DestructionObject,TreasureBox,Unit,SocialObject";
  static constexpr int SPAWN_SLOT_COUNT = 10;

  VMonsterSpawnInfo() { m_eBoxType = 1; }
  VEventObjectInfo* Clone() const override { return new VMonsterSpawnInfo(*this); }
  bool ReadFields(VEventInfoXMLReader& fields) override;
  void Exchange(IVEventInfoExchange& ex) override;
  int GetStoredSize() const override { return 768; }
  const char* GetInfoClassName() const override { return "VMonsterSpawnInfo"; }

  // Spawn slots 1..10 (elements m_eType1, m_iMonsterID1, m_iChance1 ...).
  int32_t m_eType[SPAWN_SLOT_COUNT] = {};
  int32_t m_iMonsterID[SPAWN_SLOT_COUNT] = {};
  int32_t m_iChance[SPAWN_SLOT_COUNT] = {};  // 0..10000
  int32_t m_eCreationPositionType = 0;  // Center, Random, Sort
  int32_t m_eMoveType = 0;  // Static, Free
  int32_t m_eCreationCondition = 0;  // Disable, Immediate, WaitSignal
  float m_fWaitCreationDelayTime = 0;
  float m_fWaitCreationSequenceTime = 0;
  int32_t m_iWaitCreationMaxWave = 0;
  int32_t m_iMaxEntityCount = 0;
  int32_t m_iWaypoint = 0;
  int32_t m_iAggroGroupID = 0;
  int32_t m_iAggroDistance = 0;
  int32_t m_iAggroMaxCount = 0;
  char m_szObjectKey[128] = {};
  int32_t m_iSectorID = 0;
  float m_fLookRatio = 0;
  int32_t m_eScriptType = 0;  // None, Spawn, HP
  int32_t m_iCheckScriptHP[5] = {};  // elements m_iCheckScriptHP1 .. m_iCheckScriptHP5
  int32_t m_eWaitCreationSequenceType = 0;  // All, OnebyOne, OnlyOne
  char m_ChangeSpawnAction[128] = {};
  int32_t m_ProtectionTarget = 0;
  float m_RespawnTime = 0;
  int32_t m_iStep = 0;  // 1 when the batch file has no element for it
  int32_t m_eRespawnType = 0;  // None, Quest
  int32_t m_iRespawnCondition = 0;
  char m_CreationEffectFile[128] = {};
  int32_t m_iGroupID = 0;

 protected:
  VMonsterSpawnInfo(const VMonsterSpawnInfo&) = default;
};
