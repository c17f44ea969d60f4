// A sector box: one fight area of a maze, with its enter and clear scripts.
#pragma once

#include "EventObjects/VEventBox.h"

class VSectorBox : public VEventBox {
 public:
  explicit VSectorBox(const char* szUnused = nullptr);
  ~VSectorBox() override;

  // The common part, then every field of the record (VSectorBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetType() const { return m_eType; }
  int GetClearType() const { return m_eClearType; }
  int GetClearKillRatio() const { return m_iClearKillRatio; }
  int GetSectorTitle() const { return m_iSectorTitle; }
  int GetSectorPortalID() const { return m_iSectorExitID; }
  const char* GetEnterScript() const { return m_szEnterLua.AsChar(); }
  const char* GetClearScript() const { return m_szClearLua.AsChar(); }

  VChangeResult_e OnVariableValueChanging(VisVariable_cl* pVar, const char* value) override;
  // The four-side test: height is ignored.
  int IsInside(const hkvVec3& vPoint) override { return IsInsidePlanes(vPoint, 4); }

  V_DECLARE_SERIAL(VSectorBox, )
  V_DECLARE_VARTABLE(VSectorBox)

  int m_eType = 0;
  VString m_szEnterLua;
  int m_eClearType = 0;
  int m_iClearKillRatio = 0;
  VString m_szClearLua;
  int m_iSectorTitle = 0;
  int m_iSectorExitType = 0;
  int m_iSectorExitID = 0;
  int m_iRelativeSectorID = 0;
  int m_iConditionKillRatio[5] = {};
};
