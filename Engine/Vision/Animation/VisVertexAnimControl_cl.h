// Plays one vertex-animation sequence (a sequence of type VIS_MODELANIM_VERTEX):
// time, speed and looping. The vertex deformer of an animation config advances
// the controls it holds.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/VWeakRef.h"

class VisTypedEngineObject_cl;

class VISION_APIFUNC VisVertexAnimControl_cl : public VRefCounter {
 public:
  explicit VisVertexAnimControl_cl(int flags) : m_iFlags(flags) {}

  void SetAnimSequence(VisAnimSequence_cl* seq) { m_spSequence = seq; m_fTime = 0.0f; m_bFinished = false; }
  VisAnimSequence_cl* GetAnimSequence() const { return m_spSequence; }
  int GetFlags() const { return m_iFlags; }  // VANIMCTRL_LOOP: start over at the end
  void SetSpeed(float speed) { m_fSpeed = speed; }
  float GetSpeed() const { return m_fSpeed; }
  void Play() { m_bPlaying = true; m_bFinished = false; m_bPaused = false; }
  // Plays from the start (bResetTime) or from where it stands.
  void Play(bool bResetTime) {
    if (bResetTime) m_fTime = 0.0f;
    Play();
  }
  // A paused control stands still.
  void SetPause(bool b) { m_bPaused = b; }
  bool IsPaused() const { return m_bPaused; }
  // Time in seconds, clamped to the sequence.
  void SetCurrentSequenceTime(float t);
  bool IsPlaying() const { return m_bPlaying; }
  bool IsFinished() const { return m_bFinished; }
  float GetCurrentSequenceTime() const { return m_fTime; }
  // Auto-delete: the engine lets the control go with the config that holds it (recorded).
  void SetAutoDelete(bool b) { m_bAutoDelete = b; }
  bool GetAutoDelete() const { return m_bAutoDelete; }

  // Advances the time by dt times the speed; a control that does not loop stops at the end.
  void Update(float dt);

  // The objects told of the control's events, held weakly (recorded: vertex
  // sequences carry no events, so nothing is sent).
  void AddEventListener(VisTypedEngineObject_cl* pListener);
  // How many listeners still exist.
  int GetEventListenerCount() const;

 private:
  VSmartPtr<VisAnimSequence_cl> m_spSequence;
  int m_iFlags;
  float m_fSpeed = 1.0f, m_fTime = 0.0f;
  bool m_bPlaying = false, m_bFinished = false, m_bAutoDelete = false, m_bPaused = false;
  std::vector<VWeakRef<VisTypedEngineObject_cl>> m_Listeners;
};

typedef VSmartPtr<VisVertexAnimControl_cl> VisVertexAnimControlPtr;
