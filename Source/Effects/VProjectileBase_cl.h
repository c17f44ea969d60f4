// The common ground of every flying projectile (GameProjectile and its missile
// kinds): the flight state, the per-frame life clock run from the think function,
// the collision and explosion records it exchanges with itself and its owner
// through engine messages, and the virtual operations the derived classes fill in.
//
// Messages: 10 to the owner when the projectile ends (parameter A the projectile);
// 11 to itself with a DRCollideInfo_t (turned into OnExplode), 11 to the owner
// with a DRExplodeInfo_t (parameter B the address of m_UserData); 12 to itself
// with a velocity.
//
// A projectile ends once: the first road that ends it (life, range, wall,
// explosion) sends message 10 and removes it; any later road in the same or a
// later frame sends nothing and removes nothing. ResetProjectile makes it new.
//
// The owner and the target are held weakly: a projectile whose owner or target is
// disposed flies on without it.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Plugin/VIdentifierMap.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"

struct DRCollideInfo_t;
struct DRExplodeInfo_t;
class vHavokRigidBody;

class V_EXPORT VProjectileBase_cl : public VisBaseEntity_cl {
 public:
  // Engine messages of projectiles and traps.
  enum {
    MSG_PROJECTILE_END = 10,
    MSG_COLLIDE_EXPLODE = 11,
    MSG_SET_VELOCITY = 12,
    MSG_TRAP_LIFE_OVER = 13,
    MSG_TRAP_INFLUENCE = 14,
    MSG_TRAP_EXPLODE = 15,
  };
  // Collision types (m_sCollisionType).
  enum { COLLISION_ENTITIES = 0, COLLISION_GEOMETRY = 1, COLLISION_ALL = 2, COLLISION_GEOMETRY_2 = 6 };
  // Target priorities (m_byTargetPriority).
  enum { PRIORITY_NEAREST = 0, PRIORITY_LOWEST_HP = 1, PRIORITY_HIGHEST_HP = 2 };
  static constexpr float NO_LIMIT = 3.4028235e38f;

  VProjectileBase_cl();
  ~VProjectileBase_cl() override;
  VProjectileBase_cl(const VProjectileBase_cl&) = delete;
  VProjectileBase_cl& operator=(const VProjectileBase_cl&) = delete;

