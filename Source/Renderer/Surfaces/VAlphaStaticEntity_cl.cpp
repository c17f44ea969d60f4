#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"

#include <cstring>
#include <unordered_map>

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

// What a switch changes on a surface.
enum : unsigned int {
  CHANGED_TRANSPARENCY = 1u,
  CHANGED_DEPTH = 2u,   // the two further render-state bytes
  CHANGED_EFFECT = 4u,  // the effect (and its technique) taken away
};

// Gives the surface its kept effect back: a new effect of the kept name, parameters and
// flags, with the technique it had.
void RestoreEffect(VisSurface_cl* s, const VSurfaceInfo& info) {
  VCompiledEffect* effect =
      Vision::Shaders.CreateEffect(info.m_sEffectName.AsChar(), info.m_sEffectParams.AsChar(), info.m_iEffectFlags, nullptr);
  s->SetEffect(effect, info.m_spTechnique);
}

// The saved states of the surfaces and waters held now, by address. An entry whose
// state is gone is taken out by that state; one whose water died and was replaced at
// the same address is replaced.
struct HoldRegistry {
  HoldRegistry() { s_bAlive = true; }
  ~HoldRegistry() { s_bAlive = false; }
  std::unordered_map<const VisSurface_cl*, std::weak_ptr<VAlphaStaticSurfaceHold>> m_Surfaces;
  std::unordered_map<const PlanarWater_cl*, std::weak_ptr<VAlphaStaticWaterHold>> m_Waters;
  static bool s_bAlive;  // false once destroyed at unload (a late state then only restores)
};
bool HoldRegistry::s_bAlive = false;

HoldRegistry& Holds() {
  static HoldRegistry s_Registry;
  return s_Registry;
}

template <class Key, class Hold>
void Forget(std::unordered_map<const Key*, std::weak_ptr<Hold>>& map, const Key* key) {
  auto it = map.find(key);
  if (it != map.end() && it->second.expired()) map.erase(it);
}
}  // namespace

// One surface as it was before the first switch changed it, and everything the
// switches have changed on it since; put back when the last entity lets go.
struct VAlphaStaticSurfaceHold {
  explicit VAlphaStaticSurfaceHold(VisSurface_cl* s)
      : m_spSurface(s),
        m_iTransparency(s->GetTransparency()),
        m_iDepthWrite(s->GetDepthWrite()),
        m_iLightingMode(s->GetLightingMode()),
        m_spEffect(s->GetEffect()),
        m_spTechnique(s->GetTechnique()) {
    VKeepSurfaces* keep = VKeepSurfaces::GetInstance();
    const bool before = keep->Get(s) != nullptr;
    keep->Set(s);
    m_bOwnRecord = !before && keep->Get(s) != nullptr;
  }
  ~VAlphaStaticSurfaceHold() {
    VisSurface_cl* s = m_spSurface;
    VKeepSurfaces* keep = VKeepSurfaces::GetInstance();
    const VSurfaceInfo* info = m_bOwnRecord ? keep->Get(s) : nullptr;
    if (m_iChanged & CHANGED_TRANSPARENCY) s->SetTransparency(info ? info->m_iTransparency : m_iTransparency);
    if (m_iChanged & CHANGED_DEPTH) {
      s->SetDepthWrite((uint8_t)(info ? info->m_iDepthWrite : m_iDepthWrite));
      s->SetLightingMode((uint8_t)(info ? info->m_iLightingMode : m_iLightingMode));
    }
    if (m_iChanged & CHANGED_EFFECT) {
      // An effect with a source resource is made again by name; any other (an effect
      // without a source, or a technique without an effect) is put back as it was.
      if (info) RestoreEffect(s, *info);
      else if (m_spEffect || m_spTechnique) s->SetEffect(m_spEffect, m_spTechnique);
    }
    if (m_bOwnRecord) keep->Remove(s);
    if (HoldRegistry::s_bAlive) Forget(Holds().m_Surfaces, s);
  }
  VAlphaStaticSurfaceHold(const VAlphaStaticSurfaceHold&) = delete;
  VAlphaStaticSurfaceHold& operator=(const VAlphaStaticSurfaceHold&) = delete;

  // The state of the surface now, or a new one saved from it.
  static std::shared_ptr<VAlphaStaticSurfaceHold> Take(VisSurface_cl* s) {
    std::weak_ptr<VAlphaStaticSurfaceHold>& entry = Holds().m_Surfaces[s];
    std::shared_ptr<VAlphaStaticSurfaceHold> hold = entry.lock();
    if (!hold) {
      hold = std::make_shared<VAlphaStaticSurfaceHold>(s);
      entry = hold;
    }
    return hold;
  }

  const VisSurfacePtr m_spSurface;
  const int m_iTransparency, m_iDepthWrite, m_iLightingMode;
  const VCompiledEffectPtr m_spEffect;
  const VCompiledTechniquePtr m_spTechnique;
  bool m_bOwnRecord = false;   // its VKeepSurfaces record was made for it
  unsigned int m_iChanged = 0;  // CHANGED_ bits of every switch that held it
};

