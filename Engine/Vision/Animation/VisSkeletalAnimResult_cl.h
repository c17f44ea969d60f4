// A pose: per bone a local-space rotation and translation.
#pragma once

#include <vector>

#include "Base/hkvMath.h"

class VisSkeleton_cl;

class VISION_APIFUNC VisSkeletalAnimResult_cl {
 public:
  VisSkeletalAnimResult_cl() = default;
  explicit VisSkeletalAnimResult_cl(const VisSkeleton_cl* skeleton) { SetBindPose(skeleton); }

  // Every bone at its bind pose.
  void SetBindPose(const VisSkeleton_cl* skeleton);
  int GetBoneCount() const { return (int)m_Rotations.size(); }
  const hkvQuat& GetBoneRotation(int i) const { return m_Rotations[(size_t)i]; }
  const hkvVec3& GetBoneTranslation(int i) const { return m_Translations[(size_t)i]; }
  void SetBoneRotation(int i, const hkvQuat& q) { m_Rotations[(size_t)i] = q; }
  void SetBoneTranslation(int i, const hkvVec3& v) { m_Translations[(size_t)i] = v; }
  // Per-bone blend of this pose toward other by weight (0 keeps this, 1 takes other).
  void BlendBone(int i, const VisSkeletalAnimResult_cl& other, float weight);

 private:
  std::vector<hkvQuat> m_Rotations;
  std::vector<hkvVec3> m_Translations;
};
