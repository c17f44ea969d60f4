// Upper-body, pitch and damage blending, and the head and arm look-at.
#include "Characters/VAnimationEntity_cl.h"
#include "Characters/CMover.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
// Writes the weight for the bones in the subtree of the given bone and leaves the other mask
// entries as they were, so callers start from a zeroed mask. The mask must hold one entry per bone
// of the skeleton.
void SetBoneWeightRecursive(const VisSkeleton_cl* s, std::vector<float>& mask, int bone, float weight) {
  for (int b = 0; b < s->GetBoneCount(); ++b)
    if (s->IsBoneInSubtree(b, bone)) mask[(size_t)b] = weight;
}
}  // namespace

// Reads the skeleton through the entity's mesh without checking either; SetupAnimInput tests both
// before it calls this. The entity is registered as listener here, so each control made by this
// method reports its animation events to it.
VSmartPtr<VisSkeletalAnimControl_cl> VAnimationEntity_cl::NewControl(VisBaseEntity_cl* entity) {
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(entity->GetMesh()->GetSkeleton(), 0);
  c->AddEventListener(entity);
  return c;
}

// The entity's current config wins over the final result stored at set-up, because the entity may
// hold another config by now. The result can still be null, so callers test it.
VisAnimFinalSkeletalResult_cl* VAnimationEntity_cl::FinalResultOf(VisBaseEntity_cl* entity) const {
  if (entity && entity->GetAnimConfig() && entity->GetAnimConfig()->GetFinalResult()) return entity->GetAnimConfig()->GetFinalResult();
  return m_pFinalResult;
}

