// Clip kind 11, "EulerAnglesActor": switches an entity's Euler-angle mode.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

// Holds the entity key and the flag that Call applies. The setters just store values, so the
// entity changes when Call runs. The flag starts as false: a clip given only a name turns the mode
// off.
class V_EXPORT CutSceneClip_EulerAnglesActor : public CutSceneClip {
 public:
  explicit CutSceneClip_EulerAnglesActor(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  const char* GetEntityName() const { return m_sEntityName.AsChar(); }
  void SetEntityName(const char* value) { m_sEntityName = value; }
  bool IsEnableEulerAngles() const { return m_bEnable; }
  void SetEnableEulerAngles(bool value) { m_bEnable = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sEntityName;
  bool m_bEnable = false;
};
