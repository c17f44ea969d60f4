// A monster or NPC spawn box: up to ten spawn slots and the spawn rules the host applies.
#pragma once

#include "EventObjects/VEventBox.h"

// Holds the settings as public fields that can be filled in three ways: by ApplyInfo from a
// record, through the variable table, or by the setters. The setters store what they are given
// without a range check, so callers must keep to the ranges themselves.
class VMonsterSpawnBox : public VEventBox {
 public:
  explicit VMonsterSpawnBox(const char* szUnused = nullptr);
  ~VMonsterSpawnBox() override;

  // The common part, then every field of the record (VMonsterSpawnInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  // The number in these accessor names counts from 1, while the indexed versions below count from
  // 0: GetMonsterID4() and GetMonsterID(3) read the same element.
  int GetMonsterBoxType1() const { return m_eType[0]; }
  int GetMonsterBoxType2() const { return m_eType[1]; }
  int GetMonsterBoxType3() const { return m_eType[2]; }
  int GetMonsterID1() const { return m_iMonsterID[0]; }
  int GetMonsterID2() const { return m_iMonsterID[1]; }
  int GetMonsterID3() const { return m_iMonsterID[2]; }
  int GetMonsterID4() const { return m_iMonsterID[3]; }
  int GetMonsterID5() const { return m_iMonsterID[4]; }
  int GetMonsterID6() const { return m_iMonsterID[5]; }
  int GetMonsterID7() const { return m_iMonsterID[6]; }
  int GetMonsterID8() const { return m_iMonsterID[7]; }
  int GetMonsterID9() const { return m_iMonsterID[8]; }
  int GetMonsterID10() const { return m_iMonsterID[9]; }
  int GetMonsterChance1() const { return m_iChance[0]; }
  int GetMonsterChance2() const { return m_iChance[1]; }
  int GetMonsterChance3() const { return m_iChance[2]; }
  // Slot index 0..9 (slot index + 1); 0 outside.
  int GetMonsterBoxType(int i) const { return i >= 0 && i < 10 ? m_eType[i] : 0; }
  // An index outside 0 to 9 gives 0, the same answer as for an empty slot, so a caller cannot tell
  // the two apart.
  int GetMonsterID(int i) const { return i >= 0 && i < 10 ? m_iMonsterID[i] : 0; }
  int GetMonsterChance(int i) const { return i >= 0 && i < 10 ? m_iChance[i] : 0; }
  // The numbered setters cover slots 1 to 3; slots 4 to 10 are filled through ApplyInfo, the
  // variable table or the arrays themselves.
  void SetMonsterID1(int v) { m_iMonsterID[0] = v; }
  void SetMonsterID2(int v) { m_iMonsterID[1] = v; }
  void SetMonsterID3(int v) { m_iMonsterID[2] = v; }
  void SetMonsterChance1(int v) { m_iChance[0] = v; }
  void SetMonsterChance2(int v) { m_iChance[1] = v; }
  void SetMonsterChance3(int v) { m_iChance[2] = v; }
  int GetPositionType() const { return m_eCreationPositionType; }
  void SetPositionType(int v) { m_eCreationPositionType = v; }
  int GetMoveType() const { return m_eMoveType; }
  void SetMoveType(int v) { m_eMoveType = v; }
  int GetCreationCondition() const { return m_eCreationCondition; }
  void SetCreationCondition(int v) { m_eCreationCondition = v; }
  float GetWaitCreationDelayTime() const { return m_fWaitCreationDelayTime; }
  void SetWaitCreationDelayTime(float v) { m_fWaitCreationDelayTime = v; }
  float GetWaitCreationSequence() const { return m_fWaitCreationSequenceTime; }
  void SetWaitCreationSequence(float v) { m_fWaitCreationSequenceTime = v; }
  int GetWaitCreationMaxWave() const { return m_iWaitCreationMaxWave; }
  // Despite the different name, this sets the value that GetWaitCreationMaxWave returns.
  void SetWaitCreationMaxSequence(int v) { m_iWaitCreationMaxWave = v; }
  int GetMaxEntityCount() const { return m_iMaxEntityCount; }
  void SetMaxEntityCount(int v) { m_iMaxEntityCount = v; }
  int GetWayPoint() const { return m_iWaypoint; }
  void SetWayPoint(int v) { m_iWaypoint = v; }
  int GetSectorID() const { return m_iSectorID; }
  void SetSectorID(int v) { m_iSectorID = v; }
  BOOL GetShowSight() const { return m_bShowSight; }
  float GetLookRatio() const { return m_fLookRatio; }
  // The pointer belongs to the string member, so do not keep it across a change of that member or
  // beyond the life of the box. The same goes for the next two getters.
  const char* GetMonsterObjectKey() const { return m_szObjectKey.AsChar(); }
  const char* GetSpawnActionName() const { return m_ChangeSpawnAction.AsChar(); }
  const char* GetCreationEffectFileName() const { return m_CreationEffectFile.AsChar(); }

  VChangeResult_e OnVariableValueChanging(VisVariable_cl* pVar, const char* value) override;
  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  void InitFunction() override;

  V_DECLARE_SERIAL(VMonsterSpawnBox, )
  V_DECLARE_VARTABLE(VMonsterSpawnBox)

  int m_eType[10] = {};
  // 0 means the slot has no monster, and the editor then locks the slot's type and chance.
  int m_iMonsterID[10] = {};
  // On a scale from 0 to 10000, so 2500 is a quarter. The constructor raises slot 1 to 10000.
  int m_iChance[10] = {};
  int m_eCreationPositionType = 0;
  int m_eMoveType = 0;
  // 1 is "Immediate" in the list "Disable,Immediate,WaitSignal".
  int m_eCreationCondition = 1;
  int m_eWaitCreationSequenceType = 0;
  float m_fWaitCreationDelayTime = 0.0f;
  float m_fWaitCreationSequenceTime = 0.0f;
  int m_iWaitCreationMaxWave = 0;
  int m_iMaxEntityCount = 0;
  int m_iWaypoint = 0;
  int m_iAggroGroupID = 0;
  int m_iAggroDistance = 0;
  int m_iAggroMaxCount = 0;
  VString m_szObjectKey;
  int m_iSectorID = 0;
  float m_fLookRatio = 1.0f;
  // Belongs to the box alone: the record has no such field, and InitFunction turns it off.
  BOOL m_bShowSight = FALSE;
  int m_eScriptType = 0;
  // Percentages of health, where 100 is full, meant for script type "HP".
  int m_iCheckScriptHP[5] = {};
  VString m_ChangeSpawnAction;
  int m_ProtectionTarget = 0;
  float m_RespawnTime = 0.0f;
  int m_iStep = 0;
  int m_eRespawnType = 0;
  int m_iRespawnCondition = 0;
  VString m_CreationEffectFile;
  int m_iGroupID = 0;
};