// Builds the mixer tree. The layer mixer feeds the final result and has three inputs: 0 is the
// pitch mixer with the whole-body motion, 1 the upper mixer for upper-body motions, 2 the same
// upper mixer for damage. The state machine must exist first, since its transition mixer becomes
// input 0 of the pitch mixer. The other methods address inputs by number, so the order of the
// AddMixerInput calls is part of the contract.
void VAnimationEntity_cl::SetupAnimInput(unsigned char objectType, VisBaseEntity_cl* entity, unsigned char body) {
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  if (!mesh || !mesh->GetSkeleton() || !m_spStateMachine) return;
  VisSkeleton_cl* s = mesh->GetSkeleton();
  const int bones = s->GetBoneCount();
  m_pLayerMixer = new VisAnimLayerMixerNode_cl(s);
  if (m_pFinalResult) m_pFinalResult->SetSkeletalAnimInput(m_pLayerMixer);
  m_pUpperMixer = new VisAnimNormalizeMixerNode_cl(s);
  m_pPitchMixer = new VisAnimNormalizeMixerNode_cl(s);
  // The plain mixer members own nothing; these references keep the mixers alive. On a repeated
  // set-up they drop the previous mixers, after the plain members have moved to the new ones.
  m_spMixerKeep[0] = m_pLayerMixer;
  m_spMixerKeep[1] = m_pPitchMixer;
  m_spMixerKeep[2] = m_pUpperMixer;
  m_pPitchMixer->AddMixerInput(m_spStateMachine->GetTransitionMixer(), 1.0f);
  m_pLayerMixer->AddMixerInput(m_pPitchMixer, 1.0f);
  m_pLayerMixer->AddMixerInput(m_pUpperMixer, 0.0f);
  // The upper mixer is added twice so that each layer input can have its own bone mask and its own
  // ease value: input 1 for upper-body motions, input 2 for damage.
  m_pLayerMixer->AddMixerInput(m_pUpperMixer, 0.0f);
  for (int i = 0; i < 2; ++i) {
    m_spPitchControl[i] = NewControl(entity);
    // Pitch control 0 becomes input 1 and control 1 becomes input 2, behind the transition mixer
    // at input 0. UpdatePitchBlendWeight relies on this shift by one.
    m_pPitchMixer->AddMixerInput(m_spPitchControl[i], 0.0f);
  }
  // Input numbers of an earlier tree mean nothing in the new upper mixer. A value of -1 marks an
  // input that this skeleton does not get.
  m_iPitchUpperInput[0] = m_iPitchUpperInput[1] = m_iDamageUpperInput = -1;
  std::vector<float> mask((size_t)bones, 0.0f);

  if (body == 0) {  // a weapon skeleton
    int spin = s->GetBoneIndexByName("RightWeapon_Bone06_Spin");
    if (spin < 0) return;
    // Only this one bone takes the upper layer; the rest of the weapon keeps following the state
    // machine. A weapon gets no damage control and no pitch inputs in the upper mixer.
    mask[(size_t)spin] = 1.0f;
    m_pLayerMixer->ApplyPerBoneWeightingMask(1, bones, mask.data());
    for (int i = 0; i < 2; ++i) {
      m_spUpperControl[i] = NewControl(entity);
      m_pUpperMixer->AddMixerInput(m_spUpperControl[i], 0.0f);
    }
    return;
  }

  m_iBaseBone = s->GetBoneIndexByName("Bip01");
  m_iHeadBone = s->GetBoneIndexByName("Bip01 Head");
  m_iLookAxis = -1;
  // 4.712389 radians is 270 degrees, so the head basis is turned by 270 degrees about two axes
  // before LookRotation multiplies it in. The arm uses the identity instead.
  m_mHeadBasis.setFromEulerAngles(hkvMath::Rad2Deg(4.712389f), hkvMath::Rad2Deg(4.712389f), 0.0f);
  m_iArmBone = s->GetBoneIndexByName("Bip01 L UpperArm");
  m_mArmBasis.setIdentity();

  int spine = s->GetBoneIndexByName("Bip01 Spine_Lock01");
  if (spine < 0 && objectType == 1) spine = s->GetBoneIndexByName("Bip01 Spine1");
  if (spine >= 0) {
    SetBoneWeightRecursive(s, mask, spine, 1.0f);
    // Must follow the recursive fill, which covers the spine's subtree. The half weight at the
    // joint spreads the bend between lower and upper body: below it the weight is 0, above it 1.
    mask[(size_t)spine] = 0.5f;
    m_pLayerMixer->ApplyPerBoneWeightingMask(1, bones, mask.data());
    for (int i = 0; i < 2; ++i) {
      m_spUpperControl[i] = NewControl(entity);
      // The upper controls have to be the first inputs of the upper mixer:
      // BlendInUpperBodyAnimation uses one number, 0 or 1, both as control index and as mixer
      // input.
      m_pUpperMixer->AddMixerInput(m_spUpperControl[i], 0.0f);
    }
    int neck = s->GetBoneIndexByName("Bip01 Neck");
    if (neck >= 0) {
      std::vector<float> damage((size_t)bones, 0.0f);
      // Damage moves only the neck and what hangs from it, at 0.8 rather than full weight, so part
      // of the underlying motion stays visible during a hit.
      SetBoneWeightRecursive(s, damage, neck, 0.8f);
      damage[(size_t)neck] = 0.5f;
      m_pLayerMixer->ApplyPerBoneWeightingMask(2, bones, damage.data());
      m_spDamageControl = NewControl(entity);
      m_iDamageUpperInput = m_pUpperMixer->AddMixerInput(m_spDamageControl, 0.0f);
    }
    // The same two pitch controls now feed both mixers. This lets UpdatePitchBlendWeight move the
    // pitch from the whole body to the upper body without restarting a sequence. With a neck the
    // inputs are 3 and 4, without one 2 and 3.
    for (int i = 0; i < 2; ++i) m_iPitchUpperInput[i] = m_pUpperMixer->AddMixerInput(m_spPitchControl[i], 0.0f);
    return;
  }
  // Reduced set-up: no upper-body controls.
  int spine1 = s->GetBoneIndexByName("Bip01 Spine1");
  if (spine1 < 0) return;
  // Here both layers share one mask of 0.5 from this bone upward. The damage control becomes input
  // 0 of the upper mixer and the pitch controls inputs 1 and 2.
  SetBoneWeightRecursive(s, mask, spine1, 0.5f);
  m_pLayerMixer->ApplyPerBoneWeightingMask(1, bones, mask.data());
  m_pLayerMixer->ApplyPerBoneWeightingMask(2, bones, mask.data());
  m_spDamageControl = NewControl(entity);
  m_iDamageUpperInput = m_pUpperMixer->AddMixerInput(m_spDamageControl, 0.0f);
  for (int i = 0; i < 2; ++i) m_iPitchUpperInput[i] = m_pUpperMixer->AddMixerInput(m_spPitchControl[i], 0.0f);
}

