// A box that checks monster spawns: its hits count down from the loop count.
#pragma once

#include "EventObjects/VEventBox.h"

class VCheckMonsterSpawnBox : public VEventBox {
 public:
  explicit VCheckMonsterSpawnBox(const char* szUnused = nullptr);
  ~VCheckMonsterSpawnBox() override;

  // The common part, then every field of the record (VCheckMonsterSpawnInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetType() const { return m_eType; }
  void SetType(int v) { m_eType = v; }
  int GetLoopCount() const { return m_iLoopCount; }
  void SetLoopCount(int v) { m_iLoopCount = v; }
  int GetEntityID() const { return m_iEntityID; }
  void SetEntityID(int v) { m_iEntityID = v; }
  // Index 0..9; 0 (or nothing) outside.
  int GetCheckBoxID(int i) const { return i >= 0 && i < 10 ? m_iCheckBox[i] : 0; }
  void SetCheckBoxID(int i, int id) { if (i >= 0 && i < 10) m_iCheckBox[i] = id; }
  // Entries still reported while m_iLoopCount is not 0.
  int GetRemainCount() const { return m_iRemainCount; }

  // With m_iLoopCount N, at most N entries are reported after loading; 0 reports every entry.
  int CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) override;

  V_DECLARE_SERIAL(VCheckMonsterSpawnBox, )
  V_DECLARE_VARTABLE(VCheckMonsterSpawnBox)

  int m_eType = 0;
  int m_iLoopCount = 1;
  int m_iEntityID = 0;
  int m_iCheckBox[10] = {};
  int m_iRemainCount = 1;
};
