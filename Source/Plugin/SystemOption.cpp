/*
 * Turns the player's graphics options into calls on the engine and remembers the chosen values for
 * the getters. Setters look up their targets (lights, visibility zones, particles, wallmarks, tone
 * mapper, video config) afresh on each call, so a setting reaches the objects that exist at that
 * moment and has to be applied again for later ones. Visibility levels become far-clip distances
 * through one small table, and a force option in range can override stored levels when they are
 * read. The rest is a repeatable random table: SetSeed resets it, GenTableForNumbers opens it for
 * use, and reads fill it in order under a lock.
 */
#include "Plugin/SystemOption.h"

#include <vector>

#include "Characters/CMover.h"


#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VPostProcessToneMapping.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/Fog/VFogHelper.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Renderer/VisWorld_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Windows/VWindows.h"
#include "Base/VLibraryStatic.h"

namespace {
// Far-clip distances by visibility level (rows) and far-clip class (columns).
const int kVisibilityDistance[SystemOption::VISIBILITY_LEVEL_COUNT][SystemOption::FARCLIP_CLASS_COUNT] = {
    {1, 5000, 10000, 9999999},
    {5000, 10000, 20000, 9999999},
    {10000, 20000, 100000, 9999999},
};
const float kVisibilityValue[SystemOption::VISIBILITY_LEVEL_COUNT] = {5000.0f, 10000.0f, 100000.0f};

// Keeps table lookups inside their rows whatever level comes in: 7 becomes 2 and -3 becomes 0.
int ClampLevel(int level) { return level < 0 ? 0 : (level >= SystemOption::VISIBILITY_LEVEL_COUNT ? SystemOption::VISIBILITY_LEVEL_COUNT - 1 : level); }
int ClampClass(int c) { return c < 0 ? 0 : (c >= SystemOption::FARCLIP_CLASS_COUNT ? SystemOption::FARCLIP_CLASS_COUNT - 1 : c); }

const char* BoolText(bool b) { return b ? "True" : "False"; }

// Brightness, contrast and gamma are settings from 0 to 100 (50 leaves the picture as the
// tone mapper and the video have it); a value outside, whoever passes it (a script may
// pass any 32-bit number), is taken as the nearest end before anything is computed.
constexpr int PICTURE_SETTING_MIN = 0;
constexpr int PICTURE_SETTING_MAX = 100;
int ClampPictureSetting(int v) { return v < PICTURE_SETTING_MIN ? PICTURE_SETTING_MIN : (v > PICTURE_SETTING_MAX ? PICTURE_SETTING_MAX : v); }

// Seconds of the local clock (the engine's injectable clock), for time-seeded tables.
unsigned int LocalSeconds() {
  // The multipliers 366 and 31 don't form an exact calendar count; the result serves as a seed,
  // not as a time. For present-day years the sum passes 32 bits and wraps, which is defined for
  // unsigned arithmetic. Two calls within the same second give the same seed.
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return ((((unsigned)st.wYear * 366u + st.wMonth * 31u + st.wDay) * 24u + st.wHour) * 60u + st.wMinute) * 60u + st.wSecond;
}
}  // namespace

SystemOption* SystemOption::GetInstance() {
  static VLibraryStatic<SystemOption> s;
  return s.Get();
}

// Passes false so that the generator starts from seed 0 and the table repeats from run to run. No
// numbers are worked out here, only the array is allocated.
SystemOption::SystemOption() {
  ClearResolutionList();
  GenTableForNumbers(false);
}

SystemOption::~SystemOption() {
  ClearResolutionList();
  delete[] m_pRandomTable;
  m_pRandomTable = nullptr;
}

// Level 1 with class 2 gives 20000; level 5 with class 9 is clamped to level 2 and class 3 and
// gives 9999999.
float SystemOption::GetVisibilityDistance(int level, int farClipClass) {
  return (float)kVisibilityDistance[ClampLevel(level)][ClampClass(farClipClass)];
}

float SystemOption::GetVisibilityValue(int level) { return kVisibilityValue[ClampLevel(level)]; }

void SystemOption::SetOwner(VisBaseEntity_cl* owner) { m_Owner = owner; }

