// Clip kind 8, "VisibleActor": shows or hides an entity of the scene.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

// Keeps an entity's key and the state to give it. A new clip has no key, so its Call does nothing;
// once named, it hides the entity unless SetVisible(true) was called.
class V_EXPORT CutSceneClip_VisibleActor : public CutSceneClip {
 public:
  explicit CutSceneClip_VisibleActor(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  const char* GetEntityName() const { return m_sEntityName.AsChar(); }
  void SetEntityName(const char* value) { m_sEntityName = value; }
  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool value) { m_bVisible = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sEntityName;
  bool m_bVisible = false;
};
