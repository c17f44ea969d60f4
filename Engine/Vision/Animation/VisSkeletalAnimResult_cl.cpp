/*
 * Fills a pose from a skeleton's bind pose and mixes single bones toward another pose. Rotations
 * and translations sit in two arrays of equal length, both indexed by bone.
 */
#include "Vision/Animation/VisSkeletalAnimResult_cl.h"

#include "Vision/Animation/VisSkeleton_cl.h"

void VisSkeletalAnimResult_cl::SetBindPose(const VisSkeleton_cl* skeleton) {
  // A null skeleton empties the pose.
  int n = skeleton ? skeleton->GetBoneCount() : 0;
  m_Rotations.resize((size_t)n);
  m_Translations.resize((size_t)n);
  for (int i = 0; i < n; ++i) {
    m_Rotations[(size_t)i] = skeleton->GetBone(i)->m_LocalRotation;
    m_Translations[(size_t)i] = skeleton->GetBone(i)->m_LocalTranslation;
  }
}

void VisSkeletalAnimResult_cl::BlendBone(int i, const VisSkeletalAnimResult_cl& other, float weight) {
  // A bone that either pose lacks is left alone, so poses of different sizes can be blended.
  if (i < 0 || i >= GetBoneCount() || i >= other.GetBoneCount() || weight <= 0.0f) return;
  if (weight >= 1.0f) {
    m_Rotations[(size_t)i] = other.m_Rotations[(size_t)i];
    m_Translations[(size_t)i] = other.m_Translations[(size_t)i];
    return;
  }
  hkvQuat q;
  q.setSlerp(m_Rotations[(size_t)i], other.m_Rotations[(size_t)i], weight);
  m_Rotations[(size_t)i] = q;
  // At weight 0.25 a coordinate going from 2 to 6 becomes 3.
  m_Translations[(size_t)i].setInterpolate(m_Translations[(size_t)i], other.m_Translations[(size_t)i], weight);
}
