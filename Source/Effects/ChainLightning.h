// The game's chain lightning: it leaves its owner character, runs to a target,
// jumps from that target to the next and hits each. The attack judgement that fired
// it (AttackJudgmentTrigger) gives its search areas, link speed, link count, chain
// mode and explosion area. It is made of links, one per possible target, each with
// an optional mesh, head particle, laser and particle row.
//
// Chain modes: 0 each link starts at the previous target, 1 every link starts at
// the first target, other values every link starts at the owner (all targets are
// sought at once).
//
// The owner hears 19 at the start and 21 at the end of every tick, 20 for each
// explosion (a DRExplodeInfo_t and the address of m_HitRecordValues) and 18 when the
// chain's life is over (the chain and that address).
//
// Held across frames: the owner and the characters weakly (a deleted character
// leaves every list), the link meshes weakly (they are entities of the game), the
// effects, rows, light and sound event by reference; the trigger's values are the
// chain's own copy.
#pragma once

#include <memory>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VReentrantList.h"
#include "Characters/tagATTACK_AREA.h"
#include "Effects/SChainEffect.h"
#include "Effects/VChainBase_cl.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "Plugin/VMakerOfParts.h"
#include "Sound/VFmodEvent.h"

class CMover;
class VisLightSource_cl;

class V_EXPORT ChainLightning : public VChainBase_cl, public IVisCallbackHandler_cl, public VMakerOfParts<ChainLightning> {
 public:
  // Search constants: the horizontal distance below which a character is a
  // candidate, and how many of the nearest are kept.
  static constexpr float SEARCH_LIMIT = 5000.0f;
  enum { NEAREST_COUNT = 5 };
  static constexpr float HIT_SPEED = 100000.0f;
  static constexpr float LIGHT_RADIUS = 5000.0f;
  enum { CHAIN_FILE_FLAG = 0x0200, CHAIN_ENTITY_FLAG = 2 };

  ChainLightning();
  ~ChainLightning() override;

  // ------------------------------------------------------------ set-up, before Fire
  // A chain on its way out (Plugin/VMakerOfParts.h) makes no parts: the requests below that
  // make link meshes, effects, lasers, rows or the light make nothing then, and a part being
  // made when the chain set out goes at once.
  using VMakerOfParts<ChainLightning>::IsOnItsWayOut;
  // Keeps a copy of the trigger's values and appends links up to its link count.
  void SetActionEvent(AttackJudgmentTrigger* trigger) override;
  void SetParticle(const char* file);
  void SetLaser(const char* file, const char* second);
  void SetMeshInfo(const char* model);
  void SetContinuity(const char* first, const char* second);
  void SetSoundObject(VFmodEvent* event);
  void InitChainLight() override;
  SChainEffect* GetChainEffect(int index) const;
  int GetChainEffectCount() const { return m_Links.GetCount(); }
  void StopSound();
  void ReleaseAllChainEffect();

  void CreateAllPartsEntities(const char* model);
  void CreateAllParticleEffect();
  void CreateAllLaserEffect();
  void CreateAllContinuityObejct();
  void ReleaseAllPartsEntities();
  void DisposeAllParticleEffect();
  void DisposeAllLaserEffect();
  void ReleseAllContinuityObject();

  // ------------------------------------------------------------ the run
  void Fire(const hkvVec3& position, const hkvVec3& direction, VisBaseEntity_cl* owner) override;
  void Tick(float dt) override;
  void CheckTarget();
  virtual void CheckNextTarget();
  void ThinkChainStatus(int link) override;
  // Fills the explosion list and results; true when somebody was caught.
  bool CheckExplode(hkvVec3 position, float angle);
  bool CheckExplodeFaction(VisTypedEngineObject_cl* character);
  hkvVec3 CalcStartPos(hkvVec3 position);
  hkvVec3 GetMoverHitedPos(VisBaseEntity_cl* character) override;
  void HitWall(hkvVec3& position);
  void OnCollision(DRCollideInfo_t* hit) override;
  void OnExplode(DRExplodeInfo_t* explosion) override;
  void OnChainLifeOver() override;

