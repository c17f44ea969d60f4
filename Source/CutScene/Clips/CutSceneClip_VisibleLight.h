// Clip kind 17, "VisibleLight": shows or hides a light source of the scene.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

// Keeps a light's key and the state to give it. With the defaults Call returns at once for want of
// a key; a key alone, without SetVisible(true), makes the clip switch the light off.
class V_EXPORT CutSceneClip_VisibleLight : public CutSceneClip {
 public:
  explicit CutSceneClip_VisibleLight(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  const char* GetLightName() const { return m_sLightName.AsChar(); }
  void SetLightName(const char* value) { m_sLightName = value; }
  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool value) { m_bVisible = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sLightName;
  bool m_bVisible = false;
};