// Cross-fades between two control slots: the running one eases out while the new motion starts in
// the other. An unknown sequence is logged before anything changes, so the current motion goes on.
void VAnimationEntity_cl::BlendInUpperBodyAnimation(float duration, const char* name, int loop, float speed, float position) {
  if (!m_spSequenceSet) return;
  auto* seq = static_cast<VisSkeletalAnimSequence_cl*>(m_spSequenceSet->GetSequence(name, VIS_MODELANIM_SKELETAL));
  if (!seq) {
    CDebugLog::GetInstance()->ShowLog(0, "BlendInUpperBodyAnimation>> Not exist animation sequence.(%s)", name ? name : "");
    return;
  }
  int c = m_iActiveUpperInput;
  if (c != -1 && m_pUpperMixer) m_pUpperMixer->EaseOut(c, 0.1f, true);
  // Picks the slot that is not in use: -1 (none active) gives 0, 0 gives 1, and 1 gives 0.
  int n = c == 0 ? 1 : 0;
  VisSkeletalAnimControl_cl* ctrl = m_spUpperControl[n];
  if (!ctrl || !m_pUpperMixer || !m_pLayerMixer) return;
  ctrl->SetAnimSequence(seq);
  if (loop) ctrl->AddFlags(VANIMCTRL_LOOP);
  else ctrl->RemoveFlags(VANIMCTRL_LOOP);
  ctrl->Play(false);
  ctrl->SetSpeed(speed);
  ctrl->SetCurrentSequencePosition(position);
  m_pLayerMixer->EaseIn(1, 0.1f, true);
  m_pUpperMixer->EaseIn(n, 0.1f, true);
  m_iActiveUpperInput = n;
  // Takes off 0.1 for the ease-in and 0.1 for the ease-out: a duration of 1.5 leaves 1.3. A
  // duration below 0.2 gives a negative value.
  m_fUpperRemainTime = duration - 0.1f - 0.1f;
}

// Eases out both the layer and the active slot, then marks no slot as active. From then on
// UpdatePitchBlendWeight drives the pitch mixer again, and the next blend-in starts in slot 0.
void VAnimationEntity_cl::BlendOutUpperBodyAnimation() {
  if (m_iActiveUpperInput == -1) return;
  if (m_pLayerMixer) m_pLayerMixer->EaseOut(1, 0.1f, true);
  if (m_pUpperMixer) m_pUpperMixer->EaseOut(m_iActiveUpperInput, 0.1f, true);
  m_iActiveUpperInput = -1;
}

// Only loads and starts the sequence in pitch control 0 or 1; its visible share comes from
// UpdatePitchBlendWeight. The pitch flag is set only once a sequence is found, and stays set until
// ClearPitchBlendAnimation.
void VAnimationEntity_cl::SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position) {
  if (!m_spSequenceSet || control < 0 || control > 1 || !m_spPitchControl[control]) return;
  auto* seq = static_cast<VisSkeletalAnimSequence_cl*>(m_spSequenceSet->GetSequence(name, VIS_MODELANIM_SKELETAL));
  if (!seq) {
    CDebugLog::GetInstance()->ShowLog(0, "SetPitchBlendAnimation>> Not exist animation sequence.(%s)", name ? name : "");
    return;
  }
  m_iPitchActive = 1;
  VisSkeletalAnimControl_cl* c = m_spPitchControl[control];
  c->SetAnimSequence(seq);
  if (loop) c->AddFlags(VANIMCTRL_LOOP);
  else c->RemoveFlags(VANIMCTRL_LOOP);
  c->Play(false);
  c->SetSpeed(speed);
  c->SetCurrentSequencePosition(position);
}

