// The three timed fade kinds (FadeInOut, FadeIn, FadeOut): a fade time, a colour
// and, for FadeIn and FadeOut, whether the last state is kept. In the game a
// fade clip asks the host for the fade through hub member 5; inside the editor it
// drives the cut scene's preview fade. The fade's length is the clip's own time,
// not its start-to-end span.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneFadeClip : public CutSceneClip {
 public:
  void Call(VisBaseEntity_cl* pPlayer) override;
  void SetCurrentTime(float localTime) override;

  float GetTime() const { return m_fTime; }
  void SetTime(float time) { if (hkvMath::isFinite(time)) m_fTime = time; }
  VColorRef GetColor() const { return m_Color; }
  void SetColor(const VColorRef& color) { m_Color = color; }
  bool GeKeepState() const { return m_bKeepState; }
  void SetKeepState(bool keep) { m_bKeepState = keep; }

 protected:
  CutSceneFadeClip(CutScene* pCutScene, int kind) : CutSceneClip(pCutScene, kind) {}
  void ExchangeFields(CutSceneClipFields& fields) override;
  // The kind's traits: whether its files carry the keep-state flag, the fade
  // mode sent to the host, the preview it starts and the name its log line gives.
  virtual bool HasKeepState() const { return true; }
  virtual int GetHostFadeMode() const = 0;
  virtual void StartPreview() = 0;
  virtual const char* GetLogName() const = 0;

  float m_fTime = 0.0f;
  VColorRef m_Color;
  bool m_bKeepState = false;
};
