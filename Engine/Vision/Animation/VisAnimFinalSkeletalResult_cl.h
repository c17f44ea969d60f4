// The final pose of a skeletal config: the input tree's pose with the custom
// bone rotations and translations applied, and the bones' object-space transforms.
// Every read answers for the state of the tree at that moment (a time, sequence,
// weight or custom value set since the last frame included); the pose is
// computed again only when something below changed (the input tree tells the
// result as it changes, so a read of an unchanged pose costs no walk of the tree).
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
  // Its input knows it by address.
  VisAnimFinalSkeletalResult_cl(const VisAnimFinalSkeletalResult_cl&) = delete;
  VisAnimFinalSkeletalResult_cl& operator=(const VisAnimFinalSkeletalResult_cl&) = delete;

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
  friend class IVisAnimResultGenerator_cl;  // marks the pose stale when something below changes
  struct Custom {
    bool m_bRotation = false, m_bTranslation = false;
    hkvQuat m_Rotation;
    hkvVec3 m_Translation;
    unsigned int m_iRotationFlags = 0, m_iTranslationFlags = 0;
  };
  struct ObjectTransform {
    hkvMat3 m_Rotation;
    hkvVec3 m_Translation;
  };
  void Compute();
  Custom* CustomOf(int bone);  // null for a bone the skeleton does not have

  // What a read of a computed pose touches comes first: the stale mark (set by any
  // change of a custom value or of the input tree), the bone count the pose was
  // computed for and the bones' object-space transforms.
  bool m_bDirty = true;
  int m_iComputedBones = -1;
  VisSkeleton_cl* m_pSkeleton;
  std::vector<ObjectTransform> m_ObjectTransforms;
  VSmartPtr<IVisAnimResultGenerator_cl> m_spInput;
  unsigned int m_iUpdatePass = 0;
  std::vector<Custom> m_Custom;
  VisSkeletalAnimResult_cl m_Animated, m_Final;
};