// Resolves the key to a sequence and passes its name to the overload above, which looks it up
// again in the current sequence set.
void VAnimationEntity_cl::SetPitchBlendAnimation(int control, uint32_t key, int loop, float speed, float position) {
  VisAnimSequence_cl* seq = GetAnimSeq(key);
  if (!seq) {
    CDebugLog::GetInstance()->ShowLog(0, "SetPitchBlendAnimation>> Not exist animation sequence.(%d)", (int)key);
    return;
  }
  VString name = seq->GetName();  // the call may replace the sequence
  SetPitchBlendAnimation(control, name.AsChar(), loop, speed, position);
}

// Splits a pitch from -1 to 1 into three weights that add up to 1. A pitch of 0.3 gives 0.3 to
// control 0 and 0.7 to the base motion; -0.25 gives 0.25 to control 1 and 0.75 to the base.
void VAnimationEntity_cl::UpdatePitchBlendWeight(float pitch) {
  if (!m_pPitchMixer) return;
  // NaN and infinity count as level, so an infinite pitch gives 0 and not the clamped 1.
  if (!std::isfinite(pitch)) pitch = 0.0f;
  pitch = hkvMath::clamp(pitch, -1.0f, 1.0f);
  float b = pitch < 0 ? -pitch : 0.0f, p = pitch > 0 ? pitch : 0.0f;
  if (m_iActiveUpperInput == -1) {
    m_pPitchMixer->SetCurrentEaseValue(0, 1.0f - b - p);
    m_pPitchMixer->SetCurrentEaseValue(1, p);
    m_pPitchMixer->SetCurrentEaseValue(2, b);
    return;
  }
  if (!m_pUpperMixer) return;
  // With an upper-body motion active, that motion is the base to blend against, so the pitch
  // weights go to the upper mixer. The pitch mixer is set back to the plain state machine output,
  // or the pitch would be applied twice.
  m_pUpperMixer->SetCurrentEaseValue(m_iActiveUpperInput, 1.0f - b - p);
  m_pUpperMixer->SetCurrentEaseValue(m_iPitchUpperInput[0], p);
  m_pUpperMixer->SetCurrentEaseValue(m_iPitchUpperInput[1], b);
  m_pPitchMixer->SetCurrentEaseValue(0, 1.0f);
  m_pPitchMixer->SetCurrentEaseValue(1, 0.0f);
  m_pPitchMixer->SetCurrentEaseValue(2, 0.0f);
}

// For example "Aim" becomes "Aim_H" when high is nonzero and "Aim_L" otherwise.
VString VAnimationEntity_cl::GetPitchMotionName(const char* name, int high) {
  VString r(name);
  r += high ? "_H" : "_L";
  return r;
}

int VAnimationEntity_cl::SetupPitchAnimation(const VString& name, float position, float speed) {
  // SetPitchBlendAnimation is virtual: a character's override is a call out.
  const CMover::CallOut callOut(m_pCharacter);
  // Puts the high motion in control 0, used for positive pitch, and the low one in control 1, used
  // for negative pitch. Either may be missing; the answer is 1 as soon as one of the names is
  // registered, even if its sequence cannot be found.
  int found = 0;
  uint32_t key = GetAnimIndex(GetPitchMotionName(name, 1));
  if (key != INVALID_KEY) { SetPitchBlendAnimation(0, key, 1, speed, position); found = 1; }
  key = GetAnimIndex(GetPitchMotionName(name, 0));
  if (key != INVALID_KEY) { SetPitchBlendAnimation(1, key, 1, speed, position); found = 1; }
  return found;
}

