/*
 * Builds a skeleton by appending bones and answers questions about its hierarchy. AddBone accepts
 * only parents that already exist, so a parent's index is below its child's, and the walks toward
 * the root rely on this to finish.
 */
#include "Vision/Animation/VisSkeleton_cl.h"

int VisSkeleton_cl::AddBone(const char* name, int parentIndex, const hkvVec3& translation, const hkvQuat& rotation) {
  if (!name || !*name || GetBoneIndexByName(name) >= 0) return -1;
  // For the first bone only -1 passes, so it is a root.
  if (parentIndex < -1 || parentIndex >= GetBoneCount()) return -1;
  VisSkeletalBone_cl b;
  b.m_sBoneName = name;
  b.m_iParentIndex = parentIndex;
  b.m_LocalTranslation = translation;
  b.m_LocalRotation = rotation;
  m_Bones.push_back(b);
  return GetBoneCount() - 1;
}

const VisSkeletalBone_cl* VisSkeleton_cl::GetBone(int index) const {
  // The pointer goes into the bone vector, so a later AddBone may invalidate it.
  return index >= 0 && index < GetBoneCount() ? &m_Bones[(size_t)index] : nullptr;
}

int VisSkeleton_cl::GetBoneIndexByName(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_Bones.size(); ++i)
    if (m_Bones[i].m_sBoneName == name) return (int)i;
  return -1;
}

bool VisSkeleton_cl::IsBoneInSubtree(int bone, int ancestor) const {
  if (ancestor < 0) return false;
  // Parents come before children, so the walk ends.
  for (int b = bone; b >= 0; b = GetParentIndex(b))
    if (b == ancestor) return true;
  return false;
}

hkvVec3 VisSkeleton_cl::GetBoneObjectSpacePosition(int index) const {
  hkvVec3 p;
  // Parents come before children, so the walk ends.
  for (int b = index; b >= 0 && b < GetBoneCount(); b = m_Bones[(size_t)b].m_iParentIndex) {
    const VisSkeletalBone_cl& bone = m_Bones[(size_t)b];
    // Each step takes the point from the bone's space into its parent's. With identity rotations,
    // a child at 1 0 0 under a root at 0 0 5 ends at 1 0 5.
    p = bone.m_LocalRotation.transform(p) + bone.m_LocalTranslation;
  }
  return p;
}
