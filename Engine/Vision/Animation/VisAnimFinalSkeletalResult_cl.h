// The final pose of a skeletal config: the input tree's pose with the custom
// bone rotations and translations applied, and the bones' object-space transforms.
// Every read answers for the state of the tree at that moment (a time, sequence,
// weight or custom value set since the last frame included); the pose is
// computed again only when something below changed.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "Vision/Animation/VisSkeletalAnimResult_cl.h"

class VisSkeleton_cl;
class IVisAnimResultGenerator_cl;

// Custom bone flags.
#define VIS_REPLACE_BONE 0x1u  // the custom value replaces the animated one
#define VIS_MODIFY_BONE 0x2u   // applied on top of the animated one (rotation after it, translation added)
#define VIS_LOCAL_SPACE 0x4u   // relative to the parent bone (the only space kept here)
#define VIS_OBJECT_SPACE 0x8u

class VISION_APIFUNC VisAnimFinalSkeletalResult_cl : public VRefCounter {
 public:
  explicit VisAnimFinalSkeletalResult_cl(VisSkeleton_cl* skeleton);
  ~VisAnimFinalSkeletalResult_cl() override;

  VisSkeleton_cl* GetSkeleton() const { return m_pSkeleton; }
  void SetSkeletalAnimInput(IVisAnimResultGenerator_cl* input);
  IVisAnimResultGenerator_cl* GetSkeletalAnimInput() const { return m_spInput.GetPtr(); }

  // Advances the input tree by dt and recomputes the pose.
  void Update(float dt);

  // The pose with the custom values; the animated pose without them.
  const VisSkeletalAnimResult_cl* GetCurrentLocalSpaceResult();
  const VisSkeletalAnimResult_cl* GetAnimatedLocalSpaceResult();
  // Object-space rotation and translation of a bone; false for a bad index.
  bool GetBoneObjectSpaceTransform(int bone, hkvMat3& rotation, hkvVec3& translation);

  // Bad bone indices are ignored.
  void SetCustomBoneRotation(int bone, const hkvQuat& rotation, unsigned int flags);
  void ResetCustomBoneRotation(int bone);
  void SetCustomBoneTranslation(int bone, const hkvVec3& translation, unsigned int flags);
  void ResetCustomBoneTranslation(int bone);
  bool HasCustomBoneRotation(int bone) const;
  bool HasCustomBoneTranslation(int bone) const;
  bool GetCustomBoneRotation(int bone, hkvQuat& rotation, unsigned int& flags) const;
  bool GetCustomBoneTranslation(int bone, hkvVec3& translation, unsigned int& flags) const;

 private:
  struct Custom {
    bool m_bRotation = false, m_bTranslation = false;
    hkvQuat m_Rotation;
    hkvVec3 m_Translation;
    unsigned int m_iRotationFlags = 0, m_iTranslationFlags = 0;
  };
  void Compute();
  Custom* CustomOf(int bone);  // null for a bone the skeleton does not have

  VisSkeleton_cl* m_pSkeleton;
  VSmartPtr<IVisAnimResultGenerator_cl> m_spInput;
  std::vector<Custom> m_Custom;
  VisSkeletalAnimResult_cl m_Animated, m_Final;
  std::vector<hkvMat3> m_ObjectRotations;
  std::vector<hkvVec3> m_ObjectTranslations;
  bool m_bDirty = true;
  uint64_t m_iComputedStamp = 0;  // the input's newest change stamp when the pose was computed
  unsigned int m_iUpdatePass = 0;
};