// Uses the same two controls as SetupPitchAnimation, so whichever runs last decides what they
// play. With the "_L" motion in control 0, a positive value given to UpdatePitchBlendWeight leans
// to "_L" and a negative one to "_R".
int VAnimationEntity_cl::SetupLookHeadAnimation(const VString& name, float position, float speed) {
  const CMover::CallOut callOut(m_pCharacter);
  int found = 0;
  uint32_t key = GetAnimIndex(name + "_L");
  if (key != INVALID_KEY) { SetPitchBlendAnimation(0, key, 1, speed, position); found = 1; }
  key = GetAnimIndex(name + "_R");
  if (key != INVALID_KEY) { SetPitchBlendAnimation(1, key, 1, speed, position); found = 1; }
  return found;
}

// Replaces the last character by 'U' and adds the direction suffix: "Hit_D" with direction 2
// becomes "Hit_U_R". Result is 4 when that name is registered. Otherwise, and for an empty name or
// a direction above 3, the input name comes back with result 1.
VString VAnimationEntity_cl::GetUpperMotionName(const char* name, unsigned char direction, unsigned char& result) const {
  static const char* const kSuffix[4] = {"_F", "_L", "_R", "_B"};
  VString in(name);
  if (in.IsEmpty() || direction > 3) {
    result = 1;
    return in;
  }
  std::string candidate = in.str();
  candidate.back() = 'U';
  candidate += kSuffix[direction];
  if (GetAnimIndex(VString(candidate)) != INVALID_KEY) {
    result = 4;
    return VString(candidate);
  }
  result = 1;
  return in;
}

void VAnimationEntity_cl::UpperDamageAnimation(float time, const char* name) {
  if (!m_spSequenceSet || !m_spDamageControl) return;
  auto* seq = static_cast<VisSkeletalAnimSequence_cl*>(m_spSequenceSet->GetSequence(name, VIS_MODELANIM_SKELETAL));
  if (!seq) return;
  m_spDamageControl->SetAnimSequence(seq);
  m_spDamageControl->RemoveFlags(VANIMCTRL_LOOP);
  m_spDamageControl->Play(true);
  m_spDamageControl->SetSpeed(m_fAnimSpeed);
  m_spDamageControl->SetCurrentSequencePosition(0.0f);
  if (m_pLayerMixer) m_pLayerMixer->EaseIn(2, 0.01f, true);
  if (m_pUpperMixer && m_pUpperMixer->GetMixerInputCount() > 1) m_pUpperMixer->EaseIn(m_iDamageUpperInput, 0.01f, true);
  m_fDamageTime = time;
}

void VAnimationEntity_cl::UpperDamageAnimationClear() {
  if (m_iDamageUpperInput == -1 || !m_spSequenceSet || !m_spDamageControl) return;
  m_fDamageTime = 0.0f;
  if (m_pUpperMixer && m_pUpperMixer->GetMixerInputCount() > 1) m_pUpperMixer->EaseOut(m_iDamageUpperInput, 0.1f, true);
  // Layer input 2 is faded only when no upper-body motion is active. Otherwise it keeps its weight
  // and shows what the shared upper mixer still plays.
  if (m_iActiveUpperInput == -1 && m_pLayerMixer) m_pLayerMixer->EaseOut(2, 0.1f, true);
}

// ---------------------------------------------------------------- look-at

