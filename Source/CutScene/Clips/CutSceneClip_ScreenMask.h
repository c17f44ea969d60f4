// Clip kind 19, "ScreenMask": covers the screen with a colour at once (the host does it in the game, the preview fade in the editor).
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_ScreenMask : public CutSceneClip {
 public:
  explicit CutSceneClip_ScreenMask(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  VColorRef GetColor() const { return m_Color; }
  void SetColor(const VColorRef& value) { m_Color = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VColorRef m_Color;
};