// One water as it was before the first switch changed it; put back when the last
// entity lets go (when the water still lives).
struct VAlphaStaticWaterHold {
  explicit VAlphaStaticWaterHold(PlanarWater_cl* w)
      : m_Water(w), m_pKey(w), m_iRenderHook(w->GetRenderHook()), m_iWaterFlags(w->GetWaterFlags()),
        m_bResolveColorBuffer(w->GetResolveColorBuffer()) {}
  ~VAlphaStaticWaterHold() {
    if (PlanarWater_cl* water = m_Water.Get()) {
      water->SetRenderHook(m_iRenderHook);
      water->SetWaterFlags(m_iWaterFlags);
      water->SetResolveColorBuffer(m_bResolveColorBuffer);
    }
    if (HoldRegistry::s_bAlive) Forget(Holds().m_Waters, m_pKey);
  }
  VAlphaStaticWaterHold(const VAlphaStaticWaterHold&) = delete;
  VAlphaStaticWaterHold& operator=(const VAlphaStaticWaterHold&) = delete;

  // The state of the water now, or a new one saved from it (also when a water that
  // died left its state at the same address).
  static std::shared_ptr<VAlphaStaticWaterHold> Take(PlanarWater_cl* w) {
    std::weak_ptr<VAlphaStaticWaterHold>& entry = Holds().m_Waters[w];
    std::shared_ptr<VAlphaStaticWaterHold> hold = entry.lock();
    if (!hold || hold->m_Water.Get() != w) {
      hold = std::make_shared<VAlphaStaticWaterHold>(w);
      entry = hold;
    }
    return hold;
  }

  const VWeakRef<PlanarWater_cl> m_Water;
  PlanarWater_cl* const m_pKey;  // compared only
  const int m_iRenderHook;
  const uint8_t m_iWaterFlags;
  const bool m_bResolveColorBuffer;
};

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

void VAlphaStaticEntity_cl::SaveSurface(VisSurface_cl* s, unsigned int iChanges) {
  std::shared_ptr<VAlphaStaticSurfaceHold> hold = VAlphaStaticSurfaceHold::Take(s);
  hold->m_iChanged |= iChanges;
  m_Changed.push_back(std::move(hold));
}

void VAlphaStaticEntity_cl::SetActive(bool bOn) {
  if (!BeginSwitch(bOn)) return;
  if (bOn) {
    for (const VisSurfacePtr& s : GetMesh()->GetSurfaces()) {
      SaveSurface(s, CHANGED_TRANSPARENCY | CHANGED_EFFECT);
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
      SaveSurface(s, CHANGED_TRANSPARENCY);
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
      VCompiledEffect* effect = s->GetEffect();
      const char* name = effect ? effect->GetSourceEffectName() : nullptr;
      const bool fullbright = name && std::strncmp(name, kFullbrightPrefix, sizeof(kFullbrightPrefix) - 1) == 0;
      SaveSurface(s, CHANGED_TRANSPARENCY | CHANGED_DEPTH | (fullbright ? CHANGED_EFFECT : 0u));
      s->SetTransparency(2);
      s->SetDepthWrite(1);
      s->SetLightingMode(2);
      if (fullbright) s->SetEffect(nullptr, nullptr);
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
  // Held in a local list while they go: putting a surface back may call out to the engine.
  std::vector<std::shared_ptr<VAlphaStaticSurfaceHold>> releasing;
  releasing.swap(m_Changed);
  releasing.clear();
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
  info.m_spHold = VAlphaStaticWaterHold::Take(pWater);
  info.m_Water = pWater;
  info.m_pKey = pWater;
  info.m_iRenderHook = info.m_spHold->m_iRenderHook;
  info.m_iWaterFlags = info.m_spHold->m_iWaterFlags;
  info.m_bResolveColorBuffer = info.m_spHold->m_bResolveColorBuffer;
  m_Waters.push_back(std::move(info));
}

VWaterInfo* VAlphaStaticEntity_cl::GetWater(PlanarWater_cl* pWater) {
  for (VWaterInfo& w : m_Waters)
    if (w.m_pKey == pWater && w.m_Water.Get() == pWater) return &w;
  return nullptr;
}

void VAlphaStaticEntity_cl::RemoveWater(PlanarWater_cl* pWater) {
  for (auto it = m_Waters.begin(); it != m_Waters.end(); ++it) {
    if (it->m_pKey != pWater || it->m_Water.Get() != pWater) continue;
    // The water's state goes back when no other entity holds it any more.
    std::shared_ptr<VAlphaStaticWaterHold> hold = std::move(it->m_spHold);
    m_Waters.erase(it);
    return;
  }
}

void VAlphaStaticEntity_cl::ClearWater() {
  // Every water that no other entity holds gets its state back (when it still lives).
  std::vector<VWaterInfo> releasing;
  releasing.swap(m_Waters);
}