// Searches the renderer's node slots on each call instead of keeping a pointer, so a replaced node
// can't leave a stale one behind. Callers must handle null, which means no initialised node of
// this type was found.
VForwardRenderingSystem* SystemOption::FindForwardRenderingSystem() {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  for (int i = 0; i < V_MAX_RENDERER_NODES; ++i) {
    IVRendererNode* node = r.GetRendererNode(i);
    if (node && node->IsInitialized() && node->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem)))
      return static_cast<VForwardRenderingSystem*>(node);
  }
  return nullptr;
}

// Accepts null so that it can be nested directly around FindForwardRenderingSystem; a missing
// system and a missing tone mapper both come back as null.
VPostProcessToneMapping* SystemOption::FindToneMapper(VForwardRenderingSystem* system) {
  if (!system) return nullptr;
  for (int i = 0; i < system->GetComponentCount(); ++i)
    if (auto* t = vdynamic_cast<VPostProcessToneMapping>(system->GetComponent(i))) return t;
  return nullptr;
}

// Shadows

void SystemOption::SetShadowQuality(graphicsShadowQuality q) {
  m_eShadowQuality = q;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] ShadowQuality(%d)", (int)q);
  _getShadowQuality(q);
}

// Mode and map size are chosen together per quality, for example HIGH gives mode 5 with a size of
// 2048. The function returns after the first light that has the component, so further lights keep
// their shadow settings.
void SystemOption::_getShadowQuality(graphicsShadowQuality q) {
  int mode = 0, size = 0;
  switch (q) {
    case SHADOWQUALITY_LOW: mode = 0; size = 512; break;
    case SHADOWQUALITY_MIDDLE: mode = 1; size = 1024; break;
    case SHADOWQUALITY_HIGH: mode = 5; size = 2048; break;
    // SetShadowQuality(int) casts any number to the enum, so unknown values can arrive here; they
    // leave the lights untouched.
    default: return;
  }
  for (VisLightSource_cl* light : VisLightSource_cl::GetAllLights()) {
    if (auto* sm = static_cast<IVShadowMapComponent*>(light->GetComponentOfType(V_RUNTIME_CLASS(IVShadowMapComponent)))) {
      sm->SetShadowMappingMode(mode);
      sm->SetShadowMapSize(size);
      return;
    }
  }
}

// Resolutions

void SystemOption::_getResolution() {
  VVideo& video = VVideo::GetInstance();
  VVideoMode current;
  video.GetAdapterMode(0, current);
  const int count = video.GetAdapterModeCount(0, current);
  // With a count outside 1 to 2047 nothing is listed, yet the list is marked ready, so
  // SetSelectResolution won't query the adapter again.
  if (count < 1 || count > 2047) {
    m_bResolutionListReady = true;
    return;
  }
  std::vector<VVideoMode> modes((size_t)count);
  video.EnumAdapterModes(0, current, modes.data());
  // Modes that differ only in refresh rate or colour depth would repeat the same size, so just the
  // 32-bit, 60 Hz ones are kept. The list owns each pair made here until ClearResolutionList
  // deletes it.
  for (const VVideoMode& m : modes)
    if (m.m_iColorDepth == 32 && m.m_iRefreshRate == 60) m_ResolutionList.push_back(new std::pair<int, int>(m.m_iXRes, m.m_iYRes));
  m_bResolutionListReady = true;
}

void SystemOption::SetSelectResolution(int i) {
  // Fills the list on first use, before the index is compared with its size.
  if (!m_bResolutionListReady) _getResolution();
  if (i >= 0 && i <= (int)m_ResolutionList.size()) m_iSelectResolution = i;
}

// The list holds owning raw pointers, so the pairs must be deleted before the list is emptied.
// Pointers taken earlier from GetResolutionList dangle afterwards.
void SystemOption::ClearResolutionList() {
  for (auto* p : m_ResolutionList) delete p;
  m_ResolutionList.clear();
}

void SystemOption::Clean() { ClearResolutionList(); }

// Visibility

void SystemOption::_getVisibility(int level) {
  // The near plane is read back and passed on unchanged; only the far plane follows the level, for
  // example 10000 at level 1.
  if (VisRenderContext_cl* ctx = VisRenderContext_cl::GetMainRenderContext()) {
    if (level >= 0 && level < VISIBILITY_LEVEL_COUNT) ctx->SetClipPlanes(ctx->GetNearClip(), kVisibilityValue[level]);
  }
  m_iVisibility = level;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] Visibility(%d)", level);
}

