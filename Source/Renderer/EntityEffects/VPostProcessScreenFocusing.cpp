/*
 * Blurs and tints the scene around the focused objects by a strength that changes over time.
 * Execute first lets AnimateStrength advance that strength, then down-samples the scene into a
 * scratch texture and finally draws the focusing technique, fed with the pre-pass texture and the
 * scratch texture, through the copy context. ShowEffect and the editor's variable callback only
 * choose the state and a starting strength; the movement itself happens in AnimateStrength. The
 * down-sample and copy contexts are handled by this class beside those of the base, so creation,
 * switching and removal each have a part here.
 */
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Renderer/Frame/VEffectFrameTime.h"
#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusingRenderLoop.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

START_VAR_TABLE_BUILDER(VPostProcessScreenFocusing, VPostProcessingBaseComponent)
  DEFINE_VAR_FLOAT(VPostProcessScreenFocusing, m_fSpeed, "Speed", "0.5", 0, 0)
  DEFINE_VAR_ENUM(VPostProcessScreenFocusing, m_eState, "State", "Stop", "Stop,AniPlus,AniMinus,Loop,Full", 0, 0)
END_VAR_TABLE

namespace {
const VEntityEffectPostProcessDesc_t kDesc = {
    .szClassName = "VPostProcessScreenFocusing",
    .fPriority = 10002030.0f,
    .szPrePassContextName = "VPostProcessCustomRimLightingRenderLoopContext",
    .fPrePassPriority = 9999989.0f,
    .szPrePassTextureName = "ScreenFocusingTexture",
    .bMultisampledPrePass = true,
    .szCompositeContextName = "VPostProcessScreenFocusingContext",
    .fCompositeOffset = 0.001f,
    .szCompositeTechnique = "ScreenFocusingEffect",
    .bGameOnly = true,
};
}  // namespace

VPostProcessScreenFocusing::VPostProcessScreenFocusing(VScreenFocusingManager* manager, IVRendererNode* node)
    : VEntityEffectPostProcessBase(kDesc, manager, node) {}

// Called here because a base destructor can no longer reach this class's override, which takes the
// two extra contexts off the node.
VPostProcessScreenFocusing::~VPostProcessScreenFocusing() { DeInitializePostProcessor(); }

VScreenFocusingManager* VPostProcessScreenFocusing::GetManager() const { return static_cast<VScreenFocusingManager*>(m_pManager); }

IVisRenderLoop_cl* VPostProcessScreenFocusing::_CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) {
  return new VPostProcessScreenFocusingRenderLoop(GetManager(), ref, prePass);
}

// Needs m_iRefWidth and m_iRefHeight to be set already, since the texture takes its size from
// them.
VTextureObject* VPostProcessScreenFocusing::_GetCompositeTarget(IVRendererNode*) {
  // The composite renders into its own texture, the same size without multisampling.
  VisRenderableTextureConfig_t cfg;
  cfg.m_iType = 2;
  cfg.m_iWidth = m_iRefWidth;
  cfg.m_iHeight = m_iRefHeight;
  cfg.m_iFormat = 17;
  m_spCompositeTexture = Vision::TextureManager.CreateRenderableTexture("PostProcessScreenFocusingTexture", cfg);
  return m_spCompositeTexture;
}

// The old contexts are let go first, so that a failure of the base leaves both pointers null, a
// state that Enable and Disable test for. The owner and the reference size are read only after the
// base has succeeded.
bool VPostProcessScreenFocusing::_CreateContext() {
  m_spDownSampleContext = nullptr;
  m_spCopyContext = nullptr;
  if (!VEntityEffectPostProcessBase::_CreateContext()) return false;
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node->GetReferenceContext();
  m_iWidth = m_iRefWidth;
  m_iHeight = m_iRefHeight;
  // The down-sample and copy contexts are activated by Execute itself: not in the container.
  m_spDownSampleTexture = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(m_iWidth, m_iHeight, 2, 2);
  m_spDownSampleContext = CreatePassContext(ref, m_spDownSampleTexture, 0.002f);
  m_spDownSampleContext->SetVisibilityCollector(nullptr, true);
  m_spCopyContext = CreatePassContext(ref, node->GetFinalColorTarget(), 0.005f);
  m_spCopyContext->SetName("VPostProcessScreenFocusingCopyContext");
  m_spCopyContext->SetVisibilityCollector(nullptr, true);
  return true;
}

// The down-sample technique comes first: a library without it ends the set-up before the base
// makes its own techniques.
bool VPostProcessScreenFocusing::_CreateTechniques(VShaderEffectLib* lib) {
  m_spDownSampleTechnique = CreateTechnique("DownScreen4x4Effect", lib);
  if (!m_spDownSampleTechnique) return false;
  return VEntityEffectPostProcessBase::_CreateTechniques(lib);
}

