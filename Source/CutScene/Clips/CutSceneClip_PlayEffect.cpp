/*
 * Plays a particle effect and moves it with a target or with the player. Call loads the effect
 * file, creates the instance, measures its running time and remembers the player; Update then adds
 * up the elapsed time and places the effect on each step. End compares that elapsed time with the
 * running time to decide whether there is still an effect to stop. The effect can leave the
 * particle system by itself at any point, so the methods reach it through GetEffect.
 */
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"

#include "Characters/CMover.h"
#include "CutScene/Timeline/CutScene.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

CutSceneClip_PlayEffect::CutSceneClip_PlayEffect(CutScene* pCutScene) : CutSceneClip(pCutScene, PlayEffect) {}

CutSceneClip_PlayEffect::~CutSceneClip_PlayEffect() = default;

CutSceneClip* CutSceneClip_PlayEffect::Clone() const { return CloneInto(new CutSceneClip_PlayEffect(GetCutScene())); }

void CutSceneClip_PlayEffect::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sEffectName, "EffectName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetAttachBoneName, "TargetAttachBoneName", 12, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sOwnerAttachBoneName, "OwnerAttachBoneName", 13, CutSceneClipFields::XML_ONLY);
  fields.Vector(m_vOffset, "Offset", 14, CutSceneClipFields::IN_CHUNK);
}

// Gives null once the effect is disposed of, even though m_spEffect may still hold the object.
VisParticleEffect_cl* CutSceneClip_PlayEffect::GetEffect() const {
  return m_spEffect && !m_spEffect->IsDisposed() ? m_spEffect.GetPtr() : nullptr;
}

// The longest life among the unfinished groups decides, each divided by its time scale. A group of
// life 2 at scale 0.5 runs for 4 and one of life 3 at scale 1 for 3, so the result is 4. No
// effect, or only finished groups, gives 0.
float CutSceneClip_PlayEffect::GetEffectRunningTime(const VisParticleEffect_cl* pEffect) {
  if (!pEffect) return 0.0f;
  float longest = 0.0f;
  for (int i = 0; i < pEffect->GetParticleGroupCount(); ++i) {
    const ParticleGroupBase_cl* group = pEffect->GetParticleGroup(i);
    if (!group || group->IsFinished()) continue;
    // A group that never ends, or one that does not age, keeps the effect running.
    if (group->GetNeverExpires() || !(group->GetTimeScale() > 0.0f)) return -1.0f;
    const float t = group->GetLifeTime() / group->GetTimeScale();
    if (t > longest) longest = t;
  }
  return longest;
}

void CutSceneClip_PlayEffect::Call(VisBaseEntity_cl* pPlayer) {
  m_fElapsed = 0.0f;
  if (m_sEffectName.IsEmpty()) return;
  m_spEffectFile = VisParticleGroupManager_cl::GlobalManager().LoadFromFile(m_sEffectName);
  if (!m_spEffectFile) return;
  // The offset serves as the starting position. With no target name Update never moves the effect,
  // so an offset of (5, 0, 0) is where it stays.
  m_spEffect = m_spEffectFile->CreateParticleEffectInstance(m_vOffset, hkvVec3(), 0, 0);
  // An effect that ends by itself leaves the particle system (the clip then lets it be).
  if (m_spEffect) m_spEffect->SetRemoveWhenFinished(true);
  if (!m_sTargetName.IsEmpty())
    if (VisBaseEntity_cl* target = Vision::Game.SearchEntity(m_sTargetName)) {
      if (!m_sTargetAttachBoneName.IsEmpty()) {
        VisSkeleton_cl* skeleton = target->GetMesh() ? target->GetMesh()->GetSkeleton() : nullptr;
        const int bone = skeleton ? skeleton->GetBoneIndexByName(m_sTargetAttachBoneName) : -1;
        // The index is kept for Update, which reads the bone's transformation on each step.
        if (bone >= 0) m_iBoneIndex = bone;
      } else if (m_spEffect) {
        m_spEffect->AttachToParent(target);
      }
    }
  if (m_spEffect) {
    // Measured before the cut scene's speed is set on the effect, so the result does not reflect
    // that speed.
    m_fDuration = GetEffectRunningTime(m_spEffect);
    m_spEffect->SetSpeed(GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : 1.0f);
  } else {
    m_fDuration = 1.0f;
  }
  // Kept for Update, which follows the player's bone when the named target cannot be found.
  m_wpPlayer = pPlayer;
}

