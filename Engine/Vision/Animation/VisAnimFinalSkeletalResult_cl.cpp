/*
 * Turns the output of an animation input into the final pose of a skeleton, in local and in object
 * space. Update only advances the input and marks the pose dirty; the pose itself is computed by
 * the first getter that asks for it and kept until something changes. Compute layers the stages:
 * bind pose, input, custom bone values, then the chain of parents. The custom setters store their
 * values per bone and mark the pose dirty, so they take effect at the next query.
 */
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"

#include "Vision/Animation/IVisAnimResultGenerator_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"

VisAnimFinalSkeletalResult_cl::VisAnimFinalSkeletalResult_cl(VisSkeleton_cl* skeleton) : m_pSkeleton(skeleton) {
  if (m_pSkeleton) m_pSkeleton->AddRef();
  m_Custom.resize((size_t)(skeleton ? skeleton->GetBoneCount() : 0));
}

// The returned pointer goes into m_Custom and is good only until that vector grows again, so
// callers use it at once.
VisAnimFinalSkeletalResult_cl::Custom* VisAnimFinalSkeletalResult_cl::CustomOf(int bone) {
  // The skeleton may have grown since the result was made.
  const int bones = m_pSkeleton ? m_pSkeleton->GetBoneCount() : 0;
  if (bone < 0 || bone >= bones) return nullptr;
  if (bone >= (int)m_Custom.size()) m_Custom.resize((size_t)bones);
  return &m_Custom[(size_t)bone];
}

VisAnimFinalSkeletalResult_cl::~VisAnimFinalSkeletalResult_cl() {
  // The input is told to drop this result while the reference to it is still held; otherwise it
  // could keep a pointer to a destroyed object.
  if (m_spInput) m_spInput->RemoveResult(this);
  m_spInput = nullptr;
  if (m_pSkeleton) m_pSkeleton->Release();
}

void VisAnimFinalSkeletalResult_cl::SetSkeletalAnimInput(IVisAnimResultGenerator_cl* input) {
  if (input == m_spInput.GetPtr()) {
    // Setting the same input again still forces a new pose, but leaves the registration with the
    // input alone.
    m_bDirty = true;
    return;
  }
  if (input) input->AddResult(this);
  // The old input is released only by the assignment below, so it is still referenced while
  // RemoveResult runs on it.
  if (m_spInput) m_spInput->RemoveResult(this);
  m_spInput = input;
  m_bDirty = true;
}

void VisAnimFinalSkeletalResult_cl::Update(float dt) {
  if (m_spInput) {
    // Pass numbers start at 1 and skip 0, which means "always update".
    if (++m_iUpdatePass == 0) m_iUpdatePass = 1;
    // The extra reference keeps the input alive through its own update, even if m_spInput is
    // replaced during the call.
    VSmartPtr<IVisAnimResultGenerator_cl> keep = m_spInput;
    keep->UpdateAnimState(dt, m_iUpdatePass);
  }
  m_bDirty = true;
}

void VisAnimFinalSkeletalResult_cl::Compute() {
  // The pose computed last holds while nothing below changed: no custom value,
  // nothing in the input tree (it marks this result) and not the skeleton (bones
  // may be added to it).
  const int bones = m_pSkeleton ? m_pSkeleton->GetBoneCount() : 0;
  if (!m_bDirty && bones == m_iComputedBones) return;
  // Cleared before the input is evaluated, so a change marked during the evaluation is not lost
  // and leads to another computation next time.
  m_bDirty = false;
  // The input writes over the bind pose; without an input the bind pose itself is the animated
  // pose.
  m_Animated.SetBindPose(m_pSkeleton);
  if (m_spInput) m_spInput->GetCurrentLocalSpaceResult(m_Animated);
  // The custom values go into the copy, so m_Animated stays the pose without them for
  // GetAnimatedLocalSpaceResult.
  m_Final = m_Animated;
  const int n = m_Final.GetBoneCount();
  if ((int)m_Custom.size() < n) m_Custom.resize((size_t)n);
  for (int b = 0; b < n; ++b) {
    const Custom& c = m_Custom[(size_t)b];
    if (c.m_bRotation) {
      // With VIS_MODIFY_BONE the custom rotation is multiplied on the right of the animated one,
      // and normalized so that rounding does not leave a quaternion off unit length. Without the
      // flag it replaces the animated rotation.
      if (c.m_iRotationFlags & VIS_MODIFY_BONE) {
        hkvQuat q = m_Final.GetBoneRotation(b) * c.m_Rotation;
        q.normalize();
        m_Final.SetBoneRotation(b, q);
      } else {
        m_Final.SetBoneRotation(b, c.m_Rotation);
      }
    }
    if (c.m_bTranslation) {
      // An animated translation of (0, 0, 10) and a custom one of (0, 0, 2) give (0, 0, 12) with
      // the flag and (0, 0, 2) without it.
      if (c.m_iTranslationFlags & VIS_MODIFY_BONE) m_Final.SetBoneTranslation(b, m_Final.GetBoneTranslation(b) + c.m_Translation);
      else m_Final.SetBoneTranslation(b, c.m_Translation);
    }
  }
  m_ObjectTransforms.resize((size_t)n);
  // One pass is enough only if each parent has a lower index than its children, since the parent's
  // entry is read as already computed in this pass.
  for (int b = 0; b < n; ++b) {
    hkvMat3 local = m_Final.GetBoneRotation(b).getAsMat3();
    int p = m_pSkeleton->GetParentIndex(b);
    ObjectTransform& t = m_ObjectTransforms[(size_t)b];
    if (p < 0) {
      t.m_Rotation = local;
      t.m_Translation = m_Final.GetBoneTranslation(b);
    } else {
      const ObjectTransform& parent = m_ObjectTransforms[(size_t)p];
      t.m_Rotation = parent.m_Rotation * local;
      // The local offset is turned by the parent before it is added: for an unrotated parent at
      // (0, 0, 10), a child offset of (0, 0, 5) ends at (0, 0, 15).
      t.m_Translation = parent.m_Translation + parent.m_Rotation * m_Final.GetBoneTranslation(b);
    }
  }
  m_iComputedBones = bones;
}

