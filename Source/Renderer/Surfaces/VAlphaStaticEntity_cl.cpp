#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"

#include <cstring>

#include "Base/VArchive.h"

#include "EnginePlugin/PlanarWater_cl.h"
#include "EnginePlugin/VPrefab.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Surfaces/VKeepSurfaces.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VAlphaStaticEntity_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

int VAlphaStaticEntity_cl::g_iWaterRenderHook = 32;

namespace {
const char kFullbrightPrefix[] = "vMaterialFullbright";  // 19 characters

// Gives the surface its kept effect back: a new effect of the kept name, parameters and
// flags, with the technique it had.
void RestoreEffect(VisSurface_cl* s, const VSurfaceInfo& info) {
  VCompiledEffect* effect =
      Vision::Shaders.CreateEffect(info.m_sEffectName.AsChar(), info.m_sEffectParams.AsChar(), info.m_iEffectFlags, nullptr);
  s->SetEffect(effect, info.m_spTechnique);
}
}  // namespace

VAlphaStaticEntity_cl::VAlphaStaticEntity_cl() = default;

VAlphaStaticEntity_cl::~VAlphaStaticEntity_cl() {
  RestoreAll();
  ClearWater();
}

void VAlphaStaticEntity_cl::Serialize(VArchive& ar) { VisBaseEntity_cl::Serialize(ar); }

void VAlphaStaticEntity_cl::ThinkFunction() { SetThinkFunctionStatus(FALSE); }

void VAlphaStaticEntity_cl::DeInitFunction() {
  // A disposed entity leaves no surface of its (shared) mesh changed and no record behind.
  RestoreAll();
  VisBaseEntity_cl::DeInitFunction();
}

bool VAlphaStaticEntity_cl::BeginSwitch(bool bOn) const { return bOn != m_bActive && GetMesh() != nullptr; }

void VAlphaStaticEntity_cl::SaveSurface(VisSurface_cl* s) {
  VKeepSurfaces* keep = VKeepSurfaces::GetInstance();
  keep->Set(s);
  m_Changed.push_back({s, keep->Get(s) == nullptr, s->GetDepthWrite(), s->GetTransparency(), s->GetLightingMode()});
}

void VAlphaStaticEntity_cl::SetActive(bool bOn) {
  if (!BeginSwitch(bOn)) return;
  if (bOn) {
    for (const VisSurfacePtr& s : GetMesh()->GetSurfaces()) {
      SaveSurface(s);
      s->SetTransparency(2);
      s->SetEffect(nullptr, nullptr);
    }
    m_eSwitch = SWITCH_ALPHA;
  } else {
    RestoreSurfaces(m_eSwitch);
  }
  SetActive_Water(bOn);
  m_bActive = bOn;
}

void VAlphaStaticEntity_cl::SetActive_TempItem(bool bOn) {
  if (!BeginSwitch(bOn)) return;
  if (bOn) {
    for (const VisSurfacePtr& s : GetMesh()->GetSurfaces()) {
      SaveSurface(s);
      s->SetTransparency(2);
    }
    m_eSwitch = SWITCH_TEMPITEM;
  } else {
    RestoreSurfaces(m_eSwitch);
  }
  SetActive_Water(bOn);
  m_bActive = bOn;
}

void VAlphaStaticEntity_cl::SetActive_Depth(bool bOn) {
  if (!BeginSwitch(bOn)) return;
  if (bOn) {
    for (const VisSurfacePtr& s : GetMesh()->GetSurfaces()) {
      SaveSurface(s);
      s->SetTransparency(2);
      s->SetDepthWrite(1);
      s->SetLightingMode(2);
      VCompiledEffect* effect = s->GetEffect();
      const char* name = effect ? effect->GetSourceEffectName() : nullptr;
      if (name && std::strncmp(name, kFullbrightPrefix, sizeof(kFullbrightPrefix) - 1) == 0) s->SetEffect(nullptr, nullptr);
    }
    m_eSwitch = SWITCH_DEPTH;
    GetMesh()->UpdateMaterialFlags();
  } else {
    // Putting back what the depth switch changed brings the flags up to date itself.
    const bool wasDepth = m_eSwitch == SWITCH_DEPTH;
    RestoreSurfaces(m_eSwitch);
    if (!wasDepth) GetMesh()->UpdateMaterialFlags();
  }
  SetActive_Water(bOn);
  m_bActive = bOn;
}