// Stores the level without touching any object. Characters pick it up when _getObjectVisibility
// next runs for them.
void SystemOption::SetObjectVisibility(int level) { m_iObjectVisibility = ClampLevel(level); }
void SystemOption::SetParticleVisibility(int level) { m_iParticleVisibility = ClampLevel(level); }

// A force option of 0 to 2 wins over the stored level without overwriting it, so the player's
// choice returns once the force option is set to -1.
int SystemOption::GetObjectVisibility() const { return IsForceOption() ? m_iForceOption : m_iObjectVisibility; }
int SystemOption::GetParticleVisibility() const { return IsForceOption() ? m_iForceOption : m_iParticleVisibility; }
// Unlike the object and particle getters, this one lets only 0 and 1 override; with a force option
// of 2 the stored terrain level is returned.
int SystemOption::GetTerrainVisibility() const {
  return (m_iForceOption == 0 || m_iForceOption == 1) ? m_iForceOption : m_iTerrainVisibility;
}
float SystemOption::GetObjectVisibilityValue() const { return GetVisibilityValue(GetObjectVisibility()); }
float SystemOption::GetParticleVisibilityValue() const { return GetVisibilityValue(GetParticleVisibility()); }

void SystemOption::_getObjectVisibility(VisTypedEngineObject_cl* character) {
  CMover* mover = character ? vdynamic_cast<CMover>(character) : nullptr;
  if (!mover || m_iObjectVisibility < 0 || m_iObjectVisibility > 3) return;
  VisObject3DVisData_cl* own = mover->GetVisData();
  // A preset distance of 0 means none is set. The character's own data then gets a fixed 5000
  // whatever the level, while the entities below fall back to the distance of their level and
  // class.
  own->SetFarClipDistance(own->m_fPresetFarClipDistance != 0.0f ? own->m_fPresetFarClipDistance : 5000.0f);
  const int level = GetObjectVisibility();
  std::vector<VisBaseEntity_cl*> entities;
  mover->GetEntityVec(entities, true);
  for (VisBaseEntity_cl* e : entities) {
    VisObject3DVisData_cl* v = e->GetVisData();
    v->SetFarClipDistance(v->m_fPresetFarClipDistance != 0.0f ? v->m_fPresetFarClipDistance : GetVisibilityDistance(level, v->m_iFarClipClass));
    if (v->m_fNearClipDistance > 0.0f || v->m_fFarClipDistance > 0.0f) v->SetClipFlag(true);
  }
}

// Gives everything in the visibility zones, and the particles, wallmarks and lights, its far-clip
// distance for the level. A non-zero preset on zone geometry, entities, objects and particle
// groups takes precedence over the table; wallmarks and lights have no such check.
void SystemOption::ApplyTerrainDistances(int level) {
  VisSceneVisibility_cl& scene = VisSceneVisibility_cl::GetInstance();
  for (int z = 0; z < scene.GetNumVisibilityZones(); ++z) {
    VisVisibilityZone_cl* zone = scene.GetVisibilityZone(z);
    for (VisObject3DVisData_cl* v : zone->m_StaticGeometry) {
      // Only static meshes carry a class of their own here. Other static geometry counts as class
      // 1, so it gets 5000, 10000 or 20000 for levels 0 to 2.
      const int cls = v->m_eKind == VisObject3DVisData_cl::OBJECT_STATIC_MESH ? v->m_iMeshFarClipClass : 1;
      v->SetFarClipDistance(v->m_fPresetFarClipDistance != 0.0f ? v->m_fPresetFarClipDistance : GetVisibilityDistance(level, cls));
      v->SetClipFlag(true);
    }
    for (VisObject3DVisData_cl* v : zone->m_Entities) {
      if (!v->m_bHasMesh) continue;
      v->SetFarClipDistance(v->m_fPresetFarClipDistance != 0.0f ? v->m_fPresetFarClipDistance : GetVisibilityDistance(level, v->m_iFarClipClass));
      if (v->m_fNearClipDistance > 0.0f || v->m_fFarClipDistance > 0.0f) v->SetClipFlag(true);
    }
    for (VisObject3DVisData_cl* v : zone->m_Objects) {
      v->SetFarClipDistance(v->m_fPresetFarClipDistance != 0.0f ? v->m_fPresetFarClipDistance : GetVisibilityDistance(level, v->m_iFarClipClass));
      v->SetClipFlag(true);
    }
  }
  VisParticleGroupManager_cl& particles = VisParticleGroupManager_cl::GlobalManager();
  for (int e = 0; e < particles.GetEffectCount(); ++e) {
    VisParticleEffect_cl* effect = particles.GetEffect(e);
    // The class belongs to the effect, so its groups share one distance. Below, the fade range
    // ends at this distance even when a group's preset gives it a different far clip.
    const float dist = GetVisibilityDistance(level, effect->m_iFarClipClass);
    for (int g = 0; g < effect->GetParticleGroupCount(); ++g) {
      ParticleGroupBase_cl* group = effect->GetParticleGroup(g);
      group->SetFadeMode(FADEMODE_CUSTOM);
      if (group->HasVisibilityData()) {
        group->SetCustomFadeRange(group->m_fNearClipDistance, dist);
        group->m_fFarClipDistance = group->m_fPresetFarClipDistance != 0.0f ? group->m_fPresetFarClipDistance : dist;
      }
    }
  }
  VWallmarkManager& wallmarks = VWallmarkManager::GlobalManager();
  for (int i = 0; i < wallmarks.GetProjectedWallmarkCount(); ++i) {
    VProjectedWallmark* w = wallmarks.GetProjectedWallmark(i);
    w->SetFarClipDistance(GetVisibilityDistance(level, w->m_iFarClipClass));
  }
  for (VisLightSource_cl* light : VisLightSource_cl::GetAllLights())
    light->SetFarClipDistance(GetVisibilityDistance(level, light->GetFarClipClass()));
}

