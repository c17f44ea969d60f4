// Base of everything that produces a skeletal pose: animation controls and mixer nodes.
#pragma once

#include <cstdint>

#include "Base/VRefCounter.h"

class VisSkeleton_cl;
class VisSkeletalAnimResult_cl;

class VISION_APIFUNC IVisAnimResultGenerator_cl : public VRefCounter {
 public:
  explicit IVisAnimResultGenerator_cl(VisSkeleton_cl* skeleton);
  ~IVisAnimResultGenerator_cl() override;
  VisSkeleton_cl* GetSkeleton() const { return m_pSkeleton; }

  // Advances time once per update pass; a node reached twice in one pass
  // (the same node under two mixer inputs) moves only once.
  void UpdateAnimState(float dt, unsigned int updatePass);
  // Writes the pose into result; bones this generator does not animate keep
  // what result holds. False when it has nothing to contribute.
  virtual bool GetCurrentLocalSpaceResult(VisSkeletalAnimResult_cl& result) = 0;

  // Change stamps: every change of what a generator produces (time, sequence,
  // weights, inputs, masks) stamps it with the next number of one engine-wide
  // count. The newest stamp of a tree tells whether its pose may differ from
  // one computed before: it does unless the stamp is the same.
  uint64_t GetChangeStamp() const { return m_iChangeStamp; }
  // The newest stamp of this generator and everything below it.
  virtual uint64_t GetNewestChangeStamp() const { return m_iChangeStamp; }
  // Whether other is this generator or lies below it.
  virtual bool Reaches(const IVisAnimResultGenerator_cl* other) const { return other == this; }

 protected:
  virtual void OnUpdateAnimState(float dt, unsigned int updatePass) = 0;
  void MarkChanged();
  VisSkeleton_cl* m_pSkeleton;

 private:
  unsigned int m_iLastUpdatePass = 0;
  uint64_t m_iChangeStamp = 0;
};