void VPostProcessScreenFocusing::DeInitializePostProcessor() {
  // The context tests matter for a set-up that broke off half way: m_bIsInitialized is then false,
  // yet contexts may exist that have to be removed. With none of the three there is nothing to
  // undo, so a repeated call is harmless.
  if (!m_bIsInitialized && !m_spDownSampleContext && !GetPrePassContext()) return;
  m_spDownSampleTechnique = nullptr;
  RemoveRenderContext(m_spDownSampleContext);
  RemoveRenderContext(m_spCopyContext);
  m_spCompositeTexture = nullptr;
  m_spDownSampleTexture = nullptr;
  VEntityEffectPostProcessBase::DeInitializePostProcessor();
}

void VPostProcessScreenFocusing::ShowEffect(eScreenFocusingState eState, float fSpeed) {
  m_eState = eState;
  // A speed that is not finite leaves the old speed in place, while the new state still applies.
  if (std::isfinite(fSpeed)) m_fSpeed = fSpeed;
  switch (eState) {
    case SCREENFOCUSING_STOP: SetActive(false); break;
    case SCREENFOCUSING_ANIPLUS:
      m_fStrength = 0.0f;
      SetActive(true);
      break;
    case SCREENFOCUSING_ANIMINUS:
      m_fStrength = 1.0f;
      SetActive(true);
      break;
    // Loop goes on from whatever strength is stored, and Full gets its strength of 1 from the next
    // AnimateStrength.
    default: break;
  }
}

void VPostProcessScreenFocusing::SetSpeed(float fSpeed) {
  if (std::isfinite(fSpeed)) m_fSpeed = fSpeed;
}

void VPostProcessScreenFocusing::Enable() {
  VEntityEffectPostProcessBase::Enable();
  // These two are not in the container, so they are switched one by one; either is null until
  // _CreateContext has made it.
  for (VisRenderContext_cl* c : {m_spDownSampleContext.GetPtr(), m_spCopyContext.GetPtr()})
    if (c) c->SetRenderingEnabled(true);
}

void VPostProcessScreenFocusing::Disable() {
  VEntityEffectPostProcessBase::Disable();
  for (VisRenderContext_cl* c : {m_spDownSampleContext.GetPtr(), m_spCopyContext.GetPtr()})
    if (c) c->SetRenderingEnabled(false);
}

void VPostProcessScreenFocusing::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << m_fSpeed;
    WriteRendererNode(ar);
    return;
  }
  float speed = 0;
  IVRendererNode* node = nullptr;
  ar >> speed >> node;
  // The values are read into locals and checked before any member changes, so a refused archive
  // leaves speed and node as they were. The reading order must stay that of the saving branch:
  // speed, then node.
  if (!ArchiveCanBeTaken(ar, "VPostProcessScreenFocusing", {speed}, node)) return;
  m_fSpeed = speed;
  TakeRendererNode(node, true);
  InitializePostProcessor();
  // The state is not part of the archive, so a loaded effect waits at Stop until ShowEffect or the
  // editor picks another one.
  m_eState = SCREENFOCUSING_STOP;
  m_fStrength = 0.0f;
}

void VPostProcessScreenFocusing::OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) {
  if (pVar) OnVariableValueChanged(pVar->GetName(), szValue);
}

// Other variable names and unknown state texts are ignored. In contrast to ShowEffect, the active
// flag is left alone here.
void VPostProcessScreenFocusing::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue || strcmp(szName, "m_eState") != 0) return;
  const struct {
    const char* text;
    eScreenFocusingState state;
    float strength;  // < 0: unchanged
  } kStates[] = {{"Stop", SCREENFOCUSING_STOP, -1.0f},
                 {"AniPlus", SCREENFOCUSING_ANIPLUS, 0.0f},
                 {"AniMinus", SCREENFOCUSING_ANIMINUS, 1.0f},
                 {"Loop", SCREENFOCUSING_LOOP, 0.0f},
                 {"Full", SCREENFOCUSING_FULL, 1.0f}};
  for (const auto& s : kStates) {
    if (strcmp(szValue, s.text) != 0) continue;
    m_eState = s.state;
    // Stop carries -1 and so keeps the strength for now; the Stop case of AnimateStrength sets it
    // to 0.
    if (s.strength >= 0.0f) m_fStrength = s.strength;
    return;
  }
}