int VAnimationEntity_cl::LookRotation(int bone, const hkvMat3& basis, VisBaseEntity_cl* entity, const hkvVec3& target, hkvQuat& rotation,
                                      float limit) {
  // Set before the first return, so a caller that ignores the 0 still holds a valid rotation.
  rotation.setIdentity();
  VisAnimFinalSkeletalResult_cl* fr = FinalResultOf(entity);
  if (!entity || !fr || bone < 0) return 0;
  hkvMat3 boneRot, parentRot;
  hkvVec3 bonePos, parentPos;
  if (!fr->GetBoneObjectSpaceTransform(bone, boneRot, bonePos)) return 0;
  int parent = fr->GetSkeleton()->GetParentIndex(bone);
  // A bone without a usable parent is treated as if its parent were unrotated.
  if (!fr->GetBoneObjectSpaceTransform(parent, parentRot, parentPos)) parentRot.setIdentity();
  // Brings the world position into the entity's object space, where the bone transforms are given.
  // The transposed matrix undoes the entity's rotation.
  hkvVec3 d = entity->GetTransposedRotationMatrix().transform(target - entity->GetPosition());
  hkvVec3 v = d - bonePos;
  // A target at the bone itself gives no direction: the bone stays unrotated.
  if (v.getLength() < 1e-6f || !v.isValid()) return 0;
  hkvVec3 n = v.getNormalized();
  // Front is -Y, so n.y is -1 straight ahead. A limit of 90 gives cos(90) = 0 and accepts the
  // front half; 45 gives cos(135) = -0.707, a narrower cone; 180 gives 1 and refuses only the
  // exact back.
  if (!(std::cos(hkvMath::Deg2Rad(180.0f - limit)) > n.y)) return 0;
  hkvMat3 look;
  look.setLookInDirectionMatrix(v, hkvVec3(0, 0, 1));
  hkvMat3 r = look * basis;
  // A custom bone rotation is relative to the parent, so the parent's object-space rotation is
  // taken out again.
  rotation.setFromMat3(parentRot.getTransposed() * r);
  return 1;
}

int VAnimationEntity_cl::GetHeadRotation(VisBaseEntity_cl* entity, const hkvVec3& target, hkvQuat& rotation, float limit) {
  return LookRotation(m_iHeadBone, m_mHeadBasis, entity, target, rotation, limit);
}

int VAnimationEntity_cl::GetArmRotation(VisBaseEntity_cl* entity, const hkvVec3& target, hkvQuat& rotation, float limit) {
  return LookRotation(m_iArmBone, m_mArmBasis, entity, target, rotation, limit);
}

namespace {
// Angle in degrees between the -Y axis turned by a and by b.
float TurnAngle(const hkvQuat& a, const hkvQuat& b) {
  hkvVec3 va = a.transform(hkvVec3(0, -1, 0)), vb = b.transform(hkvVec3(0, -1, 0));
  float c = hkvMath::clamp(va.dot(vb), -1.0f, 1.0f);
  return std::acos(c) * 57.295776f;
}
}  // namespace

// Turns the bone a limited step toward the target and keeps the reached rotation for the next
// call. It answers 0 without touching the bone when there is no target, as with the default
// GetLookAtPosition, or when the target is outside the cone.
int VAnimationEntity_cl::UpdateLookat(bool head, VisBaseEntity_cl* entity, float seconds) {
  if ((head ? m_iHeadBone : m_iArmBone) == -1 || !FinalResultOf(entity)) return 0;
  // Through the virtual operations: an owner may answer the rotation itself. A character's
  // overrides are calls out and may change its set-up: the bone and the final result are
  // read after the answers.
  const CMover::CallOut callOut(m_pCharacter);
  hkvVec3 target;
  if (!GetLookAtPosition(target)) return 0;
  hkvQuat q;
  if (!(head ? GetHeadRotation(entity, target, q, 90.0f) : GetArmRotation(entity, target, q, 180.0f))) return 0;
  const int bone = head ? m_iHeadBone : m_iArmBone;
  hkvQuat& state = head ? m_qHeadRotation : m_qArmRotation;
  uint32_t& fresh = head ? m_iHeadFresh : m_iArmFresh;
  VisAnimFinalSkeletalResult_cl* fr = FinalResultOf(entity);
  if (bone == -1 || !fr) return 0;
  // The first step after a restore starts from the animated pose, so the bone does not jump from
  // an outdated rotation.
  if (fresh) {
    state = fr->GetAnimatedLocalSpaceResult()->GetBoneRotation(bone);
    fresh = 0;
  }
  const float rate = head ? 90.0f : 360.0f;
  // The share of the remaining angle covered in this step, at 90 degrees per second for the head
  // and 360 for the arm. With 45 degrees left and 0.1 seconds, the head moves 9 degrees, so f is
  // 0.2. The small addend prevents a division by zero once the target is reached.
  float f = seconds * rate / (TurnAngle(state, q) + 1e-6f);
  if (f > 1.0f) f = 1.0f;
  hkvQuat r;
  r.setSlerp(state, q, f);
  state = r;
  fr->SetCustomBoneRotation(bone, state, 5);
  return 1;
}

