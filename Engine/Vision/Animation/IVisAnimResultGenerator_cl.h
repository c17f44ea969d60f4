// Base of everything that produces a skeletal pose: animation controls and mixer nodes.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VRefCounter.h"

class VisSkeleton_cl;
class VisSkeletalAnimResult_cl;
class VisAnimFinalSkeletalResult_cl;

class VISION_APIFUNC IVisAnimResultGenerator_cl : public VRefCounter {
 public:
  explicit IVisAnimResultGenerator_cl(VisSkeleton_cl* skeleton);
  ~IVisAnimResultGenerator_cl() override;
  // A generator is held by the mixers and results above it (they know it by address).
  IVisAnimResultGenerator_cl(const IVisAnimResultGenerator_cl&) = delete;
  IVisAnimResultGenerator_cl& operator=(const IVisAnimResultGenerator_cl&) = delete;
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
  // The newest stamp of this generator and everything below it. Kept up to date as
  // the stamps are given (a change is passed up to every mixer above), so asking
  // costs nothing however large the tree is.
  uint64_t GetNewestChangeStamp() const { return m_iNewestStamp; }
  // Whether other is this generator or lies below it.
  virtual bool Reaches(const IVisAnimResultGenerator_cl* other) const { return other == this; }

 protected:
  virtual void OnUpdateAnimState(float dt, unsigned int updatePass) = 0;
  void MarkChanged();
  VisSkeleton_cl* m_pSkeleton;

 private:
  // A mixer takes this generator as an input (once per input it makes of it) or lets
  // go of it; the generator passes its changes up to the mixers that hold it.
  friend class VisAnimMixerNode_cl;
  void AddParent(IVisAnimResultGenerator_cl* parent) { m_Parents.push_back(parent); }
  void RemoveParent(IVisAnimResultGenerator_cl* parent);
  // The final results that take this generator as their input hear of every change too.
  friend class VisAnimFinalSkeletalResult_cl;
  void AddResult(VisAnimFinalSkeletalResult_cl* result) { m_Results.push_back(result); }
  void RemoveResult(VisAnimFinalSkeletalResult_cl* result);
  void PassStampUp(uint64_t stamp);
  unsigned int m_iLastUpdatePass = 0;
  uint64_t m_iChangeStamp = 0;
  uint64_t m_iNewestStamp = 0;
  std::vector<IVisAnimResultGenerator_cl*> m_Parents;  // held for as long as they hold this one
  std::vector<VisAnimFinalSkeletalResult_cl*> m_Results;
};
