// A skeleton: bones in parent-before-child order with their bind pose.
#pragma once

#include <cstddef>
#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisSkeletalBone_cl.h"

class VISION_APIFUNC VisSkeleton_cl : public VRefCounter {
 public:
  // Longest bone name a model file may give (characters, the terminator not counted).
  static constexpr size_t MAX_BONE_NAME_LEN = 63;

  VisSkeleton_cl() = default;

  // Appends a bone; the parent must be an earlier bone or -1. Returns its index,
  // -1 when the parent is invalid or the name is empty or taken.
  int AddBone(const char* name, int parentIndex, const hkvVec3& translation, const hkvQuat& rotation);
  int GetBoneCount() const { return (int)m_Bones.size(); }
  const VisSkeletalBone_cl* GetBone(int index) const;
  // Exact name match; -1 when absent.
  int GetBoneIndexByName(const char* name) const;
  // The bone's bind-pose position in the model's space (its chain of parents composed); zero for no bone.
  hkvVec3 GetBoneObjectSpacePosition(int index) const;
  int GetParentIndex(int index) const { return GetBone(index) ? m_Bones[(size_t)index].m_iParentIndex : -1; }
  // True when bone lies in the subtree of ancestor (a bone is in its own subtree).
  bool IsBoneInSubtree(int bone, int ancestor) const;

 private:
  std::vector<VisSkeletalBone_cl> m_Bones;
};
