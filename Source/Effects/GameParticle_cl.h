// The engine entity through which the game shows a visual effect on a character,
// an object or a bone: a particle effect file, a mesh or a prefab (the three kinds
// derive from it: GameParticleEffect_cl, GameParticleMesh_cl, GameParticlePrefab_cl).
//
// It carries what the kinds share: the attachment to an anchor entity or to a
// named bone of it (with a local offset and rotation) and the rule that keeps it
// following the anchor every frame; a fade driven by a time interpolation; a time
// counter that runs at the anchor character's animation speed; the countdown after
// which a finished object counts as rubbish; and the bookkeeping values its owners
// read and write. Owners create it through the engine's factory by class name (or
// construct a kind), set the file, attach it, call Show, poll IsDead and
// IsTrashParticle, and remove it.
//
// The anchor is held weakly and the object is the anchor's module-system child:
// when the anchor goes away (removed, scene unload, shut-down, library unload) the
// object detaches and counts as rubbish at once.
#pragma once

#include <cstdint>

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Characters/MathHelper.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VisBaseEntity_cl.h"

class VArchive;
class VisParticleEffect_cl;

enum ParticleObjectType_e {
  PARTICLEOBJECT_EFFECT = 0,  // GameParticleEffect_cl
  PARTICLEOBJECT_MESH = 1,    // GameParticleMesh_cl
  PARTICLEOBJECT_PREFAB = 2,  // GameParticlePrefab_cl
  PARTICLEOBJECT_NONE = 3,    // a plain GameParticle_cl
};

class V_EXPORT GameParticle_cl : public VisBaseEntity_cl, public VMakerOfParts<GameParticle_cl> {
 public:
  // Anchor kinds.
  enum { ANCHOR_NONE = 0, ANCHOR_ENTITY = 1, ANCHOR_BONE = 2 };
  // Fade modes.
  enum { FADE_NONE = 0, FADE_IN = 1, FADE_OUT = 2 };
  // Bits of the post-process mask: the effect is registered with the scene
  // manager's boss-death direction (1) or its screen focusing (2).
  enum { POSTPROCESS_BOSS_DEATH = 1, POSTPROCESS_SCREEN_FOCUSING = 2 };
  // Seconds a dead object waits before it counts as rubbish.
  static constexpr float TRASH_DELAY = 7.0f;
  // Seconds after its show time at which a never-shown object counts as rubbish.
  static constexpr float NEVER_SHOWN_GRACE = 5.0f;

  explicit GameParticle_cl(ParticleObjectType_e eType = PARTICLEOBJECT_NONE);
  ~GameParticle_cl() override;
  GameParticle_cl(const GameParticle_cl&) = delete;
  GameParticle_cl& operator=(const GameParticle_cl&) = delete;

  // ------------------------------------------------------------ the kinds' operations, in slot order
  virtual void Show();
  virtual bool Hide();
  virtual void DoFadeOut();
  virtual void DoFadeIn();
  // Stores the file name; the kinds load it when asked to (or when ms_bPreloadResource is set).
  virtual void SetParticleObjectFile(const char* szFile, bool bLoadNow);
  virtual void SetRemoveWhenFinished(bool bRemove) {}
  virtual bool GetRemoveWhenFinished() { return false; }
  virtual void SetFinished() {}
  virtual bool IsDead() { return m_bDead; }
  virtual bool IsTrashParticle() { return m_fTrashCountdown <= 0.0f; }
  virtual bool IsLoopParticle() { return false; }
  virtual VisParticleEffect_cl* GetParticleEffect() const { return nullptr; }
  virtual hkvVec3 GetParticleScale() const { return hkvVec3(1.0f, 1.0f, 1.0f); }
  virtual void SetParticleScale(const hkvVec3& vScale) {}
  virtual void SetParticleScale(float fScale) {}
  virtual void UpdateRotation(float a, float b, float c) {}
  virtual void ApplyAttachmentRotation() {}
  // With a character as anchor, prints the object's state on the screen at the
  // line (when it is below 1000) and moves line on by 12.
  virtual void DebugOut(int& iLine);

  // ------------------------------------------------------------ engine entry points
  void ThinkFunction() override;
  // The anchor went away: the object detaches and counts as rubbish at once.
  void ModSysNotifyFunctionParentDestroyed() override;

