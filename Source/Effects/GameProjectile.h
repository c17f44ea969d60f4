// The projectile the host fires: a bullet, arrow, magic ball or missile that
// flies with a particle effect, an optional mesh, light and sounds, hits
// characters and walls, explodes with effects and tells its owner (engine
// messages 10 and 11, hub member 8 for the hit sound). The plain class is moved
// only by its keyframed rigid body (InitHavokPhysics), which takes the velocity of
// message 12; the five kinds (Bullet, Missile, CurveMissile, GuidedMissile,
// GroundMissile) move themselves.
//
// The host creates it through the engine's factory by class name, sets its
// members and resources, then calls Fire. The hit tests, wall tests, steering and
// target search are in GameProjectile_HitTest.cpp.
//
// Held across frames: the owner and target (weakly, in the base), the mesh entity
// (weakly), the flight effect and light (its own), the host's sound objects
// (weakly: a sound object that goes away is simply forgotten). A projectile destroyed
// without its de-init (one its host held outside the game) removes its mesh and
// disposes of its flight effect all the same.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Effects/VProjectileBase_cl.h"
#include "EnginePlugin/VParticleWallmark.h"
#include "EnginePlugin/VProjectedWallmark.h"
#include "Plugin/VMakerOfParts.h"

class CMover;
class VFmodEvent;
class VisAnimSequence_cl;
class VisLightSource_cl;
class VisParticleEffect_cl;
class VisParticleEffectFile_cl;

class V_EXPORT GameProjectile : public VProjectileBase_cl, public IVisCallbackHandler_cl, public VMakerOfParts<GameProjectile> {
 public:
  // The hit tests' constants.
  static constexpr float CANDIDATE_LIMIT = 5000.0f;
  static constexpr int NEAREST_COUNT = 5;
  static constexpr float SEARCH_LIMIT = 100000.0f;
  static constexpr float RESEARCH_DELAY = 1.0f;
  static constexpr float GROUND_PROBE = 7000.0f;
  static constexpr float GROUND_PROBE_ABOVE = 200.0f;
  static constexpr float WALL_STEP = 20.0f;
  // The colour of the debug drawing (half-transparent yellow, 0xAARRGGBB).
  static constexpr uint32_t DEBUG_COLOR = 0x80FFFF00u;
  static constexpr float DEBUG_VELOCITY_RADIUS = 10.0f;
  // The texture of the host's bullet marks.
  static constexpr const char* WALLMARK_TEXTURE = "Textures\\Common\\machinegun.dds";

  GameProjectile();
  ~GameProjectile() override;

  // ------------------------------------------------------------ the host's operations
  // A projectile on its way out (Plugin/VMakerOfParts.h) makes no parts: its mesh
  // (SetMeshInfo), flight effect (Fire), light, rigid body, editor sounds and wallmarks are
  // not made then, and one being made when the projectile set out goes at once.
  using VMakerOfParts<GameProjectile>::IsOnItsWayOut;
  void SetParticle(const char* file);
  void SetStartSoundObject(VisObject3D_cl* object) { m_pStartSound = object; }
  void SetLoopSoundObject(VisObject3D_cl* object) { m_pLoopSound = object; }
  void SetPathAnimInfo(VisAnimSequence_cl* path);
  void SetAttachedInfo(VisBaseEntity_cl* object, const char* bone) { SetAttachInfo(object, bone); }
  void SetParticleOrientation(float yaw, float pitch, float roll);
  void StopSound();
  hkvVec3 GetOffsetDelta(float from, float to) const;
  void UpdatePosition();

  VisParticleEffect_cl* GetParticleEffect() const;
  VisParticleEffectFile_cl* GetParticleFile() const;
  VisBaseEntity_cl* GetMeshEntity() const { return m_spMesh.Get(); }
  VisLightSource_cl* GetLight() const;
  VisObject3D_cl* GetStartSoundObject() const { return m_pStartSound.Get(); }
  VisObject3D_cl* GetLoopSoundObject() const { return m_pLoopSound.Get(); }
  VFmodEvent* GetEditorLoopSound() const;
  VFmodEvent* GetEditorStartSound() const;
  VisAnimSequence_cl* GetPathAnim() const;
  const hkvMat3& GetPathRotation() const { return m_mPathRotation; }
  int GetWallmarkCount() const { return (int)m_Wallmarks.size(); }
  int GetProjectedWallmarkCount() const { return (int)m_ProjectedWallmarks.size(); }
  // The flight effect's orientation (yaw, pitch, roll) and position as last drawn
  // for debugging.
  hkvVec3 GetDebugOrientation() const { return hkvVec3(m_fDebugCache[0], m_fDebugCache[1], m_fDebugCache[2]); }
  hkvVec3 GetDebugPosition() const { return hkvVec3(m_fDebugCache[3], m_fDebugCache[4], m_fDebugCache[5]); }

