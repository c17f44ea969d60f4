// Clip kind 0, "PlayEffect": starts a particle effect at a position, on an entity or
// on a bone, and keeps it there while it runs. The target entity is looked up by its
// key every frame (CutSceneEntityLookup), so an entity that leaves the scene mid-play
// is simply not followed any more; the player is held weakly.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/CutSceneEntityLookup.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT CutSceneClip_PlayEffect : public CutSceneClip {
 public:
  explicit CutSceneClip_PlayEffect(CutScene* pCutScene);
  ~CutSceneClip_PlayEffect() override;
  CutSceneClip* Clone() const override;

  void Call(VisBaseEntity_cl* pPlayer) override;
  void Update(float step) override;
  void End(bool bReachedEnd) override;
  void SetCutSceneSpeed(float speed) override;
  void PreLoad() override;

  // How long an effect runs, as the clip judges it: over the groups that have not
  // finished, -1 when one never ends (no life time, or a time scale of 0 or below),
  // else the largest life time divided by its time scale; 0 without such groups.
  static float GetEffectRunningTime(const VisParticleEffect_cl* pEffect);

  const char* GetEffectName() const { return m_sEffectName.AsChar(); }
  void SetEffectName(const char* value) { m_sEffectName = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const char* GetTargetAttachBoneName() const { return m_sTargetAttachBoneName.AsChar(); }
  void SetTargetAttachBoneName(const char* value) { m_sTargetAttachBoneName = value; }
  const char* GetOwnerAttachBoneName() const { return m_sOwnerAttachBoneName.AsChar(); }
  void SetOwnerAttachBoneName(const char* value) { m_sOwnerAttachBoneName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }

  // The running effect (null when none, or once it was disposed).
  VisParticleEffect_cl* GetEffect() const;
  int GetBoneIndex() const { return m_iBoneIndex; }
  float GetDuration() const { return m_fDuration; }
  float GetElapsed() const { return m_fElapsed; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sEffectName;
  VString m_sTargetName;
  VString m_sTargetAttachBoneName;
  VString m_sOwnerAttachBoneName;
  hkvVec3 m_vOffset;
  VisParticleEffectPtr m_spEffect;
  VisBaseEntityWeakRef m_wpPlayer;
  int m_iBoneIndex = -1;
  float m_fDuration = 0.0f;
  float m_fElapsed = 0.0f;
  VisParticleEffectFilePtr m_spEffectFile;
  CutSceneEntityLookup m_Target;  // the target as the game's search answers it, kept between frames
};
