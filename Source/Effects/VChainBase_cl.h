// The common ground of chained hit effects (ChainLightning): an effect that a
// character fires, that jumps from target to target, keeps the characters it chose
// (targeted) and those it reached and hit (chained), lives for a limited time and
// can hit its chained characters again at a fixed interval.
//
// Messages: 18 to itself when its life runs out (OnChainLifeOver); 20 to itself with
// a DRCollideInfo_t and the address of m_HitRecordValues (turned into an explosion
// record for OnExplode). ChainLightning also tells its owner 18 to 21.
//
// The owner is held weakly; the four lists hold their characters weakly. A
// character that the host announces deleted leaves the targeted, chained and
// explosion lists (ForgetEntity), the latter with its result byte.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisEntityCollection_cl.h"

struct DRCollideInfo_t;
struct DRExplodeInfo_t;
class AttackJudgmentTrigger;
class IVisCallbackDataObject_cl;

// The two values whose address travels with every hit, explosion and end message.
struct VChainHitRecord_t {
  uint32_t dwValue[2] = {0, 0};
};

class V_EXPORT VChainBase_cl : public VisBaseEntity_cl {
 public:
  // Engine messages of chains.
  enum { MSG_CHAIN_LIFE_OVER = 18, MSG_CHAIN_TICK = 19, MSG_CHAIN_EXPLODE = 20, MSG_CHAIN_TICK_END = 21 };
  static constexpr float NO_LIMIT = 3.4028235e38f;
  static constexpr float NORMALIZE_TOLERANCE = 1e-6f;

  VChainBase_cl();
  ~VChainBase_cl() override;
  VChainBase_cl(const VChainBase_cl&) = delete;
  VChainBase_cl& operator=(const VChainBase_cl&) = delete;

  // ------------------------------------------------------------ virtual operations, in slot order
  // Owner, position and direction; visible and thinking.
  virtual void Fire(const hkvVec3& position, const hkvVec3& direction, VisBaseEntity_cl* owner);
  // Life, repeat hits and the stop step.
  virtual void Tick(float dt);
  virtual void AddTarget(VisBaseEntity_cl* entity);
  virtual bool HasTarget(VisBaseEntity_cl* entity);
  virtual void RemoveTargetEntry(VisBaseEntity_cl* entity);
  virtual void AddTargetAgain(VisBaseEntity_cl* entity);
  // Takes the entity out of the targeted and the chained list.
  virtual void RemoveTarget(VisBaseEntity_cl* entity);
  virtual bool IsChained(VisBaseEntity_cl* entity);
  virtual void InitChainLight() {}
  // Back to the created state, for reuse. Counted: a walk that calls out stops once the
  // chain was reset meanwhile.
  virtual void ResetChain();
  uint32_t GetResetCount() const { return m_iResetCount; }
  virtual void ThinkChainStatus(int link) {}
  // Invisible, then message 20 to itself.
  virtual void OnCollision(DRCollideInfo_t* hit);
  virtual void OnExplode(DRExplodeInfo_t* explosion) {}
  // Removes the chain from the engine.
  virtual void OnChainLifeOver();
  virtual void OnHandleCallback(IVisCallbackDataObject_cl* pData) {}
  virtual void SetActionEvent(AttackJudgmentTrigger* trigger) {}
  virtual hkvVec3 GetMoverHitedPos(VisBaseEntity_cl* target) { return hkvVec3(); }

  // ------------------------------------------------------------ engine entry points
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void InitFunction() override;
  void ThinkFunction() override;

  // A character that went: out of the targeted, chained and explosion lists (the
  // explosion list with its result byte).
  void ForgetEntity(VisBaseEntity_cl* entity);
  // Takes the slots of disposed characters out of the targeted and chained lists.
  void PurgeGoneTargets();

  VisTypedEngineObject_cl* GetOwner() const { return m_pOwner.Get(); }

  VWeakRef<VisTypedEngineObject_cl> m_pOwner;
  VisEntityCollection_cl m_TargetedEntities{100, 1024};
  VisEntityCollection_cl m_ChainedEntities{100, 1024};
  VisEntityCollection_cl m_ThirdEntities{100, 1024};  // emptied on reset
  VisEntityCollection_cl m_ExplodeEntities{100, 1024};
  std::vector<uint8_t> m_ExplodeResults;  // one hit-part byte per explosion-list entry
  hkvVec3 m_vDirection;
  float m_fLifeTime = NO_LIMIT;
  int m_iHitCount = 0;
  float m_fRepeatAccumulator = 0.0f;
  float m_fRepeatInterval = 0.0f;  // 0 or less: no repeat hits
  VChainHitRecord_t m_HitRecordValues;
  int m_bChainingOn = 1;
  bool m_bStopped = false;
  bool m_bStraightMode = false;
  VString m_sUnusedName;
  uint32_t m_iResetCount = 0;
  VString m_sExplodeParticle;
  VString m_sExplodeSound;
  VString m_sStartBone{"Fx_Middle"};
  VString m_sEndBone{"Fx_Middle"};

  V_DECLARE_DYNCREATE(VChainBase_cl)
  V_DECLARE_VARTABLE(VChainBase_cl)

 protected:
  // An explosion record for a repeat hit of a chained entity at its index.
  void HitAgain(VisBaseEntity_cl* entity, int index);
};