  // ------------------------------------------------------------ overrides of the base
  bool Tick(float dt) override;
  void Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) override;
  void SetMeshInfo(const char* model) override;
  void SetAttachInfo(VisBaseEntity_cl* object, const char* bone) override;
  void SetAttachSound(const char* event) override;
  void SetStartSound(const char* event) override;
  void SetPhysicInfo(bool physics, short collisionType, float radius, float gravity) override;
  void InitHavokPhysics() override;
  void InitProjectileLight() override;
  void ThinkProjectileStatus(bool lifeEnded) override;
  bool IsHitWall() override;
  void OnExplode(DRExplodeInfo_t* explosion) override;
  void OnProjectileLifeOver() override;
  void OnUpdateToTarget(float maxAngle) override;
  void FindTarget() override;
  void UpdateAttachedPos() override;

  // ------------------------------------------------------------ new virtual operations
  virtual void UpdateParticleRotation();
  virtual void ApplyTriggerRotationValue(float dt);
  virtual void PrintWallmark(const hkvVec3& position, const hkvVec3& normal, const hkvVec3& direction, float rotationRange, float size);

  // ------------------------------------------------------------ hit tests and targeting
  void ProcessHitMover(CMover* mover, hkvVec3 hitPosition, unsigned char hitPart);
  void HitWall(hkvVec3& position, bool offWalkable);
  bool CheckCorrectTarget();
  float GetPriorityValue(unsigned char priority);
  unsigned char CheckPriority(unsigned char priority, VisBaseEntity_cl* entity, float& best);
  float CheckDistanceToEntity(VisBaseEntity_cl* entity, hkvVec3& closest);

  // ------------------------------------------------------------ engine entry points
  void InitFunction() override;
  void DeInitFunction() override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  int m_bNoAttach = 0;

  V_DECLARE_DYNCREATE(GameProjectile)
  V_DECLARE_VARTABLE(GameProjectile)

 protected:
  // The owner as a character (null when it is none or gone).
  CMover* GetOwnerMover() const;
  // A live candidate: HP above 0, the owner's reaction test, and (when asked) IsCanDamagedMonster.
  bool IsLiveCandidate(CMover* owner, CMover* candidate, bool askDamaged) const;
  // The wall test of the status check; true when it hit a wall.
  bool TestWall(bool ignoreGroundFailure);
  void DisposeFlightEffect();
  // Debug drawing at the render hook entry 0x20000 (the host passes it on): the
  // rigid body's velocity and each group's emitter, through the main render context.
  void DrawDebug();

  // ------------------------------------------------------------ motion of the kinds (GameProjectile_Motion.cpp)
  // Probe height of the ground snap.
  static constexpr float SNAP_HEIGHT = 50.0f;
  // The path's offset for the flight time from..to, turned by the fire direction
  // (times taken within the path's length, so that the path repeats).
  hkvVec3 GetPathOffset(float from, float to) const;
  bool HasPath() const;
  // z = the closest ground (anything but the projectile itself) within h above
  // and below + 5 x the world's unit scaling; unchanged without a hit or physics.
  void SnapToGround(hkvVec3& p, float h) const;

  hkvMat3 m_mPathRotation;
  float m_fDebugCache[6] = {};

 private:
  VSmartPtr<VisLightSource_cl> m_spLight;
  VisBaseEntityWeakRef m_spMesh;
  VSmartPtr<VisParticleEffect_cl> m_spParticle;
  VSmartPtr<VisParticleEffectFile_cl> m_spParticleFile;
  VWeakRef<VisObject3D_cl> m_pStartSound;
  VWeakRef<VisObject3D_cl> m_pLoopSound;
  // Sound events made inside the editor (the game's host supplies sound objects).
  VSmartPtr<VFmodEvent> m_spEditorLoopSound;
  VSmartPtr<VFmodEvent> m_spEditorStartSound;
  std::vector<VParticleWallmarkPtr> m_Wallmarks;
  std::vector<VProjectedWallmarkPtr> m_ProjectedWallmarks;
  VSmartPtr<VisAnimSequence_cl> m_pPathAnim;
  bool m_bRegistered = false;
};
