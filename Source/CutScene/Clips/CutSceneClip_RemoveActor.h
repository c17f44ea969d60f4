// Clip kind 7, "RemoveActor": removes an entity of the scene.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_RemoveActor : public CutSceneClip {
 public:
  explicit CutSceneClip_RemoveActor(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  const char* GetEntityName() const { return m_sEntityName.AsChar(); }
  void SetEntityName(const char* value) { m_sEntityName = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  // Searched for afresh at each call, so a name set before the call decides which entity goes;
  // while it is empty, the call does nothing.
  VString m_sEntityName;
};