  // ------------------------------------------------------------ link effects
  virtual void UpdateChainEffectPos(SChainEffect* link, hkvVec3 head, hkvVec3 start, unsigned int visibleMask);
  virtual void UpdateMeshRotation(hkvVec3 direction, VSmartPtr<VisBaseEntity_cl> mesh);
  virtual void UpdateParticleRotation(hkvVec3 direction, VSmartPtr<VisParticleEffect_cl> effect);
  virtual void ApplyTriggerRotationValue(SChainEffect* link, hkvVec3 direction, float dt);

  // ------------------------------------------------------------ engine entry points
  void InitFunction() override;
  void DeInitFunction() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  int64_t GetCallbackSortingKey(VCallback*) override { return 0; }

  const AttackJudgmentTrigger* GetTrigger() const { return m_pTrigger.get(); }
  VisLightSource_cl* GetLight() const { return m_spLight.GetPtr(); }
  VFmodEvent* GetSoundObject() const { return m_spSoundEvent.GetPtr(); }
  VisParticleEffectFile_cl* GetParticleFile() const { return m_spParticleFile.GetPtr(); }
  VisParticleEffectFile_cl* GetLaserFile() const { return m_spLaserFile.GetPtr(); }
  VisParticleEffectFile_cl* GetSecondLaserFile() const { return m_spSecondLaserFile.GetPtr(); }
  const VString& GetContinuityParticle() const { return m_sContinuityParticle; }
  const VString& GetSecondContinuityParticle() const { return m_sSecondContinuityParticle; }
  int GetEntityFlags() const { return m_iEntityFlags; }

  // The search areas the chain hands to CMover::IsAttackDecision. The first one asks the
  // reference's moving yaw (its override: a call out), which may give the chain another
  // trigger or take it away: the trigger is read after it. Without a trigger (never given,
  // or taken away by SetActionEvent(nullptr)) every area is empty.
  tagATTACK_AREA MakeFirstSearchArea(CMover* reference);
  tagATTACK_AREA MakeFollowUpSearchArea(CMover* reference) const;
  tagATTACK_AREA MakeHeadHitArea(const hkvVec3& head) const;
  tagATTACK_AREA MakeExplosionArea(const hkvVec3& position, float angle) const;

  V_DECLARE_DYNCREATE(ChainLightning)
  V_DECLARE_VARTABLE(ChainLightning)

 private:
  CMover* GetOwnerMover() const;
  // The link count as a number of links: 0 for none or a value that is not finite.
  int LinkLimit() const;
  // Where a link leaves a character (its start bone, else half its capsule up).
  hkvVec3 GetMoverStartPos(VisBaseEntity_cl* character);
  hkvVec3 BonePoint(VisBaseEntity_cl* character, const VString& bone);
  void RunLinks(float dt);
  void RunStraightLink(float dt);
  void TurnLink(SChainEffect* link, const hkvVec3& d, float dt);
  void CreateLinkParticle(SChainEffect* link);
  void CreateLinkLaser(SChainEffect* link, int index);
  void CreateLinkRow(SChainEffect* link, int index);
  void CreateLinkMesh(SChainEffect* link, const VString& file);
  // Puts a link's new effect in its slot; false when the link left meanwhile (the effect
  // went) or there is none.
  bool SeatLinkEffect(SChainEffect* link, VisParticleEffectPtr SChainEffect::*slot, VisParticleEffect_cl* effect);
  void Deregister();

  VSmartPtr<VisLightSource_cl> m_spLight;
  // The links in order. The walks over them call the link operations (virtuals a host
  // may override) and the characters' overrides: a link released or appended meanwhile
  // is not touched again or waits for the next walk (VReentrantList).
  VReentrantList<SChainEffect, VSmartPtr<SChainEffect>> m_Links;
  VisParticleEffectFilePtr m_spParticleFile;
  VisParticleEffectFilePtr m_spLaserFile;
  VisParticleEffectFilePtr m_spSecondLaserFile;
  VFmodEventPtr m_spSoundEvent;
  VString m_sContinuityParticle;
  VString m_sSecondContinuityParticle;
  std::unique_ptr<AttackJudgmentTrigger> m_pTrigger;
  // The lists as a tick found them (kept to reuse their storage).
  VisEntityCollection_cl m_TargetedSnapshot{100, 1024};
  VisEntityCollection_cl m_ChainedSnapshot{100, 1024};
  int m_iEntityFlags = 0;
  bool m_bRegistered = false;
};