// Walks the bone back to the animated pose, which is read anew at each call because the animation
// goes on. It returns the fraction covered in this step, or 1 when it has arrived or there was
// nothing to restore.
float VAnimationEntity_cl::RestoreLookat(int bone, hkvQuat& state, uint32_t& fresh, float rate, VisBaseEntity_cl* entity, float seconds) {
  VisAnimFinalSkeletalResult_cl* fr = FinalResultOf(entity);
  if (bone == -1 || fresh || !fr) return 1.0f;
  hkvQuat a = fr->GetAnimatedLocalSpaceResult()->GetBoneRotation(bone);
  float f = seconds * rate / (TurnAngle(state, a) + 1e-6f);
  if (f < 1.0f) {
    hkvQuat r;
    r.setSlerp(state, a, f);
    state = r;
    fr->SetCustomBoneRotation(bone, state, 5);
    return f;
  }
  // Once the rest fits into one step, the override is removed and the animation drives the bone
  // again. The flag makes the next UpdateLookat pick up the animated rotation first.
  fresh = 1;
  fr->ResetCustomBoneRotation(bone);
  return 1.0f;
}

int VAnimationEntity_cl::UpdateLookatHeadRotation(VisBaseEntity_cl* entity, float seconds) { return UpdateLookat(true, entity, seconds); }

int VAnimationEntity_cl::UpdateLookatArmRotation(VisBaseEntity_cl* entity, float seconds) { return UpdateLookat(false, entity, seconds); }

// Drops the progress and answers 0 in every case; the arm version below returns it.
int VAnimationEntity_cl::RestoreLookatHeadRotation(VisBaseEntity_cl* entity, float seconds) {
  RestoreLookat(m_iHeadBone, m_qHeadRotation, m_iHeadFresh, 90.0f, entity, seconds);
  return 0;
}

float VAnimationEntity_cl::RestoreLookatArmRotation(VisBaseEntity_cl* entity, float seconds) {
  return RestoreLookat(m_iArmBone, m_qArmRotation, m_iArmFresh, 360.0f, entity, seconds);
}

// Sets the override directly, with no speed limit or cone, and leaves the stored look-at state
// alone. A rotation close to identity removes the override instead of fixing the head in an
// unrotated pose.
void VAnimationEntity_cl::TurnHead(const hkvQuat& rotation, uint32_t flags) {
  if (!m_pFinalResult || m_iHeadBone == -1) return;
  m_pFinalResult->GetCurrentLocalSpaceResult();
  if (rotation.isIdentity(0.0001f)) m_pFinalResult->ResetCustomBoneRotation(m_iHeadBone);
  else m_pFinalResult->SetCustomBoneRotation(m_iHeadBone, rotation, flags);
}

// Unlike TurnHead, an identity rotation is set as an override too; ResetLookatArm is the way to
// remove it.
void VAnimationEntity_cl::LookatArm(const hkvQuat& rotation) {
  if (!m_pFinalResult || m_iArmBone == -1) return;
  m_pFinalResult->GetCurrentLocalSpaceResult();
  m_pFinalResult->SetCustomBoneRotation(m_iArmBone, rotation, 5);
}

void VAnimationEntity_cl::ResetLookatArm() {
  if (!m_pFinalResult || m_iArmBone == -1) return;
  m_pFinalResult->ResetCustomBoneRotation(m_iArmBone);
}

// An offset of practically zero removes the override, so the root bone follows its animated
// translation again.
void VAnimationEntity_cl::SetBaseBoneMove(const hkvVec3& offset) {
  if (!m_pFinalResult || m_iBaseBone == -1) return;
  m_pFinalResult->GetCurrentLocalSpaceResult();
  if (offset.isZero(0.00001f)) m_pFinalResult->ResetCustomBoneTranslation(m_iBaseBone);
  else m_pFinalResult->SetCustomBoneTranslation(m_iBaseBone, offset, 6);
}
