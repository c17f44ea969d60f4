// The motion-blur record of one entity: how long it blurs and how strongly, and
// the sample the velocity pass compares the current pose with (the transformation
// and the skinned positions taken at most one sample interval earlier).
#pragma once

#include <vector>

#include "Base/hkvMat4.h"
#include "Renderer/VSpecialEffectRecord.h"

class ObjectMotionBlur : public VSpecialEffectRecord {
 public:
  explicit ObjectMotionBlur(VisBaseEntity_cl* pEntity);
  ~ObjectMotionBlur() override;

  // Advances the record's time; true when it has run its duration (a lasting record never ends).
  bool Advance(float frameTime);

  // Seconds between two samples of the pose (shared by every record; "MotionBlurTime").
  static float ms_fSampleInterval;

  hkvMat4 m_mSampledProjection;          // model-view-projection matrix at the last sample
  hkvMat4 m_mSampledView;                // second matrix of the last sample (the identity)
  std::vector<hkvVec3> m_PreviousPositions;  // skinned positions at the last sample
  float m_fTimeSinceSample;              // starts at the sample interval: the first draw samples
  bool m_bStill = false;                 // blur without the base direction term
  float m_fVelocity = 1.0f;
  float m_fDuration = 1.0f;
  float m_fElapsed = 0.0f;
  bool m_bLasting = false;               // added with duration 0: never expires
};