void VAlphaStaticEntity_cl::RestoreSurfaces(Switch_e eSwitch) {
  VKeepSurfaces* keep = VKeepSurfaces::GetInstance();
  for (const ChangedSurface_t& c : m_Changed) {
    VisSurface_cl* s = c.m_spSurface;
    if (c.m_bPlain) {
      s->SetTransparency(c.m_iTransparency);
      s->SetDepthWrite((uint8_t)c.m_iDepthWrite);
      s->SetLightingMode((uint8_t)c.m_iLightingMode);
      continue;
    }
    const VSurfaceInfo* info = keep->Get(s);
    if (!info) continue;
    s->SetTransparency(info->m_iTransparency);
    if (eSwitch == SWITCH_DEPTH) {
      s->SetDepthWrite((uint8_t)info->m_iDepthWrite);
      s->SetLightingMode((uint8_t)info->m_iLightingMode);
    }
    if (eSwitch != SWITCH_TEMPITEM) RestoreEffect(s, *info);
    keep->Remove(s);
  }
  m_Changed.clear();
  if (eSwitch == SWITCH_DEPTH && GetMesh()) GetMesh()->UpdateMaterialFlags();
  m_eSwitch = SWITCH_NONE;
}

void VAlphaStaticEntity_cl::RestoreAll() {
  if (!m_bActive) return;
  RestoreSurfaces(m_eSwitch);
  SetActive_Water(false);
  m_bActive = false;
}

void VAlphaStaticEntity_cl::SetActive_Water(bool bOn) {
  if (!m_pPrefabInstance) {
    // Waters switched before the instance was taken away still get their state back.
    if (!bOn) ClearWater();
    return;
  }
  for (const VWeakRef<VisTypedEngineObject_cl>& ref : m_pPrefabInstance->m_Instances) {
    PlanarWater_cl* water = vdynamic_cast<PlanarWater_cl>(ref.Get());
    if (!water) continue;
    if (bOn) {
      AddWater(water);
      water->SetWaterFlags(1);
      water->SetRenderHook(g_iWaterRenderHook);
      water->SetResolveColorBuffer(true);
    } else if (GetWater(water)) {
      RemoveWater(water);
    }
  }
  if (!bOn) ClearWater();
}

void VAlphaStaticEntity_cl::AddWater(PlanarWater_cl* pWater) {
  if (!pWater || GetWater(pWater)) return;
  VWaterInfo info;
  info.m_Water = pWater;
  info.m_pKey = pWater;
  info.m_iRenderHook = pWater->GetRenderHook();
  info.m_iWaterFlags = pWater->GetWaterFlags();
  info.m_bResolveColorBuffer = pWater->GetResolveColorBuffer();
  m_Waters.push_back(info);
}

VWaterInfo* VAlphaStaticEntity_cl::GetWater(PlanarWater_cl* pWater) {
  for (VWaterInfo& w : m_Waters)
    if (w.m_pKey == pWater && w.m_Water.Get() == pWater) return &w;
  return nullptr;
}

void VAlphaStaticEntity_cl::RemoveWater(PlanarWater_cl* pWater) {
  for (auto it = m_Waters.begin(); it != m_Waters.end(); ++it) {
    if (it->m_pKey != pWater || it->m_Water.Get() != pWater) continue;
    pWater->SetRenderHook(it->m_iRenderHook);
    pWater->SetWaterFlags(it->m_iWaterFlags);
    pWater->SetResolveColorBuffer(it->m_bResolveColorBuffer);
    m_Waters.erase(it);
    return;
  }
}

void VAlphaStaticEntity_cl::ClearWater() {
  // Every water still alive gets its state back; the records go.
  for (VWaterInfo& w : m_Waters)
    if (PlanarWater_cl* water = w.m_Water.Get()) {
      water->SetRenderHook(w.m_iRenderHook);
      water->SetWaterFlags(w.m_iWaterFlags);
      water->SetResolveColorBuffer(w.m_bResolveColorBuffer);
    }
  m_Waters.clear();
}