void CutSceneClip_PlayEffect::Update(float step) {
  m_fElapsed += step;
  if (m_fElapsed >= m_fDuration || !GetEffect() || m_sTargetName.IsEmpty()) return;
  // Held for the placing: the player's bone is its override (a call out), where the host may
  // end the clip, which disposes of the effect and lets go of it.
  const VisParticleEffectPtr effect = GetEffect();
  hkvVec3 position;
  if (VisBaseEntity_cl* target = m_Target.Find(m_sTargetName)) {
    if (m_iBoneIndex < 0) {
      position = target->GetPosition() + m_vOffset;
    } else {
      hkvVec3 bonePosition;
      hkvQuat boneRotation;
      // A bone that cannot be read falls back to the target's own position, leaving the effect's
      // rotation unchanged.
      if (target->GetBoneCurrentWorldSpaceTransformation(m_iBoneIndex, bonePosition, boneRotation)) {
        effect->SetRotationMatrix(boneRotation.getAsMat3());
        // The offset is added along the world axes and is not turned with the bone: a bone at
        // (100, 0, 50) and an offset of (0, 0, 20) give (100, 0, 70) at any rotation.
        position = bonePosition + m_vOffset;
      } else {
        position = target->GetPosition() + m_vOffset;
      }
    }
  } else {
    VisBaseEntity_cl* player = m_wpPlayer.Get();
    if (!player || player->IsDisposing()) return;
    hkvVec3 bonePosition;
    hkvQuat boneRotation;
    if (CMover* mover = vdynamic_cast<CMover>(player)) {
      // Zeroing the position on failure leaves the effect at the offset alone, whatever the failed
      // call wrote. The same holds for a player that is not a CMover.
      if (!mover->GetBoneWorldSpaceTransformation2(m_sOwnerAttachBoneName, bonePosition, boneRotation, false)) bonePosition.setZero();
    } else {
      VisSkeleton_cl* skeleton = player->GetMesh() ? player->GetMesh()->GetSkeleton() : nullptr;
      const int bone = skeleton ? skeleton->GetBoneIndexByName(m_sOwnerAttachBoneName) : -1;
      if (bone < 0 || !player->GetBoneCurrentWorldSpaceTransformation(bone, bonePosition, boneRotation)) bonePosition.setZero();
    }
    position = bonePosition + m_vOffset;
  }
  if (effect->IsDisposed()) return;  // the clip ended meanwhile
  effect->SetPosition(position);
}

void CutSceneClip_PlayEffect::End(bool bReachedEnd) {
  if (m_fElapsed > m_fDuration) return;  // the effect ended by itself
  VisParticleEffect_cl* effect = GetEffect();
  if (!effect) {
    m_spEffect = nullptr;
    return;
  }
  effect->SetFinishFlag(true);
  effect->SetHandleWhenVisible(false);
  effect->SetFinished();
  // Tested again because the effect was set to be removed when finished, so SetFinished may
  // already have disposed of it. m_spEffect is cleared last, as it keeps the object alive during
  // these calls.
  if (!effect->IsDisposed()) effect->DisposeObject();
  m_spEffect = nullptr;
}

void CutSceneClip_PlayEffect::SetCutSceneSpeed(float speed) {
  if (VisParticleEffect_cl* effect = GetEffect()) effect->SetSpeed(GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : speed);
}

void CutSceneClip_PlayEffect::PreLoad() {
  // The returned file is not kept: the call is made for the loading itself, and Call asks the
  // manager for the same name again.
  VisParticleGroupManager_cl::GlobalManager().LoadFromFile(m_sEffectName);
  CDebugLog::GetInstance()->ShowLog(1, "CutScene PreLoad Particle File : [%s]", m_sEffectName.AsChar());
}
