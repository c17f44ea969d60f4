// A particle effect instance in the world: its particle groups, made from an
// effect file, living in the frame driver's time. The particle group manager
// holds every live instance; an instance marked remove-when-finished leaves it
// (and is disposed) once all its groups have finished.
#pragma once

#include <vector>

#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VisParticleEffect_cl : public VisObject3D_cl {
 public:
  VisParticleEffect_cl();
  VisParticleEffect_cl(VisParticleEffectFile_cl* pFile, const hkvVec3& vPos, const hkvVec3& vOrientation,
                       unsigned int uiRandomSeed, int iLOD);
  ~VisParticleEffect_cl() override;

  VisParticleEffectFile_cl* GetSourceEffect() const { return m_spSourceFile; }
  unsigned int GetRandomSeed() const { return m_uiRandomSeed; }
  int GetLOD() const { return m_iLOD; }

  // Group slots (a slot may be empty).
  int GetParticleGroupCount() const { return (int)m_Groups.size(); }
  ParticleGroupBase_cl* GetParticleGroup(int i) const;
  ParticleGroupBase_cl* AddParticleGroup(std::shared_ptr<VisParticleGroupDescriptor_cl> spDescriptor = nullptr);

  // Visibility of every group (bitmask all or nothing).
  void SetVisible(bool bVisible);
  bool IsVisible() const { return m_bVisible; }
  void SetRenderOrder(unsigned int order);

  // Uniform scaling of the effect (1: as authored).
  void SetScaling(float fScale) { m_fScaling = fScale; }
  float GetScaling() const { return m_fScaling; }
  // Turns the effect further by the angles (degrees: yaw, pitch, roll, as SetOrientation).
  void IncRotation(float fYaw, float fPitch, float fRoll) { IncOrientation(hkvVec3(fYaw, fPitch, fRoll)); }
  // Length of stretched particles (0: as authored).
  void SetParticleLen(float fLength) { m_fParticleLength = fLength; }
  float GetParticleLen() const { return m_fParticleLength; }
  // The engine's parameter check: a scaling or particle length that is not a finite
  // number (or a negative length) goes back to 1 and 0. Returns whether all were valid.
  bool CheckInvalidParameter();
  // Whether the effect is handled (simulated) only while it is visible.
  void SetHandleWhenVisible(bool bHandle) { m_bHandleWhenVisible = bHandle; }
  bool GetHandleWhenVisible() const { return m_bHandleWhenVisible; }

  void SetRemoveWhenFinished(bool bRemove) { m_bRemoveWhenFinished = bRemove; }
  bool GetRemoveWhenFinished() const { return m_bRemoveWhenFinished; }
  // True when no group is alive any more.
  bool IsDead() const;
  // The box the effect's particles take in the world now: each group that has not
  // finished spans its emitter (a point, a sphere, its box turned with the effect,
  // or for a cone the sphere of its length around the effect), grown on every side
  // by half its particle size, every size times the effect's scaling, at the
  // effect's position. False, with the box left as it was, when no group lives.
  bool GetCurrentBoundingBox(hkvAlignedBBox& box) const;
  // Finishes every group at once.
  void Finish();
  void SetFinished() { Finish(); }
  // Advances every group by dt seconds times the effect's speed, unless the effect
  // is paused (the particle group manager calls it each frame).
  void Tick(float dt);
  // Play-back speed of the whole effect (1: as authored; negative or not finite: refused).
  void SetSpeed(float fSpeed) { if (fSpeed >= 0.0f && fSpeed < 3.0e38f) m_fSpeed = fSpeed; }
  float GetSpeed() const { return m_fSpeed; }
  // A paused effect stands still.
  void SetPause(bool bPause) { m_bPaused = bPause; }
  bool IsPaused() const { return m_bPaused; }
  // Every group starts its life again (age 0, not finished).
  void Restart();
  // The effect's one-byte finish flag (recorded: the engine's own use of it is not modelled).
  void SetFinishFlag(bool bFlag) { m_bFinishFlag = bFlag; }
  bool GetFinishFlag() const { return m_bFinishFlag; }
  // Takes the instance out of the particle group manager and disposes it.
  void DisposeObject();
  bool IsDisposed() const { return m_bDisposed; }

  // Far-clip class of the instance (the graphics options look distances up by it).
  int m_iFarClipClass = 0;

  V_DECLARE_DYNAMIC(VisParticleEffect_cl)

 private:
  friend class VisParticleGroupManager_cl;
  VisParticleEffectFilePtr m_spSourceFile;
  unsigned int m_uiRandomSeed = 0;
  int m_iLOD = 0;
  std::vector<ParticleGroupBasePtr> m_Groups;
  bool m_bVisible = true;
  bool m_bRemoveWhenFinished = false;
  bool m_bHandleWhenVisible = true;
  float m_fScaling = 1.0f;
  float m_fParticleLength = 0.0f;
  bool m_bDisposed = false;
  float m_fSpeed = 1.0f;
  bool m_bPaused = false;
  bool m_bFinishFlag = false;
};

typedef VSmartPtr<VisParticleEffect_cl> VisParticleEffectPtr;
