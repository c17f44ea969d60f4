// Plays one skeletal sequence: time, speed, looping, pause, and the events it
// crosses, sent to its listeners.
#pragma once

#include <vector>

#include "Vision/Animation/IVisAnimResultGenerator_cl.h"
#include "Vision/Animation/VisAnimEventList_cl.h"

class VisSkeletalAnimSequence_cl;
class IVisAnimEventListener_cl;

#define VANIMCTRL_LOOP 0x00000001  // start over at the end instead of stopping

class VISION_APIFUNC VisSkeletalAnimControl_cl : public IVisAnimResultGenerator_cl {
 public:
  VisSkeletalAnimControl_cl(VisSkeleton_cl* skeleton, int flags);
  ~VisSkeletalAnimControl_cl() override;
  VisSkeletalAnimControl_cl(const VisSkeletalAnimControl_cl&) = delete;
  VisSkeletalAnimControl_cl& operator=(const VisSkeletalAnimControl_cl&) = delete;

  // A new sequence also gives the control a fresh copy of the sequence's events.
  void SetAnimSequence(VisSkeletalAnimSequence_cl* seq);
  VisSkeletalAnimSequence_cl* GetAnimSequence() const { return m_pSequence; }

  int GetFlags() const { return m_iFlags; }
  void SetFlags(int flags) { m_iFlags = flags; }
  void AddFlags(int flags) { m_iFlags |= flags; }
  void RemoveFlags(int flags) { m_iFlags &= ~flags; }

  // Starts playing (unpaused); with bResetTime from the start.
  void Play(bool bResetTime = true);
  void Stop() { m_bPlaying = false; }
  bool IsPlaying() const { return m_bPlaying; }
  void SetPause(bool b) { m_bPaused = b; }
  bool IsPaused() const { return m_bPaused; }
  // True once a sequence without looping has reached its end.
  bool IsFinished() const { return m_bFinished; }

  void SetSpeed(float speed) { m_fSpeed = speed; }
  float GetSpeed() const { return m_fSpeed; }
  // Auto-delete: the engine lets the control go with the config that holds it (recorded).
  void SetAutoDelete(bool b) { m_bAutoDelete = b; }
  bool GetAutoDelete() const { return m_bAutoDelete; }
  void SetFrameSkip(float f) { m_fFrameSkip = f; }
  float GetFrameSkip() const { return m_fFrameSkip; }

  // Time in seconds, clamped to the sequence; no events are sent for a jump.
  void SetCurrentSequenceTime(float t);
  float GetCurrentSequenceTime() const { return m_fTime; }
  // Position 0..1 of the sequence's length.
  void SetCurrentSequencePosition(float p);
  float GetCurrentSequencePosition() const;

  // The control's own events: those of its sequence, and any added to it (they go
  // when the sequence changes). These are the events the control sends.
  VisAnimEventList_cl* GetEventList() { return &m_EventList; }
  const VisAnimEventList_cl* GetEventList() const { return &m_EventList; }

  // Listeners are not owned; one that is destroyed or stops listening leaves by itself.
  void AddEventListener(IVisAnimEventListener_cl* l);
  void RemoveEventListener(IVisAnimEventListener_cl* l);
  void RemoveAllEventListeners();
  bool HasEventListener(const IVisAnimEventListener_cl* l) const;
  int GetEventListenerCount() const { return (int)m_Listeners.size(); }

  bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) override;

 protected:
  void OnUpdateAnimState(float dt, unsigned int updatePass) override;

 private:
  // Sends the events with from < time <= to (from <= time when inclusiveFrom).
  void SendEvents(float from, float to, bool inclusiveFrom);
  void Send(const struct VisAnimEvent_cl& e);

  VisSkeletalAnimSequence_cl* m_pSequence = nullptr;  // referenced
  VisAnimEventList_cl m_EventList;
  int m_iFlags;
  bool m_bPlaying = false, m_bPaused = false, m_bFinished = false, m_bAutoDelete = false;
  float m_fSpeed = 1.0f, m_fTime = 0.0f, m_fFrameSkip = 0.0f;
  // The events at the current time have gone out (set by the wrap of a loop).
  bool m_bEventsAtTimeSent = false;
  std::vector<IVisAnimEventListener_cl*> m_Listeners;
};