  // ------------------------------------------------------------ virtual operations, in slot order
  // The life clock; true when the projectile ended this frame (or before) or is not fired.
  virtual bool Tick(float dt);
  virtual void Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner);
  virtual void SetMeshInfo(const char* model) {}
  virtual void SetAttachInfo(VisBaseEntity_cl* object, const char* bone);
  virtual void SetAttachSound(const char* event) {}
  virtual void SetStartSound(const char* event) {}
  virtual void SetPhysicInfo(bool physics, short collisionType, float radius, float gravity) {}
  // The projectile's rigid body while it is one of its components: null once a host took it off
  // (and freed or kept it).
  virtual vHavokRigidBody* GetRigidBody() { return RigidBody(); }
  virtual void SetPierce(bool pierce) { m_bPierce = pierce; }
  virtual bool IsPierce() { return m_bPierce; }
  virtual void SetMaxPierceCount(int count) { m_iMaxPierceCount = count; }
  virtual int GetMaxPierceCount() { return m_iMaxPierceCount; }
  virtual void SetExplodeWhilePiercing(bool on) { m_bExplodeWhilePiercing = on; }
  virtual bool IsExplodeWhilePiercing() { return m_bExplodeWhilePiercing; }
  virtual void SetExplodeEffectOriented(bool on) { m_bExplodeEffectOriented = on; }
  virtual bool IsExplodeEffectOriented() { return m_bExplodeEffectOriented; }
  virtual void SetLifeOverEffectOriented(bool on) { m_bLifeOverEffectOriented = on; }
  virtual bool IsLifeOverEffectOriented() { return m_bLifeOverEffectOriented; }
  virtual void InitHavokPhysics() {}
  virtual void InitProjectileLight() {}
  virtual void ResetProjectile();
  virtual void ThinkProjectileStatus(bool lifeEnded) {}
  virtual bool IsHitWall() { return false; }
  virtual void OnCollision(DRCollideInfo_t* collision);
  virtual void OnExplode(DRExplodeInfo_t* explosion) {}
  virtual void OnProjectileLifeOver();
  virtual void OnUpdateToTarget(float maxAngle);
  virtual void FindTarget() {}
  virtual void UpdateAttachedPos();

  // ------------------------------------------------------------ engine entry points
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void InitFunction() override;
  void ThinkFunction() override;

  // ------------------------------------------------------------ geometry helpers
  // The direction that turns from current toward desired by at most maxAngle
  // degrees (yaw first, then pitch); desired itself when it is within the limit or
  // the limit is 0.
  static hkvVec3 TurnToward(const hkvVec3& current, const hkvVec3& desired, float maxAngle);
  // Distance from p to the segment a-b; NO_LIMIT (closest untouched) when p lies behind a.
  static float DistanceToSegment(hkvVec3& closest, const hkvVec3& a, const hkvVec3& b, const hkvVec3& p);

  // True once an ending road has ended the projectile (cleared by ResetProjectile).
  bool IsEnded() const { return m_bEnded; }
  // How often the projectile was reset: a walk stops when a handler resets it under it.
  uint32_t GetResetCount() const { return m_iResetCount; }
  VisTypedEngineObject_cl* GetOwner() const { return m_pOwner.Get(); }
  VisObject3D_cl* GetTarget() const { return m_pTarget.Get(); }
  void SetTarget(VisObject3D_cl* target) { m_pTarget = target; }

  // ------------------------------------------------------------ members the host sets before Fire
  VWeakRef<VisTypedEngineObject_cl> m_pOwner;
  hkvAlignedBBox m_BoundingBox;
  bool m_bFired = false;
  float m_fLifeTime = NO_LIMIT;
  float m_fMaxRange = NO_LIMIT;
  float m_fStatusTime = 0.0f;
  float m_fStatusInterval = 0.0f;
  float m_fTargetTime = 0.0f;
  float m_fTargetInterval = 0.0f;
  float m_fTurnRate = 0.0f;
  short m_sHitMode = 0;
  unsigned char m_byFaction = 0;
  unsigned char m_byHitType = 0;
  float m_fElapsed = 0.0f;
  unsigned char m_byTargetPriority = PRIORITY_NEAREST;
  bool m_bPhysics = true;
  bool m_bKeepLevel = false;
  float m_fRadius = 10.0f;
  float m_fGravity = 980.0f;
  uint32_t m_UserData[2] = {0, 0};
  short m_sCollisionType = COLLISION_ALL;
  hkvVec3 m_vLastPos;
  int m_bAttached = 0;
  VString m_sAttachBone;
  hkvVec3 m_vAttachOffset;
  int m_iRotationMode = 0;
  float m_fRotationSpeed = 0.0f;
  bool m_bRotateEntity = false;
  bool m_bRotateParticle = false;
  bool m_bPierce = false;
  int m_iMaxPierceCount = 0;
  bool m_bExplodeWhilePiercing = false;
  float m_fFindTargetDelay = 0.0f;
  bool m_bFindTarget = false;
  std::vector<uint32_t> m_HitIds;
  int m_iNoCollision = 0;
  bool m_bExplodeEffectOriented = false;
  bool m_bLifeOverEffectOriented = false;
  float m_fFrameTime = 0.0f;
  hkvVec3 m_vStartPos;
  hkvVec3 m_vInitVelocity;
  hkvVec3 m_vVelocity;
  VWeakRef<VisObject3D_cl> m_pTarget;
  // The rigid body the projectile made, one of its components; held weakly, as a host may take
  // the projectile's components off and free it: RigidBody() answers it while it is still one.
  vHavokRigidBody* RigidBody() const;
  VWeakRef<vHavokRigidBody> m_RigidBody;
  VString m_sParticleFile;
  VString m_sLifeOverParticleFile;
  VString m_sExplodeParticleFile;
  VString m_sExplodeSound;

  V_DECLARE_DYNCREATE(VProjectileBase_cl)
  V_DECLARE_VARTABLE(VProjectileBase_cl)

 protected:
  // Ends the projectile once: true the first time, false for every later road.
  bool LatchEnd();
  // Sends the owner message 10 and removes the projectile, once.
  bool EndAndRemove();
  // Engine message to an object (nothing for null).
  void Send(VisTypedEngineObject_cl* receiver, int id, intptr_t a, intptr_t b);
  // Message 11 to the owner with an explosion record.
  void SendExplodeToOwner(DRExplodeInfo_t& info);
  static void SetDefaultBox(hkvAlignedBBox& box);

  // The characters already hit, looked up in constant time. IndexHitIds takes
  // m_HitIds as it stands (the host may have written it); AddHitId records one more.
  void IndexHitIds();
  bool IsHitId(uint32_t id) const { return m_HitIdIndex.Find((int32_t)id) != nullptr; }
  void AddHitId(uint32_t id);

 private:
  bool m_bEnded = false;
  uint32_t m_iResetCount = 0;
  VIdentifierMap<char> m_HitIdIndex;
};