void SystemOption::SetTerrainVisibility(int level) {
  // Out-of-range levels are refused rather than clamped, so neither the scene nor the stored level
  // changes. The level passed in is applied as it is, without regard to the force option.
  if (level < 0 || level >= VISIBILITY_LEVEL_COUNT) return;
  ApplyTerrainDistances(level);
  if (VFogHelper* fog = VFogHelper::GetInstance()) VisWorld_cl::GetInstance().SetFogParameters(fog->GetFogParameters(level));
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] TerrainVisibility(%d)", level);
  m_iTerrainVisibility = level;
}

// Brightness, contrast, gamma

void SystemOption::SetBrightness(int b) {
  b = ClampPictureSetting(b);
  if (!VisRenderContext_cl::GetMainRenderContext()) return;
  VPostProcessToneMapping* tone = FindToneMapper(FindForwardRenderingSystem());
  if (!tone) return;
  // The setting is an offset from the tone mapper's reference brightness: 50 adds nothing, 0
  // subtracts 0.15 and 100 adds 0.15. Working from the reference rather than the current value
  // keeps repeated calls from adding up.
  const float brightness = (float)((2 * b - 100) * 0.0015 + tone->m_fReferenceBrightness);
  tone->SetToneMapping(TONEMAP_SCALE, tone->GetSaturation(), tone->GetContrast(), brightness, tone->GetTintColor(), 0.0f);
  // Reached only once the value is applied, so without a render context or tone mapper
  // GetBrightness keeps its earlier answer. SetContrast follows the same rule.
  m_iBrightness = b;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] Brightness(%d) : %f", b, (double)brightness);
}

void SystemOption::SetContrast(int c) {
  c = ClampPictureSetting(c);
  if (!VisRenderContext_cl::GetMainRenderContext()) return;
  VPostProcessToneMapping* tone = FindToneMapper(FindForwardRenderingSystem());
  if (!tone) return;
  // Each step is worth 0.0096, so 50 gives 0.48 + 0.52 = 1.0 and leaves the reference contrast as
  // it is; 0 and 100 lie 0.48 below and above it. A reference under 0.48 could turn the result
  // negative at low settings, hence the floor at zero.
  double contrast = c * 12 * 0.0008 + 0.52 + (tone->m_fReferenceContrast - 1.0);
  if (contrast < 0.0) contrast = 0.0;
  tone->SetToneMapping(TONEMAP_SCALE, tone->GetSaturation(), (float)contrast, tone->GetBrightness(), tone->GetTintColor(), 0.0f);
  m_iContrast = c;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] Contrast(%d): %f", c, (double)(float)contrast);
}

void SystemOption::SetGamma(int g) {
  g = ClampPictureSetting(g);
  // Maps 50 to a gamma of 1.0 and 100 to 2.0. This goes to the video device for all three
  // channels, so no tone mapper is needed and the value is stored unconditionally.
  const float gamma = (float)(g * 2 * 0.01);
  VVideo::GetInstance().SetGamma(0, gamma, gamma, gamma);
  m_iGamma = g;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] Gamma(%d) : %f", g, (double)gamma);
}

