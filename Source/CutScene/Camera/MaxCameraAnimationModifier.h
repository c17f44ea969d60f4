// Plays camera animation files on the engine's main camera: once per frame it
// evaluates the current animation, places the main camera, sets the field of
// view and clip planes of the current renderer node, and at the end holds the
// last pose or gives back the camera state saved at the start. Loaded animations
// stay cached and are found again by name.
#pragma once

#include <vector>

#include "Base/VString.h"
#include "Base/hkvMat4.h"
#include "CutScene/Camera/CameraModifierBase_cl.h"

class MaxCameraAnimation;

class V_EXPORT MaxCameraAnimationModifier : public CameraModifierBase_cl {
 public:
  // Flags bit 0: hold the last pose at the end (clear: restore the saved camera).
  static constexpr int FLAG_HOLD_END_POSE = 1;

  MaxCameraAnimationModifier();
  ~MaxCameraAnimationModifier() override;

  void Init() override;
  void DeInit() override;
  void Update(float dt) override;

  // Makes the named animation current (from the cache or loaded), saves the
  // camera state and moves the keys by the offset. False when the file does not
  // load or there is no current renderer node.
  bool StartCameraAnimation(const char* name, const hkvVec3& offset, float angle, float speed, const char* nextName, int flags);
  float GetAnimationLength() const;
  // Seek: the local time becomes t and the pose is applied at once.
  void SetAnimationTime(float t);
  MaxCameraAnimation* LoadCameraAnimation(int32_t hash, const char* name);
  bool StartNextCameraAnimation();
  void RestoreCamera();
  void ReleaseCameraAnimations();

  MaxCameraAnimation* GetCurrentAnimation() const { return m_pCurrent; }
  int GetCachedAnimationCount() const { return (int)m_Cache.size(); }
  MaxCameraAnimation* GetCachedAnimation(int i) const { return m_Cache[(size_t)i]; }
  const char* GetCurrentName() const { return m_sCurrentName; }
  bool IsNextPending() const { return m_bNextPending; }
  const char* GetNextName() const { return m_sNextName; }
  int GetFlags() const { return m_iFlags; }
  float GetSpeed() const { return m_fSpeed; }
  const hkvMat4& GetPlacement() const { return m_mPlacement; }
  const hkvVec3& GetPosition() const { return m_vPosition; }
  const hkvVec3& GetTarget() const { return m_vTarget; }
  const hkvVec3& GetUp() const { return m_vUp; }
  float GetFov() const { return m_fFov; }
  const hkvVec3& GetUndoOffset() const { return m_vUndoOffset; }

  // The evaluation's output (MaxCameraAnimation::Evaluate writes it).
  void SetPose(const hkvVec3& position, const hkvVec3& target, float fov) { m_vPosition = position; m_vTarget = target; m_fFov = fov; }
  void SetUp(const hkvVec3& up) { m_vUp = up; }

 private:
  MaxCameraAnimation* FindCached(int32_t hash, const char* name) const;
  void ApplyPose();

  int32_t m_iFlags = 0;
  float m_fSpeed = 1.0f;
  hkvMat4 m_mPlacement;
  hkvVec3 m_vPosition;
  hkvVec3 m_vTarget;
  float m_fFov = 0.0f;
  hkvVec3 m_vUp{0, 0, 1};
  MaxCameraAnimation* m_pCurrent = nullptr;
  std::vector<MaxCameraAnimation*> m_Cache;  // owned
  float m_fSavedFov[2] = {0, 0};
  hkvVec3 m_vSavedCameraPosition;
  hkvMat3 m_mSavedCameraRotation;
  float m_fSavedClip[2] = {0, 0};
  bool m_bNextPending = false;
  VString m_sNextName;
  VString m_sCurrentName;
  hkvVec3 m_vUndoOffset;
};
