/*
 * Starts, runs and ends camera animations on the main camera. A start finds the animation in the
 * cache or loads it, saves the view and puts the offset on the keys. Each Update has the animation
 * write a pose back through SetPose and SetUp, and ApplyPose carries it to the camera. At the end
 * a pending next animation goes first, then holding the pose, then restoring the view. m_pCurrent
 * is null or points into m_Cache, which owns the animations.
 */
#include "CutScene/Camera/MaxCameraAnimationModifier.h"

#include "Base/VFileAccessManager.h"
#include "Base/hkvEulerUtil.h"
#include "CutScene/Camera/MaxCameraAnimation.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisCamera_cl.h"

MaxCameraAnimationModifier::MaxCameraAnimationModifier() {
  m_iKindTag = 3;
  m_iSecondTag = 3;
}

MaxCameraAnimationModifier::~MaxCameraAnimationModifier() { ReleaseCameraAnimations(); }

void MaxCameraAnimationModifier::Init() {
  ReleaseCameraAnimations();
  m_pCurrent = nullptr;
}

void MaxCameraAnimationModifier::DeInit() {
  ReleaseCameraAnimations();
  m_pCurrent = nullptr;
}

void MaxCameraAnimationModifier::ReleaseCameraAnimations() {
  for (MaxCameraAnimation* a : m_Cache) delete a;
  m_Cache.clear();
  // The current animation was one of those just deleted, so the pointer has to go with them.
  m_pCurrent = nullptr;
}

MaxCameraAnimation* MaxCameraAnimationModifier::FindCached(int32_t hash, const char* name) const {
  // The hash alone would mix up names that differ only in their first letter.
  for (MaxCameraAnimation* a : m_Cache)
    if (a->GetNameHash() == hash && VString(a->GetRequestName()) == name) return a;
  return nullptr;
}

MaxCameraAnimation* MaxCameraAnimationModifier::LoadCameraAnimation(int32_t hash, const char* name) {
  if (!name) return nullptr;
  // The name is tried as given first, then under the Camera folder: "intro.anim" becomes
  // "Camera\intro.anim" when the bare name is not found. The cache is not searched here, so
  // callers ask FindCached first or get a second copy.
  VString path = VFileAccessManager::GetInstance().Exists(name) ? VString(name) : VString("Camera\\") + name;
  MaxCameraAnimation* a = new MaxCameraAnimation(this, hash, name, path);
  if (!a->Load()) {
    delete a;
    return nullptr;
  }
  m_Cache.push_back(a);
  return a;
}

bool MaxCameraAnimationModifier::StartCameraAnimation(const char* name, const hkvVec3& offset, float angle, float speed,
                                                      const char* nextName, int flags) {
  if (!name) return false;
  const int32_t hash = GetCameraNameHash(name);
  m_pCurrent = FindCached(hash, name);
  if (!m_pCurrent) m_pCurrent = LoadCameraAnimation(hash, name);
  if (!m_pCurrent) return false;
  m_sCurrentName = name;
  IVRendererNode* node = VisRenderer_cl::GetInstance().GetCurrentRendererNode();
  if (!node) return false;
  // This is the view RestoreCamera gives back, so it has to be read before the first Update moves
  // the camera.
  node->GetFinalFOV(m_fSavedFov[0], m_fSavedFov[1]);
  node->GetClipPlanes(m_fSavedClip[0], m_fSavedClip[1]);
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  m_vSavedCameraPosition = camera->GetPosition();
  m_mSavedCameraRotation = camera->GetRotationMatrix();
  m_pCurrent->SetLocalTime(0.0f);
  const hkvVec3 start = offset.isValid() ? offset : hkvVec3();
  hkvMat3 rotation;
  hkvEulerUtil::ConvertEulerToMat3_Rad(0.0f, 0.0f, hkvMath::isFinite(angle) ? angle * 0.017453292f : 0.0f, rotation);
  m_mPlacement = hkvMat4(rotation, start);
  m_fSpeed = hkvMath::isFinite(speed) ? speed : 1.0f;
  m_iFlags = flags;
  // The keys carry this start's offset once, whatever an earlier start left on them.
  m_pCurrent->SetKeyOffset(start);
  m_vUndoOffset = -start;
  m_bNextPending = nextName != nullptr;
  m_sNextName = nextName;
  return true;
}

float MaxCameraAnimationModifier::GetAnimationLength() const { return m_pCurrent ? m_pCurrent->GetLength() : 0.0f; }

void MaxCameraAnimationModifier::SetAnimationTime(float t) {
  if (!m_pCurrent || !hkvMath::isFinite(t)) return;
  m_pCurrent->SetLocalTime(t);
  // The small step runs the normal update, so a t past the length takes the end branches too. With
  // speed 1, t = 2 is shown at 2.0001.
  Update(0.0001f);
}

void MaxCameraAnimationModifier::ApplyPose() {
  // Evaluate can return true without a pose, for instance with a single key; the camera then stays
  // put.
  if (!m_pCurrent || !m_pCurrent->HasPose()) return;
  hkvMat3 rotation;
  rotation.setLookInDirectionMatrix(m_vTarget - m_vPosition, m_vUp);
  VisCamera_cl::GetMainCamera()->Set(rotation, m_vPosition);
  if (IVRendererNode* node = VisRenderer_cl::GetInstance().GetCurrentRendererNode()) node->SetFinalFOV(m_fFov, 0.0f);
}

void MaxCameraAnimationModifier::Update(float dt) {
  if (!m_bEnabled || !m_pCurrent) return;
  if (!hkvMath::isFinite(dt)) dt = 0.0f;
  if (m_pCurrent->Evaluate(m_fSpeed * dt)) {
    ApplyPose();
  } else if (m_bNextPending) {
    // The flag and the current animation are cleared before the load, so a next file that fails
    // leaves nothing playing and is not tried again every frame.
    m_bNextPending = false;
    SetEnabled(false);
    m_pCurrent = nullptr;
    StartNextCameraAnimation();
  } else if (m_iFlags & FLAG_HOLD_END_POSE) {
    ApplyPose();
  } else {
    RestoreCamera();
  }
}

void MaxCameraAnimationModifier::RestoreCamera() {
  IVRendererNode* node = VisRenderer_cl::GetInstance().GetCurrentRendererNode();
  if (node) node->SetFinalFOV(m_fSavedFov[0], m_fSavedFov[1]);
  VisCamera_cl::GetMainCamera()->Set(m_mSavedCameraRotation, m_vSavedCameraPosition);
  if (node) node->SetClipPlanes(m_fSavedClip[0], m_fSavedClip[1]);
  // The start offset is taken off the keys once; later calls find nothing to undo.
  if (m_pCurrent) m_pCurrent->SetKeyOffset(hkvVec3());
}

// Speed, flags and the saved view stay those of StartCameraAnimation, so what is restored later is
// the view from before the first animation.
bool MaxCameraAnimationModifier::StartNextCameraAnimation() {
  const int32_t hash = GetCameraNameHash(m_sNextName);
  MaxCameraAnimation* next = FindCached(hash, m_sNextName);
  if (!next) next = LoadCameraAnimation(hash, m_sNextName);
  if (!next) return false;
  m_pCurrent = next;
  m_pCurrent->SetLocalTime(0.0f);
  m_bNextPending = false;
  m_sNextName.Reset();
  return true;
}