  // ------------------------------------------------------------ attachment
  // Attaching refuses a null entity, the object itself and an offset or rotation
  // that is not made of finite numbers (the object stays as it was).
  bool AttachToEntity(VisBaseEntity_cl* pEntity, const hkvVec3& vOffset, const hkvQuat& qRotation);
  bool AttachToEntity(VisBaseEntity_cl* pEntity) { return AttachToEntity(pEntity, hkvVec3(), hkvQuat()); }
  // The bone is looked up by name in the skeleton of the entity's mesh; a bone the
  // skeleton lacks is asked of a character anchor by name every frame.
  bool AttachToBone(VisBaseEntity_cl* pEntity, const char* szBone, const hkvVec3& vOffset, const hkvQuat& qRotation);
  bool AttachToBone(VisBaseEntity_cl* pEntity, const char* szBone) { return AttachToBone(pEntity, szBone, hkvVec3(), hkvQuat()); }
  bool Detach();
  // Looks the bone index up again (the anchor's skeleton changed); false when the
  // anchor has no mesh or skeleton.
  bool UpdateBoneIndex();
  bool GetCurrentAnchor(hkvVec3& vOffset, hkvQuat& qRotation) const;
  bool SetCurrentAnchor(const hkvVec3& vOffset, const hkvQuat& qRotation);
  // The entity that is the object's parent in the module-system hierarchy, or null.
  VisBaseEntity_cl* GetParent() const;
  // Places the object after its anchor; without force an entity attachment moves
  // only when it follows the anchor.
  void UpdateAttachment(bool bForce);
  // The rotation with the angles the rotation mask clears set to 0.
  hkvMat3 CalcParticleRotationMatrix(hkvMat3& mRotation) const;

  // A particle on its way out (Plugin/VMakerOfParts.h) makes nothing: the effect and prefab
  // kinds' Show makes no effect or instance then, and one being made when the particle set
  // out goes at once.
  using VMakerOfParts<GameParticle_cl>::IsOnItsWayOut;

  ParticleObjectType_e GetType() const { return m_eType; }
  int GetAnchorKind() const { return m_iAnchorKind; }
  bool IsAttached() const { return m_iAnchorKind != ANCHOR_NONE; }
  VisBaseEntity_cl* GetAnchorEntity() const { return m_AnchorEntity.Get(); }
  int GetBoneIndex() const { return m_iBoneIndex; }
  const VString& GetBoneName() const { return m_sBoneName; }