// Switches

void SystemOption::SetVSync(bool b) {
  VVideo::GetInstance().GetCurrentConfig()->m_bWaitVRetrace = b;
  m_bVSync = b;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] VSync(%s)", BoolText(b));
}

// Answers from the video config, not from m_bVSync, so a value given to InitVSync alone doesn't
// show here.
bool SystemOption::GetVSync() const { return VVideo::GetInstance().GetCurrentConfig()->m_bWaitVRetrace; }

void SystemOption::SetDestructionPhysics(bool b) {
  m_bDestructionPhysics = b;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] DestructionPhysics(%s)", BoolText(b));
}

void SystemOption::SetDepthOfField(bool b) {
  m_bDepthOfField = b;
  CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] DepthOfField(%s)", BoolText(b));
}

void SystemOption::SetAntiAliasing(VVIDEO_Multisample m) {
  // Written before the rendering system is looked up, so the choice is kept, and GetAntiAliasing
  // returns it, even when there is no system to apply it to yet.
  VVideo::GetInstance().GetCurrentConfig()->m_eMultiSample = m;
  VForwardRenderingSystem* system = FindForwardRenderingSystem();
  if (!system) return;
  system->SetMultisampling(m);
  if (m == VVIDEO_MULTISAMPLE_4TIMES)
    CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] MultisampleMode(VVIDEO_MULTISAMPLE_4TIMES)");
  else
    CDebugLog::GetInstance()->ShowLog(2, "[SystemOption] MultisampleMode(VVIDEO_MULTISAMPLE_OFF)");
}

VVIDEO_Multisample SystemOption::GetAntiAliasing() const { return VVideo::GetInstance().GetCurrentConfig()->m_eMultiSample; }

// Random table: L'Ecuyer's combined generator with a Bays-Durham shuffle.

void SystemOption::SetSeed(int size, bool fromTime) {
  if (size > MAX_SEED_TABLE_SIZE) {
    CDebugLog::GetInstance()->ShowLog(0, "[SystemOption] SetSeed(%d) : the table may hold at most %d numbers", size, MAX_SEED_TABLE_SIZE);
    return;
  }
  // Made before the old one goes: a refused allocation leaves the table as it was. Its
  // entries are written as they are worked out; one not worked out reads as zero.
  double* table = size > 0 ? new double[(size_t)size] : nullptr;
  delete[] m_pRandomTable;
  m_pRandomTable = table;
  m_iRandState1 = 0;
  m_iRandState2 = 123456789;
  m_iRandLast = 0;
  m_iRandomTableSize = size;
  for (int32_t& t : m_iRandShuffle) t = 0;
  m_iRandomReadIndex = 0;
  m_iRandomTableLength = 0;
  m_bRandomTableReady = false;
  m_iRandomFilled.store(0, std::memory_order_relaxed);
  // With nothing to fill, SeedAt answers 0.0 and never reads the new array, whose memory is
  // uninitialised. GenTableForNumbers raises this limit afterwards.
  m_iRandomToFill = 0;
  WinCRT::srand(fromTime ? LocalSeconds() : 0u);
  int r = 0;
  // Zero is drawn again because the state is stored negated: a negative value tells NextRandom to
  // run its warm-up from that seed, and zero has no negative.
  while ((r = WinCRT::rand()) == 0) {
  }
  m_iRandState1 = -r;
}

