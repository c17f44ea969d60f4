/*
 * Keeps two lists of marks, projected and particle, and ages and drops them together. Creation
 * checks the numbers and puts the mark in its list, which holds a reference; the late scene update
 * then ages the marks and releases the expired ones, and the world's de-initialisation releases
 * them all. A mark's removed flag is set before the list lets it go, so code still holding a
 * reference can tell. The engine's start and stop functions reach the manager through a file-level
 * pointer, so that they don't create it.
 */
#include "EnginePlugin/VWallmarkManager.h"

#include <algorithm>
#include <cmath>

#include "Physics/VisPhysicsRaycastClosestResult_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Vision/Vision.h"

// Negative or NaN times fail the comparison and are stored as 0, so the later tests meet either 0
// (the mark does not age) or a positive time.
VProjectedWallmark::VProjectedWallmark(const hkvVec3& vPos, const hkvVec3& vOrigin, float fRadius, float fDepth,
                                       VTextureObject* pTexture, int iTransparency, const VColorRef& iColor, float fRotation,
                                       float fLifeTime, float fFadeOutTime)
    : m_vPosition(vPos),
      m_vOrigin(vOrigin),
      m_fRadius(fRadius),
      m_fDepth(fDepth),
      m_spTexture(pTexture),
      m_iTransparency(iTransparency),
      m_iColor(iColor),
      m_fRotation(fRotation),
      m_fLifeTime(fLifeTime > 0.0f ? fLifeTime : 0.0f),
      m_fFadeOutTime(fFadeOutTime > 0.0f ? fFadeOutTime : 0.0f) {}

// With a life of 4 s and a fade-out of 2 s, the alpha is 1 up to age 4, 0.5 at age 5 and 0 from
// age 6. The test for a missing fade-out has to come before the division by it.
float VProjectedWallmark::GetFadeAlpha() const {
  if (!(m_fLifeTime > 0.0f) || m_fAge <= m_fLifeTime) return 1.0f;
  if (!(m_fFadeOutTime > 0.0f)) return 0.0f;
  const float a = 1.0f - (m_fAge - m_fLifeTime) / m_fFadeOutTime;
  return a > 0.0f ? a : 0.0f;
}

bool VProjectedWallmark::IsExpired() const { return m_fLifeTime > 0.0f && m_fAge >= m_fLifeTime + m_fFadeOutTime; }

// A mark without a life time stays at age 0. A zero, negative or non-finite step is ignored, so
// the age cannot run backwards or become NaN.
void VProjectedWallmark::Tick(float dt) {
  if (m_fLifeTime > 0.0f && std::isfinite(dt) && dt > 0.0f) m_fAge += dt;
}

namespace {
// The global manager once it is made (null before and after).
VWallmarkManager* s_pGlobalManager = nullptr;
}  // namespace

VWallmarkManager& VWallmarkManager::GlobalManager() {
  static VWallmarkManager s;
  s_pGlobalManager = &s;
  return s;
}

// When made before the engine runs, the manager stays off the callbacks until OnEngineInit hooks
// it.
VWallmarkManager::VWallmarkManager() {
  if (Vision::IsInitialized()) Hook(true);
}

VWallmarkManager::~VWallmarkManager() {
  if (s_pGlobalManager == this) s_pGlobalManager = nullptr;
  Hook(false);
  RemoveAll();
}

// m_bHooked makes repeated calls harmless: construction and engine start may both ask for the
// hook, and the handler is still registered once with each callback.
void VWallmarkManager::Hook(bool bOn) {
  if (bOn == m_bHooked) return;
  m_bHooked = bOn;
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnPerFrameSceneUpdateLate, &Vision::Callbacks.OnWorldDeInit})
    bOn ? cb->RegisterCallback(this) : cb->DeregisterCallback(this);
}

void VWallmarkManager::OnEngineInit() {
  if (s_pGlobalManager) s_pGlobalManager->Hook(true);
}

void VWallmarkManager::OnEngineDeInit() {
  if (!s_pGlobalManager) return;
  s_pGlobalManager->RemoveAll();
  s_pGlobalManager->Hook(false);
}

VProjectedWallmark* VWallmarkManager::Add(VProjectedWallmark* pWallmark) {
  m_Wallmarks.push_back(pWallmark);
  return pWallmark;
}

VProjectedWallmark* VWallmarkManager::CreateProjectedWallmark() { return Add(new VProjectedWallmark()); }

VProjectedWallmark* VWallmarkManager::CreateProjectedWallmark(const hkvVec3& vPos, const hkvVec3& vOrigin, float fRadius, float fDepth,
                                                              VTextureObject* pTexture, int iTransparency, const VColorRef& iColor,
                                                              float fRotation, float fLifeTime, float fFadeOutTime) {
  const float values[] = {vPos.x, vPos.y, vPos.z, vOrigin.x, vOrigin.y, vOrigin.z, fRadius, fDepth, fRotation, fLifeTime, fFadeOutTime};
  for (float v : values)
    if (!std::isfinite(v)) {
      Vision::Error.Warning("CreateProjectedWallmark: a value is not a finite number");
      return nullptr;
    }
  return Add(new VProjectedWallmark(vPos, vOrigin, fRadius, fDepth, pTexture, iTransparency, iColor, fRotation, fLifeTime, fFadeOutTime));
}

