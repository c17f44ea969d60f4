#include "Effects/CreateLODParticleEffect.h"

#include <cctype>
#include <cmath>
#include <string>

#include "Components/DecalParticle/DecalParticleComponent.h"
#include "EnginePlugin/VMadeInWorld.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"

namespace {
constexpr float LOD_LIMITS[3][2] = {{0.0f, 1500.0f}, {1500.0f, 2500.0f}, {2000.0f, 4000.0f}};
constexpr int PARTICLE_GROUP_CAP = 1000;

// The whole word "decal" at a position above 0 of the lower-cased name.
bool HasDecalWord(const char* szName) {
  if (!szName) return false;
  std::string name(szName);
  for (char& c : name) c = (char)tolower((unsigned char)c);
  auto isWordChar = [](char c) { return isalnum((unsigned char)c) != 0; };
  for (size_t pos = name.find("decal"); pos != std::string::npos; pos = name.find("decal", pos + 1)) {
    const bool startsWord = pos == 0 || !isWordChar(name[pos - 1]);
    const bool endsWord = pos + 5 >= name.size() || !isWordChar(name[pos + 5]);
    if (startsWord && endsWord) return pos > 0;
  }
  return false;
}
}  // namespace

void GetLODParticleLimits(int iQualityRow, float& fNear, float& fFar) {
  const int row = iQualityRow < 0 ? 0 : (iQualityRow > 2 ? 2 : iQualityRow);
  fNear = LOD_LIMITS[row][0];
  fFar = LOD_LIMITS[row][1];
}

int GetLODParticleLevel(int iQualityRow, float fDistance) {
  float nearLimit, farLimit;
  GetLODParticleLimits(iQualityRow, nearLimit, farLimit);
  if (fDistance < nearLimit) return 0;
  if (fDistance >= nearLimit && fDistance < farLimit) return 1;
  return 2;
}

VisParticleEffect_cl* CreateLODParticleEffect(const hkvVec3& vPos, VisParticleEffectFile_cl* pFile, const hkvVec3& vOrientation,
                                              unsigned int uiRandomSeed, bool bCheckVisibleDistance, bool bCheckGroupCount) {
  return CreateLODParticleEffect(vPos, pFile, vOrientation, uiRandomSeed, bCheckVisibleDistance, bCheckGroupCount,
                                 GetLODParticleSettings());
}

VisParticleEffect_cl* CreateLODParticleEffect(const hkvVec3& vPos, VisParticleEffectFile_cl* pFile, const hkvVec3& vOrientation,
                                              unsigned int uiRandomSeed, bool bCheckVisibleDistance, bool bCheckGroupCount,
                                              const VLODParticleSettings& settings) {
  const hkvVec3 d = vPos - settings.m_vCameraPos;
  const float distanceSquared = d.dot(d);
  const int lod = GetLODParticleLevel(settings.m_iQualityRow, sqrtf(distanceSquared));
  if (!pFile) return nullptr;
  VisParticleGroupManager_cl& manager = VisParticleGroupManager_cl::GlobalManager();
  if (bCheckGroupCount && manager.GetParticleGroupCount() > PARTICLE_GROUP_CAP) return nullptr;
  const float visible = settings.m_fVisibleDistance;
  if (bCheckVisibleDistance && !(distanceSquared <= visible * visible)) return nullptr;
  // Held: its decal component joins it below (a call out), where the host may remove every
  // particle effect. One removed there is not answered, and a callee's exception there takes
  // it out of the world before it goes on: the caller never had it.
  const VisParticleEffectPtr effect = pFile->CreateParticleEffectInstance(vPos, vOrientation, uiRandomSeed, lod);
  if (!effect) return nullptr;
  VMadeInWorld made;
  made.Add(effect.GetPtr());
  for (int i = 0; i < effect->GetParticleGroupCount(); ++i) {
    ParticleGroupBase_cl* group = effect->GetParticleGroup(i);
    if (!group || group->IsFinished()) continue;
    group->SetFadeMode(FADEMODE_CUSTOM);
    if (group->HasVisibilityData()) {
      group->SetCustomFadeRange(group->m_fNearClipDistance, visible);
      group->m_fFarClipDistance = group->m_fPresetFarClipDistance != 0.0f ? group->m_fPresetFarClipDistance : visible;
      group->m_iClipFlags |= ParticleGroupBase_cl::CLIPFLAG_CUSTOM_RANGE;
      group->m_iClipFlags &= ~(unsigned)(ParticleGroupBase_cl::CLIPFLAG_FAR_DISTANCE | ParticleGroupBase_cl::CLIPFLAG_NEAR_DISTANCE);
    }
    if (group->GetDescriptor() && HasDecalWord(group->GetDescriptor()->GetName())) {
      // Held until the effect has it: a callee's exception while it joins lets go of it.
      const IVObjectComponentPtr decal = new DecalParticleComponent();
      effect->AddComponent(decal);
      break;
    }
  }
  // Otherwise its manager lists it, and it outlives this hold.
  made.Hand();
  return effect->IsDisposed() ? nullptr : effect.GetPtr();
}
