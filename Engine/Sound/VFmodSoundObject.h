// A sound instance of a wave file, made by the sound manager
// (VFmodManager::CreateSoundInstance). Recorded: the headless engine plays no audio;
// it keeps the settings, and a sound object plays from Play until it is stopped or
// disposed (its length is not read from the file).
#pragma once

#include "Base/VString.h"
#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VFmodSoundObject : public VisObject3D_cl {
 public:
  VFmodSoundObject(const char* szFile, int iResourceFlags, int iInstanceFlags, int iPriority);
  ~VFmodSoundObject() override;

  const char* GetFileName() const { return m_sFile.AsChar(); }
  int GetResourceFlags() const { return m_iResourceFlags; }
  int GetInstanceFlags() const { return m_iInstanceFlags; }
  int GetPriority() const { return m_iPriority; }

  // A setting of the sound plug-in that the headless engine keeps without meaning.
  void SetSetting(int iValue) { m_iSetting = iValue; }
  int GetSetting() const { return m_iSetting; }
  // Distances of the 3-D fade: full volume up to the first, silent from the second.
  // Values that are not finite are refused (here and below: the setting stays).
  void Set3DFadeDistance(float fMin, float fMax) {
    if (!Finite(fMin) || !Finite(fMax)) return;
    m_fFadeMin = fMin;
    m_fFadeMax = fMax;
  }
  float GetFadeMin() const { return m_fFadeMin; }
  float GetFadeMax() const { return m_fFadeMax; }
  // Cone angles in degrees; -1 for both: no cone.
  void SetConeAngles(float fInside, float fOutside) {
    if (!Finite(fInside) || !Finite(fOutside)) return;
    m_fConeInside = fInside;
    m_fConeOutside = fOutside;
  }
  float GetConeInside() const { return m_fConeInside; }
  float GetConeOutside() const { return m_fConeOutside; }
  void SetVolume(float fVolume) { if (Finite(fVolume)) m_fVolume = fVolume; }
  float GetVolume() const { return m_fVolume; }
  void SetMuted(bool bMuted) { m_bMuted = bMuted; }
  bool IsMuted() const { return m_bMuted; }
  void SetPitch(float fPitch) { if (Finite(fPitch)) m_fPitch = fPitch; }
  float GetPitch() const { return m_fPitch; }

  // Plays from the given second of the file; the flag asks to play also inside the
  // editor while it is not running the scene (kept).
  void Play(float fStartTime = 0.0f, bool bAlsoInEditor = false);
  void Stop() { m_bPlaying = false; }
  bool IsPlaying() const { return m_bPlaying && !IsDisposed(); }
  int GetPlayCount() const { return m_iPlayCount; }
  float GetStartTime() const { return m_fStartTime; }

  // Takes the sound out of the manager and stops it (weak references cleared); it is
  // destroyed with its last reference.
  void DisposeObject();
  bool IsDisposed() const { return IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED); }

  V_DECLARE_DYNAMIC(VFmodSoundObject)

 private:
  static bool Finite(float f) { return hkvMath::isFinite(f); }
  VString m_sFile;
  int m_iResourceFlags, m_iInstanceFlags, m_iPriority;
  int m_iSetting = 0;
  float m_fFadeMin = 1.0f, m_fFadeMax = 10000.0f;
  float m_fConeInside = -1.0f, m_fConeOutside = -1.0f;
  float m_fVolume = 1.0f;
  bool m_bMuted = false;
  float m_fPitch = 1.0f;
  bool m_bPlaying = false;
  int m_iPlayCount = 0;
  float m_fStartTime = 0.0f;
};

typedef VSmartPtr<VFmodSoundObject> VFmodSoundObjectPtr;