// Advances the shared generator state by one step, so the numbers depend on the order of calls;
// SeedAt calls it strictly in entry order while holding the lock.
double SystemOption::NextRandom() const {
  constexpr int32_t IM1 = 2147483563, IM2 = 2147483399, IMM1 = IM1 - 1;
  constexpr int32_t IA1 = 40014, IA2 = 40692, IQ1 = 53668, IQ2 = 52774, IR1 = 12211, IR2 = 3791;
  int32_t k;
  if (m_iRandState1 <= 0) {
    m_iRandState1 = m_iRandState1 == 0 ? 1 : -m_iRandState1;
    m_iRandState2 = m_iRandState1;
    // Runs 40 steps: the first 8 results are dropped and the last 32 fill the shuffle table from
    // entry 31 down to 0.
    for (int j = 32 + 7; j >= 0; --j) {
      k = m_iRandState1 / IQ1;
      m_iRandState1 = IA1 * (m_iRandState1 - k * IQ1) - k * IR1;
      if (m_iRandState1 < 0) m_iRandState1 += IM1;
      if (j < 32) m_iRandShuffle[j] = m_iRandState1;
    }
    m_iRandLast = m_iRandShuffle[0];
  }
  k = m_iRandState1 / IQ1;
  // Schrage's method computes state * IA1 mod IM1 without leaving 32 bits, since IM1 = IA1 * IQ1 +
  // IR1. The remainder is below 53668, so the product stays under 2^31; a negative difference is
  // brought back into range by adding IM1. The second generator works the same way.
  m_iRandState1 = IA1 * (m_iRandState1 - k * IQ1) - k * IR1;
  if (m_iRandState1 < 0) m_iRandState1 += IM1;
  k = m_iRandState2 / IQ2;
  m_iRandState2 = IA2 * (m_iRandState2 - k * IQ2) - k * IR2;
  if (m_iRandState2 < 0) m_iRandState2 += IM2;
  // Divides the previous output by 67108862 to pick one of 32 shuffle entries. 1073741824 gives
  // 16, and the largest output, 2147483562, still gives 31, so the index stays inside the table.
  const int j = (int)((double)m_iRandLast * 1.490116163793688e-8);
  m_iRandLast = m_iRandShuffle[j] - m_iRandState2;
  m_iRandShuffle[j] = m_iRandState1;
  if (m_iRandLast < 1) m_iRandLast += IMM1;
  const double v = (double)m_iRandLast * 4.656613057391769e-10;
  // The cap keeps the result below 1 even after rounding to float, and nTrapRand, which multiplies
  // by 10000, therefore ends at 9999.
  return v > 0.99999988 ? 0.99999988 : v;
}

int SystemOption::GenTableForNumbers(bool fromTime) {
  // Must come first, because SetSeed zeroes the fill limit, the length and the ready flag that are
  // set below.
  SetSeed(1000000, fromTime);
  m_iRandomToFill = m_pRandomTable && m_iRandomTableSize > 0 ? m_iRandomTableSize : 0;
  m_iRandomReadIndex = 0;
  m_iRandomTableLength = m_iRandomTableSize > 0 ? m_iRandomTableSize : 0;
  m_bRandomTableReady = true;
  return 0;
}

double SystemOption::SeedAt(int i) const {
  // The lock-free path: the acquire load pairs with the release store below, so an entry under the
  // mark is seen fully written.
  if (i < m_iRandomFilled.load(std::memory_order_acquire)) return m_pRandomTable[i];
  if (i >= m_iRandomToFill) return 0.0;  // beyond what the generator gives: zeroed
  // Another reader may have worked it out meanwhile: the mark is read again under the lock.
  const std::lock_guard<std::mutex> lock(m_RandomFillLock);
  int filled = m_iRandomFilled.load(std::memory_order_relaxed);
  // Entries can't be skipped, as each number follows from the state left by the one before. With
  // the mark at 10, reading entry 14 works out 10 to 14 and moves the mark to 15.
  for (; filled <= i; ++filled) m_pRandomTable[filled] = NextRandom();
  m_iRandomFilled.store(filled, std::memory_order_release);
  return m_pRandomTable[i];
}

// Returns the entry at the read position and steps on, going back to entry 0 after the last one.
// The position is changed without a lock, unlike the fill.
double SystemOption::GetSeed() {
  if (!m_pRandomTable || m_iRandomTableSize <= 0) return 0.0;
  if (m_iRandomReadIndex >= m_iRandomTableSize || m_iRandomReadIndex < 0) m_iRandomReadIndex = 0;
  const double v = SeedAt(m_iRandomReadIndex);
  ++m_iRandomReadIndex;
  if (m_iRandomReadIndex >= m_iRandomTableLength) m_iRandomReadIndex = 0;
  return v;
}

double SystemOption::GetSeedByIndex(int i) const {
  if (!m_pRandomTable || m_iRandomTableSize <= 0) return 0.0;
  // An index outside the table takes entry 0 instead of wrapping round, so with a million entries
  // both -1 and 1000000 give the first number.
  if (i < 0 || i >= m_iRandomTableSize) i = 0;
  return SeedAt(i);
}
