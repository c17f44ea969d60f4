// Plays one vertex-animation sequence (a sequence of type VIS_MODELANIM_VERTEX):
// time, speed and looping. The vertex deformer of an animation config advances
// the controls it holds.
#pragma once

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisAnimSequence_cl.h"

class VISION_APIFUNC VisVertexAnimControl_cl : public VRefCounter {
 public:
  explicit VisVertexAnimControl_cl(int flags) : m_iFlags(flags) {}

  void SetAnimSequence(VisAnimSequence_cl* seq) { m_spSequence = seq; m_fTime = 0.0f; m_bFinished = false; }
  VisAnimSequence_cl* GetAnimSequence() const { return m_spSequence; }
  int GetFlags() const { return m_iFlags; }  // VANIMCTRL_LOOP: start over at the end
  void SetSpeed(float speed) { m_fSpeed = speed; }
  float GetSpeed() const { return m_fSpeed; }
  void Play() { m_bPlaying = true; m_bFinished = false; }
  bool IsPlaying() const { return m_bPlaying; }
  bool IsFinished() const { return m_bFinished; }
  float GetCurrentSequenceTime() const { return m_fTime; }
  // Auto-delete: the engine lets the control go with the config that holds it (recorded).
  void SetAutoDelete(bool b) { m_bAutoDelete = b; }
  bool GetAutoDelete() const { return m_bAutoDelete; }

  // Advances the time by dt times the speed; a control that does not loop stops at the end.
  void Update(float dt);

 private:
  VSmartPtr<VisAnimSequence_cl> m_spSequence;
  int m_iFlags;
  float m_fSpeed = 1.0f, m_fTime = 0.0f;
  bool m_bPlaying = false, m_bFinished = false, m_bAutoDelete = false;
};

typedef VSmartPtr<VisVertexAnimControl_cl> VisVertexAnimControlPtr;