// The pointer leads to a member that the next computation overwrites, so a caller that needs the
// pose for longer must copy it.
const VisSkeletalAnimResult_cl* VisAnimFinalSkeletalResult_cl::GetCurrentLocalSpaceResult() {
  Compute();
  return &m_Final;
}

const VisSkeletalAnimResult_cl* VisAnimFinalSkeletalResult_cl::GetAnimatedLocalSpaceResult() {
  Compute();
  return &m_Animated;
}

bool VisAnimFinalSkeletalResult_cl::GetBoneObjectSpaceTransform(int bone, hkvMat3& rotation, hkvVec3& translation) {
  Compute();
  if (bone < 0 || bone >= (int)m_ObjectTransforms.size()) return false;
  const ObjectTransform& t = m_ObjectTransforms[(size_t)bone];
  rotation = t.m_Rotation;
  translation = t.m_Translation;
  return true;
}

void VisAnimFinalSkeletalResult_cl::SetCustomBoneRotation(int bone, const hkvQuat& rotation, unsigned int flags) {
  Custom* c = CustomOf(bone);
  if (!c) return;
  c->m_bRotation = true;
  c->m_Rotation = rotation;
  c->m_iRotationFlags = flags;
  m_bDirty = true;
}

void VisAnimFinalSkeletalResult_cl::ResetCustomBoneRotation(int bone) {
  Custom* c = CustomOf(bone);
  if (!c) return;
  // Only the mark is cleared; the old rotation stays stored but is not read while the mark is off.
  c->m_bRotation = false;
  m_bDirty = true;
}

void VisAnimFinalSkeletalResult_cl::SetCustomBoneTranslation(int bone, const hkvVec3& translation, unsigned int flags) {
  Custom* c = CustomOf(bone);
  if (!c) return;
  c->m_bTranslation = true;
  c->m_Translation = translation;
  c->m_iTranslationFlags = flags;
  m_bDirty = true;
}

void VisAnimFinalSkeletalResult_cl::ResetCustomBoneTranslation(int bone) {
  Custom* c = CustomOf(bone);
  if (!c) return;
  c->m_bTranslation = false;
  m_bDirty = true;
}

// m_Custom may be shorter than the skeleton when bones were added later; a bone beyond its end has
// no custom value.
bool VisAnimFinalSkeletalResult_cl::HasCustomBoneRotation(int bone) const {
  return bone >= 0 && bone < (int)m_Custom.size() && m_Custom[(size_t)bone].m_bRotation;
}

bool VisAnimFinalSkeletalResult_cl::HasCustomBoneTranslation(int bone) const {
  return bone >= 0 && bone < (int)m_Custom.size() && m_Custom[(size_t)bone].m_bTranslation;
}

bool VisAnimFinalSkeletalResult_cl::GetCustomBoneRotation(int bone, hkvQuat& rotation, unsigned int& flags) const {
  if (!HasCustomBoneRotation(bone)) return false;
  rotation = m_Custom[(size_t)bone].m_Rotation;
  flags = m_Custom[(size_t)bone].m_iRotationFlags;
  return true;
}

bool VisAnimFinalSkeletalResult_cl::GetCustomBoneTranslation(int bone, hkvVec3& translation, unsigned int& flags) const {
  if (!HasCustomBoneTranslation(bone)) return false;
  translation = m_Custom[(size_t)bone].m_Translation;
  flags = m_Custom[(size_t)bone].m_iTranslationFlags;
  return true;
}