  // ------------------------------------------------------------ owners' values
  void SetFollowEntityState(bool b) { m_bFollowEntity = b; }
  bool GetFollowEntityState() const { return m_bFollowEntity; }
  void SetUpdateRot(int iMask) { m_iRotationMask = iMask; }
  int GetUpdateRot() const { return m_iRotationMask; }
  void SetApplyAnimSpeed(bool b) { m_bApplyAnimSpeed = b; }
  bool GetApplyAnimSpeed() const { return m_bApplyAnimSpeed; }
  void SetEnableOnlyTranslateBonePos(bool b) { m_bOnlyTranslateBonePos = b; }
  bool GetEnableOnlyTranslateBonePos() const { return m_bOnlyTranslateBonePos; }
  void SetUpdateRotationAdd(bool b) { m_bUpdateRotationAdd = b; }
  bool GetUpdateRotationAdd() const { return m_bUpdateRotationAdd; }
  void SetParticleHandle(uint32_t h) { m_uiParticleHandle = h; }
  uint32_t GetParticleHandle() const { return m_uiParticleHandle; }
  const char* GetParticleObjectFile() const { return m_sParticleObjectFile.AsChar(); }
  const char* GetParticleObjectFileName() const { return GetParticleObjectFile(); }
  void SetFadeOutTime(float t) { m_fFadeOutTime = t; }
  float GetFadeOutTime() const { return m_fFadeOutTime; }
  void SetFadeInTime(float t) { m_fFadeInTime = t; }
  float GetFadeInTime() const { return m_fFadeInTime; }
  int GetFadeMode() const { return m_iFadeMode; }
  bool NowFadeInMode() const { return m_iFadeMode == FADE_IN; }
  bool NowFadeOutMode() const { return m_iFadeMode == FADE_OUT; }
  // Whether a fade is running, and its current value.
  bool IsFadeActive() const { return m_bFadeActive; }
  float GetFadeValue() const { return m_FadeLerp.Result(); }
  // True when the fade-out time is non-zero or greater than t.
  bool MatchFadeOut(float t) const { return m_fFadeOutTime != 0.0f || m_fFadeOutTime > t; }
  float GetTrashCountdown() const { return m_fTrashCountdown; }
  void SetRemoveWhenSequenceChanged(bool b) { m_bRemoveWhenSequenceChanged = b; }
  bool GetRemoveWhenSequenceChanged() const { return m_bRemoveWhenSequenceChanged; }
  void SetShouldRemove(bool b) { m_bShouldRemove = b; }
  bool GetShouldRemove() const { return m_bShouldRemove; }
  void SetRemoveGuaranteeTime(float t) { m_fRemoveGuaranteeTime = t; }
  float GetRemoveGuaranteeTime() const { return m_fRemoveGuaranteeTime; }
  float GetCurTime() const { return m_fCurTime; }
  void SetHideWhenEntityInvisible(bool b) { m_bHideWhenEntityInvisible = b; }
  bool GetHideWhenEntityInvisible() const { return m_bHideWhenEntityInvisible; }
  void SetShowAlways(bool b) { m_bShowAlways = b; }
  bool GetShowAlways() const { return m_bShowAlways; }
  void SetParticleLength(float f) { m_fParticleLength = f; }
  float GetParticleLength() const { return m_fParticleLength; }
  void SetParticleShowTime(float t) { m_fParticleShowTime = t; }
  float GetParticleShowTime() const { return m_fParticleShowTime; }
  float GetShowStartTime() const { return m_fShowStartTime; }
  void SetPostProcessEffect(int iBits) { m_iPostProcessMask |= iBits; }
  void RemovePostProcessEffect(int iBits) { m_iPostProcessMask &= ~iBits; }
  int GetPostProcessEffect() const { return m_iPostProcessMask; }
  void SetPromoLevelLimit(int i) { m_iPromoLevelLimit = i; }
  int GetPromoLevelLimit() const { return m_iPromoLevelLimit; }

  // Every SetParticleObjectFile of the kinds loads its file at once while set.
  static bool ms_bPreloadResource;

  V_DECLARE_DYNCREATE(GameParticle_cl)
  V_DECLARE_VARTABLE(GameParticle_cl)
  friend VArchive& operator>>(VArchive& ar, GameParticle_cl*& pObj);

 protected:
  // The think and the placing without their call-out scope, for an operation that holds
  // the object already (the kinds' thinks): one hold per think.
  void Think();
  void PlaceAtAnchor(bool bForce);
  // Starts a fade of the interpolation from one value to another over seconds.
  void StartFade(float fFrom, float fTo, float fSeconds);
  // The base part of Show: alive, no fade mode, shown now.
  void MarkShown();

  ParticleObjectType_e m_eType;
  int m_iAnchorKind = ANCHOR_NONE;
  bool m_bFollowEntity = true;
  int m_iRotationMask = 7;
  bool m_bApplyAnimSpeed = true;
  bool m_bOnlyTranslateBonePos = false;
  bool m_bUpdateRotationAdd = false;
  hkvQuat m_qAnchorRotation;
  hkvVec3 m_vAnchorOffset;
  VisBaseEntityWeakRef m_AnchorEntity;
  int m_iBoneIndex = -1;
  VString m_sBoneName;
  uint32_t m_uiParticleHandle = 0;
  VString m_sParticleObjectFile;
  float m_fFadeOutTime = 0.0f;
  float m_fFadeInTime = 0.0f;
  MathHelper::FloatLerp m_FadeLerp;
  bool m_bFadeActive = false;
  bool m_bDead = false;
  int m_iFadeMode = FADE_NONE;
  float m_fTrashCountdown = TRASH_DELAY;
  bool m_bRemoveWhenSequenceChanged = false;
  bool m_bShouldRemove = false;
  float m_fRemoveGuaranteeTime = 0.0f;
  float m_fCurTime = 0.0f;
  bool m_bHideWhenEntityInvisible = true;
  bool m_bShowAlways = false;
  float m_fParticleLength = 0.0f;
  float m_fParticleShowTime = 0.0f;
  float m_fShowStartTime = 0.0f;
  int m_iPostProcessMask = 0;
  int m_iPromoLevelLimit = 0;

 private:
  // Forgets an anchor that has gone: detached, rubbish at once.
  void OnAnchorGone();
};