bool VPostProcessScreenFocusing::AnimateStrength(float fFrameTime) {
  // With a speed of 0.5 and a frame time of 0.02 the step is 0.01, so a fade from 0 to 1 takes
  // about 100 such frames.
  const float step = VEffectFrameTime(fFrameTime) * m_fSpeed;
  switch (m_eState) {
    case SCREENFOCUSING_STOP: m_fStrength = 0.0f; return false;
    // The state remains AniPlus once 1 is reached, so the effect holds full strength until another
    // state is set.
    case SCREENFOCUSING_ANIPLUS: m_fStrength = std::min(1.0f, m_fStrength + step); return true;
    case SCREENFOCUSING_ANIMINUS:
      m_fStrength -= step;
      // Only a value below 0 ends the fade: a strength of exactly 0 is drawn for one more frame,
      // and the next positive step finishes it.
      if (m_fStrength < 0.0f) {
        m_eState = SCREENFOCUSING_STOP;
        m_fStrength = 0.0f;
        if (VScreenFocusingManager* manager = GetManager()) manager->RemoveAll();
        return false;
      }
      return true;
    case SCREENFOCUSING_LOOP:
      m_fStrength += step;
      // The excess is dropped at the wrap: 0.98 plus a step of 0.05 restarts at 0, not at 0.03.
      // The strength thus climbs and jumps back instead of swinging up and down.
      if (m_fStrength > 1.0f) m_fStrength = 0.0f;
      return true;
    case SCREENFOCUSING_FULL: m_fStrength = 1.0f; return true;
  }
  return false;
}

void VPostProcessScreenFocusing::Execute() {
  // The strength advances before the other checks, so a fade keeps running, and can finish, while
  // the effect has no node or is not initialised.
  if (!AnimateStrength(Vision::GetTimer()->GetTimeDifference())) return;
  IVRendererNode* node = GetOwner();
  if (!m_bIsInitialized || !node) return;
  // 1. The scene down-sampled (4x4 taps) into the down-sample texture.
  VCompiledShaderPass* down = m_spDownSampleTechnique ? m_spDownSampleTechnique->GetShader(0) : nullptr;
  if (!down) return;
  VEntityEffectPass::Activate(m_spDownSampleContext);
  down->SetSamplerTexture(0, node->GetRendererNodeTexture(0));
  VShaderConstantBuffer* buffer = down->GetConstantBuffer(1);
  if (!buffer) {
    // The scene texture was bound just above and no draw will follow, so it is released before
    // giving up.
    down->ReleaseSamplerTextures();
    return;
  }
  float filter[16 * 4] = {};
  // At least 1, so that a size of 0 cannot lead to a division by zero below.
  const float w = (float)std::max(1, m_iWidth), h = (float)std::max(1, m_iHeight);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Each of the 16 taps takes four floats, of which x and y are used. The columns lie at -1.5,
      // -0.5, 0.5 and 1.5 texels around the centre; at a width of 300 the first is -0.005 in
      // texture coordinates.
      filter[(r * 4 + c) * 4 + 0] = ((float)c - 1.5f) / w;
      filter[(r * 4 + c) * 4 + 1] = ((float)r - 1.5f) / h;
    }
  VShaderConstantHelper::SetNamedConstant(buffer, "g_vDown4x4SampleFilter", filter, 16 * 4);
  down->SetModified();
  // The quad spans the down-sample context for this draw only.
  VisScreenQuadVertex_t* quad = node->GetScreenQuad();
  VisScreenQuadVertex_t saved[6];
  // The quad is the node's own and the focusing draw below uses it again, so its six vertices are
  // saved here and put back right after the draw.
  std::copy(quad, quad + 6, saved);
  int dw = 0, dh = 0;
  m_spDownSampleContext->GetSize(dw, dh);
  // Vertices 2, 3 and 5 carry the far x and 1, 4 and 5 the far y; vertex 5 is the corner that
  // needs both, and vertex 0 is left as it is.
  quad[2].x = quad[3].x = quad[5].x = (float)dw;
  quad[1].y = quad[4].y = quad[5].y = (float)dh;
  VEntityEffectPass::DrawScreenQuad(node, *down);
  std::copy(saved, saved + 6, quad);
  // 2. The focused things sharp over the blurred, tinted scene.
  VCompiledShaderPass* focus = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!focus) return;
  VEntityEffectPass::Activate(m_spCopyContext);
  focus->SetSamplerTexture(0, m_spPrePassTexture);
  focus->SetSamplerTexture(1, m_spDownSampleTexture);
  if (VShaderConstantBuffer* b = focus->GetConstantBuffer(1)) {
    const float intensity[4] = {m_fStrength, 0.0f, 0.0f, 0.0f};
    // The strength is sent twice, as the blur intensity and as the fourth component of a white
    // tint, so both fade together: at 0.25 they are 0.25 and (1, 1, 1, 0.25).
    const float colour[4] = {1.0f, 1.0f, 1.0f, m_fStrength};
    const float pos[4] = {0.5f, 0.5f, 0.0f, 1.0f};
    VShaderConstantHelper::SetNamedConstant(b, "fBlurIntensity", intensity, 1);
    VShaderConstantHelper::SetNamedConstant(b, "vBlurColor", colour, 4);
    VShaderConstantHelper::SetNamedConstant(b, "vCharacterPos", pos, 4);
    focus->SetModified();
  }
  VEntityEffectPass::DrawScreenQuad(node, *focus);
}