bool VWallmarkManager::TryAlignWallmark(const hkvVec3& vCenter, const hkvVec3& vNormal, float fSize, float fRotation, hkvVec3& vOutPos,
                                        hkvVec3& vOutNormal, float fTolerance) const {
  (void)fRotation;
  const vHavokPhysicsModule* physics = vHavokPhysicsModule::GetInstance();
  if (!physics || !vCenter.isValid() || !vNormal.isValid() || !std::isfinite(fSize) || !std::isfinite(fTolerance)) return false;
  const hkvVec3 n = vNormal.getNormalized();
  if (n.isZero()) return false;
  VisPhysicsRaycastClosestResult_cl ray;
  ray.vRayStart = vCenter;
  // The ray runs against the normal for at least 1 unit: a size of 0.5 gives a length of 1, a size
  // of 20 gives 20.
  ray.vRayEnd = vCenter - n * hkvMath::Max(fSize, 1.0f);
  ray.iCollisionFilterInfo = 0xFFFFFFFFu;
  physics->PerformRaycast(&ray);
  if (!ray.bHit) return false;
  const hkvVec3 surface = ray.closestHit.vImpactNormal.getNormalized();
  // With a tolerance of 0.1, a dot product of 0.95 passes (0.05) and one of 0.8 does not (0.2).
  // Written as a negation, the test also refuses a NaN.
  if (!(1.0f - surface.dot(n) <= fTolerance)) return false;
  vOutPos = ray.closestHit.vImpactPoint;
  vOutNormal = surface;
  return true;
}

VParticleWallmark* VWallmarkManager::CreateWallmark(VTextureObject* pTexture, int iTransparency, const hkvVec3& vPos, const hkvVec3& vNormal,
                                                    float fSize, float fRotation, const VColorRef& iColor, float fLifeTime,
                                                    float fFadeOutTime, bool bLast) {
  (void)bLast;
  const float values[] = {vPos.x, vPos.y, vPos.z, vNormal.x, vNormal.y, vNormal.z, fSize, fRotation, fLifeTime, fFadeOutTime};
  for (float v : values)
    if (!std::isfinite(v)) {
      Vision::Error.Warning("CreateWallmark: a value is not a finite number");
      return nullptr;
    }
  VParticleWallmark* w = new VParticleWallmark(vPos, vNormal, fSize, pTexture, iTransparency, iColor, fRotation, fLifeTime, fFadeOutTime);
  m_ParticleWallmarks.push_back(w);
  return w;
}

bool VWallmarkManager::RemoveProjectedWallmark(VProjectedWallmark* pWallmark) {
  auto it = std::find_if(m_Wallmarks.begin(), m_Wallmarks.end(), [&](const VProjectedWallmarkPtr& w) { return w.GetPtr() == pWallmark; });
  if (!pWallmark || it == m_Wallmarks.end()) return false;
  // The flag is set before the erase because the list may hold the last reference, and the mark
  // would then be gone.
  pWallmark->m_bRemoved = true;
  m_Wallmarks.erase(it);
  return true;
}

void VWallmarkManager::RemoveAll() {
  std::vector<VProjectedWallmarkPtr> all;
  // Swapping empties the member list before the marks are released, so anything that runs on their
  // release meets an empty list, not one halfway through being cleared.
  all.swap(m_Wallmarks);
  for (VProjectedWallmarkPtr& w : all) w->m_bRemoved = true;
  std::vector<VParticleWallmarkPtr> particles;
  particles.swap(m_ParticleWallmarks);
  for (VParticleWallmarkPtr& w : particles) w->m_bRemoved = true;
}

void VWallmarkManager::Tick(float dt) {
  for (VProjectedWallmarkPtr& w : m_Wallmarks) w->Tick(dt);
  std::erase_if(m_Wallmarks, [](VProjectedWallmarkPtr& w) {
    if (!w->IsExpired()) return false;
    w->m_bRemoved = true;
    return true;
  });
  for (VParticleWallmarkPtr& w : m_ParticleWallmarks) w->Tick(dt);
  std::erase_if(m_ParticleWallmarks, [](VParticleWallmarkPtr& w) {
    if (!w->IsExpired()) return false;
    w->m_bRemoved = true;
    return true;
  });
}

void VWallmarkManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    IVTimer* timer = Vision::GetTimer();
    // Without a timer the step is 0 and nothing ages.
    Tick(timer ? timer->GetTimeDifference() : 0.0f);
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    RemoveAll();
  }
}
