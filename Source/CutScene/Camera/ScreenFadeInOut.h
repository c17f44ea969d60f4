// A full-screen colour fade: one screen mask with the plain white texture, tinted
// with the fade colour, whose alpha moves over time. Transparency 1 is a clear
// screen (mask hidden), 0 the full fade colour.
#pragma once

#include "Base/hkvMath.h"
#include "CutScene/Camera/CameraModifierBase_cl.h"

class VisScreenMask_cl;

class V_EXPORT ScreenFadeInOut : public CameraModifierBase_cl {
 public:
  enum { PHASE_ENDED = 0, PHASE_AWAY = 1, PHASE_TOWARDS = 2 };
  enum { MODE_IN = 0, MODE_OUT = 1, MODE_IN_OUT = 2 };

  ScreenFadeInOut();
  ~ScreenFadeInOut() override;

  // Creates the mask (once) and hides it; the fade is left disabled.
  void Init() override;
  // Releases the mask.
  void DeInit() override;
  void Update(float dt) override;
  void SetEnabled(bool on) override;

  // Starts a segment from one transparency to another over the duration.
  void SetFade(float from, float to, float duration, int mode);
  // Shows the mask at once with the colour (its own alpha); does not start the fade.
  void SetMaskColor(VColorRef color);
  // Places the fade at time t of its total time (the editor's time line).
  void SetFadeTime(float t);

  bool IsActive() const { return m_bActive; }
  int GetPhase() const { return m_iPhase; }
  void SetPhase(int phase) { m_iPhase = phase; }
  float GetTotalTime() const { return m_fTotalTime; }
  void SetTotalTime(float t) { if (hkvMath::isFinite(t)) m_fTotalTime = t; }
  VColorRef GetColor() const { return m_Color; }
  void SetColor(VColorRef c) { m_Color = c; }
  bool GetKeepState() const { return m_bKeepState; }
  void SetKeepState(bool keep) { m_bKeepState = keep; }
  int GetMode() const { return m_iMode; }
  float GetElapsed() const { return m_fElapsed; }
  float GetProgress() const { return m_fProgress; }
  float GetFrom() const { return m_fFrom; }
  float GetTo() const { return m_fTo; }
  VisScreenMask_cl* GetMask() const { return m_pMask; }

 private:
  void SetRateFromDuration(float duration);
  // The mask shows the fade colour at this transparency (1 clear, 0 the full colour).
  void ShowTransparency(float value);

  bool m_bActive = false;
  int32_t m_iPhase = PHASE_ENDED;
  VisScreenMask_cl* m_pMask = nullptr;  // one reference held
  float m_fTotalTime = 0.0f;
  VColorRef m_Color{255, 255, 255, 255};
  bool m_bKeepState = false;
  float m_fElapsed = 0.0f;
  float m_fProgress = 0.0f;
  float m_fSegmentDuration = 2.0f;
  float m_fRate = 0.5f;
  float m_fFrom = 0.0f;
  float m_fTo = 0.0f;
  int32_t m_iMode = MODE_IN_OUT;
};
