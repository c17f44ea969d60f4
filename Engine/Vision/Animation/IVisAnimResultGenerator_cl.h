// Base of everything that produces a skeletal pose: animation controls and mixer nodes.
#pragma once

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

 protected:
  virtual void OnUpdateAnimState(float dt, unsigned int updatePass) = 0;
  VisSkeleton_cl* m_pSkeleton;

 private:
  unsigned int m_iLastUpdatePass = 0;
};
