// Clip kind 13, "FlashController": calls a function of the cut scene's Flash user interface at its start and ends it at the end.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

// Holds a function name and four text parameters, which Call sends to the host along with the cut
// scene's Flash path. End sends just the path and the name, so changing the name between the two
// makes End refer to another function than the one called. The five texts take record fields 10 to
// 14 and are all carried by the chunk file.
class V_EXPORT CutSceneClip_FlashController : public CutSceneClip {
 public:
  explicit CutSceneClip_FlashController(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;
  void End(bool bReachedEnd) override;

  const char* GetFlashFuncName() const { return m_sFlashFuncName.AsChar(); }
  void SetFlashFuncName(const char* value) { m_sFlashFuncName = value; }
  const char* GetParam1() const { return m_sParam1.AsChar(); }
  void SetParam1(const char* value) { m_sParam1 = value; }
  const char* GetParam2() const { return m_sParam2.AsChar(); }
  void SetParam2(const char* value) { m_sParam2 = value; }
  const char* GetParam3() const { return m_sParam3.AsChar(); }
  void SetParam3(const char* value) { m_sParam3 = value; }
  const char* GetParam4() const { return m_sParam4.AsChar(); }
  void SetParam4(const char* value) { m_sParam4 = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sFlashFuncName;
  VString m_sParam1;
  VString m_sParam2;
  VString m_sParam3;
  VString m_sParam4;
};
