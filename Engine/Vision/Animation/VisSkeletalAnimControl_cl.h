// Plays one skeletal sequence: time, speed, looping, pause, and the events it
// crosses, sent to its listeners (VisAnimControl_cl); its pose goes to the
// animation tree above it.
#pragma once

#include "Vision/Animation/IVisAnimResultGenerator_cl.h"
#include "Vision/Animation/VisAnimControl_cl.h"

class VisSkeletalAnimSequence_cl;

class VISION_APIFUNC VisSkeletalAnimControl_cl : public IVisAnimResultGenerator_cl, public VisAnimControl_cl {
 public:
  VisSkeletalAnimControl_cl(VisSkeleton_cl* skeleton, int flags);
  ~VisSkeletalAnimControl_cl() override;
  VisSkeletalAnimControl_cl(const VisSkeletalAnimControl_cl&) = delete;
  VisSkeletalAnimControl_cl& operator=(const VisSkeletalAnimControl_cl&) = delete;

  // A new sequence also gives the control a fresh copy of the sequence's events.
  void SetAnimSequence(VisSkeletalAnimSequence_cl* seq);
  VisSkeletalAnimSequence_cl* GetAnimSequence() const { return m_pSequence; }

  void SetFrameSkip(float f) { m_fFrameSkip = f; }
  float GetFrameSkip() const { return m_fFrameSkip; }

  // Time in seconds, clamped to the sequence; no events are sent for a jump.
  void SetCurrentSequenceTime(float t);
  // Position 0..1 of the sequence's length.
  void SetCurrentSequencePosition(float p);
  float GetCurrentSequencePosition() const;

  bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) override;

 protected:
  void OnUpdateAnimState(float dt, unsigned int updatePass) override;
  void SendTo(IVisAnimEventListener_cl* l, const VisAnimEvent_cl& e) override;
  void OnTimeChanged() override { MarkChanged(); }

 private:
  float Length() const;

  VisSkeletalAnimSequence_cl* m_pSequence = nullptr;  // referenced
  float m_fFrameSkip = 0.0f;
};
