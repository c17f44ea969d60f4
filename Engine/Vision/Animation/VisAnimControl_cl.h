// What every animation control has: flags, the play state, speed and time, the
// control's own events and the listeners it sends them to. The skeletal control
// (VisSkeletalAnimControl_cl) and the vertex control (VisVertexAnimControl_cl) play
// their sequences through it: the time advances by the frame's step times the
// speed, the events crossed go out in time order, a control that loops starts
// over at the end and one that does not stops there and sends the sequence end.
#pragma once

#include "Base/VBase.h"
#include "Base/VReentrantList.h"
#include "Vision/Animation/VisAnimEventList_cl.h"

class IVisAnimEventListener_cl;

#define VANIMCTRL_LOOP 0x00000001  // start over at the end instead of stopping

class VISION_APIFUNC VisAnimControl_cl {
 public:
  explicit VisAnimControl_cl(int flags) : m_iFlags(flags) {}
  // Leaves every listener.
  virtual ~VisAnimControl_cl();
  VisAnimControl_cl(const VisAnimControl_cl&) = delete;
  VisAnimControl_cl& operator=(const VisAnimControl_cl&) = delete;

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
  float GetCurrentSequenceTime() const { return m_fTime; }

  // The control's own events: those of its sequence, and any added to it (they go
  // when the sequence changes). These are the events the control sends.
  VisAnimEventList_cl* GetEventList() { return &m_EventList; }
  const VisAnimEventList_cl* GetEventList() const { return &m_EventList; }

  // Listeners are not owned; one that is destroyed or stops listening leaves by itself.
  // Adding, removing and asking take constant time. An event goes to the listeners
  // listening when it is sent and still listening at their turn: one added meanwhile
  // hears the next event, one removed (or destroyed) meanwhile hears nothing more. A
  // listener may also destroy the control: the events still due are not sent.
  void AddEventListener(IVisAnimEventListener_cl* l);
  void RemoveEventListener(IVisAnimEventListener_cl* l);
  void RemoveAllEventListeners();
  bool HasEventListener(const IVisAnimEventListener_cl* l) const { return m_Listeners.Contains(l); }
  int GetEventListenerCount() const { return m_Listeners.GetCount(); }

 protected:
  // A new sequence: its events (none without one), time 0, not finished.
  void StartSequence(const VisAnimEventList_cl* pEvents);
  // Time in seconds, clamped to 0..length; no events are sent for a jump.
  void JumpToTime(float t, float length);
  // One step of dt seconds over a sequence of the length (nothing while stopped,
  // paused, finished, without length or for a step that does not go forward).
  void AdvanceTime(float dt, float length);
  // Tells one listener of one event (each control kind has its own listener call).
  virtual void SendTo(IVisAnimEventListener_cl* l, const VisAnimEvent_cl& e) = 0;
  // The time or the sequence changed.
  virtual void OnTimeChanged() {}

 private:
  // Sends the events with from < time <= to (from <= time when inclusiveFrom). Both
  // are false when a listener destroyed the control (nothing of it may be touched).
  bool SendEvents(float from, float to, bool inclusiveFrom);
  bool Send(const VisAnimEvent_cl& e);
  // Takes this control off the listener's list of controls.
  void LeaveListener(IVisAnimEventListener_cl* l);

  VisAnimEventList_cl m_EventList;
  int m_iFlags;
  bool m_bPlaying = false, m_bPaused = false, m_bFinished = false, m_bAutoDelete = false;
  float m_fSpeed = 1.0f, m_fTime = 0.0f;
  // The events at the current time have gone out (set by the wrap of a loop).
  bool m_bEventsAtTimeSent = false;
  VReentrantList<IVisAnimEventListener_cl> m_Listeners;
};
