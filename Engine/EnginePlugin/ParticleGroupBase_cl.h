// One particle group of a particle effect: its fade mode and range and its
// visibility data (near and far clip, preset far clip).
#pragma once

#include "Base/VRefCounter.h"

enum VIS_FADEMODE_e { FADEMODE_NONE = 0, FADEMODE_FOGDISTANCE = 1, FADEMODE_CUSTOM = 2 };

class VISION_APIFUNC ParticleGroupBase_cl : public VRefCounter {
 public:
  void SetFadeMode(VIS_FADEMODE_e mode) { m_eFadeMode = mode; }
  VIS_FADEMODE_e GetFadeMode() const { return m_eFadeMode; }
  void SetCustomFadeRange(float fadeStart, float fadeEnd) { m_fFadeStart = fadeStart; m_fFadeEnd = fadeEnd; }
  float GetFadeStart() const { return m_fFadeStart; }
  float GetFadeEnd() const { return m_fFadeEnd; }

  bool HasVisibilityData() const { return m_bHasVisData; }
  void SetHasVisibilityData(bool b) { m_bHasVisData = b; }
  float m_fNearClipDistance = 0.0f;
  float m_fFarClipDistance = 0.0f;
  float m_fPresetFarClipDistance = 0.0f;

 private:
  VIS_FADEMODE_e m_eFadeMode = FADEMODE_NONE;
  float m_fFadeStart = 0.0f, m_fFadeEnd = 0.0f;
  bool m_bHasVisData = true;
};

typedef VSmartPtr<ParticleGroupBase_cl> ParticleGroupBasePtr;
