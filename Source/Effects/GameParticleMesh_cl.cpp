/*
 * Runs a particle whose visible body is the entity's own mesh. Loading sets the mesh, a shader set
 * and a pending animation name, which Show uses up. The fades only start the base class's
 * interpolation; ThinkFunction copies its value into the alpha while it runs and hides the
 * particle when a fade-out ends. SetAlpha ignores values until a shader set is active.
 */
#include "Effects/GameParticleMesh_cl.h"

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VPathHelper.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(GameParticleMesh_cl, GameParticle_cl, &g_DawnReaverGameModule)

VArchive& operator>>(VArchive& ar, GameParticleMesh_cl*& pObj) {
  pObj = static_cast<GameParticleMesh_cl*>(ar.ReadObject(V_RUNTIME_CLASS(GameParticleMesh_cl)));
  return ar;
}

START_VAR_TABLE(GameParticleMesh_cl, GameParticle_cl, "GameParticleMesh_cl", 0, "GameParticleMesh_cl")
END_VAR_TABLE

namespace {
// The model's base name as the animation to start: at most 259 characters.
constexpr int MAX_ANIMATION_NAME = 259;
}  // namespace

GameParticleMesh_cl::GameParticleMesh_cl() : GameParticle_cl(PARTICLEOBJECT_MESH) {}

GameParticleMesh_cl::~GameParticleMesh_cl() = default;

void GameParticleMesh_cl::SetParticleObjectFile(const char* szFile, bool bLoadNow) {
  m_sParticleObjectFile = szFile;
  if (!bLoadNow && !ms_bPreloadResource) return;
  SetMesh(VString(m_sParticleObjectFile).AsChar());
  if (GetMesh()) {
    VString base = VPathHelper::GetFilenameNoExt(m_sParticleObjectFile);
    if (base.GetLength() > MAX_ANIMATION_NAME) base = VString(std::string(base.AsChar(), MAX_ANIMATION_NAME).c_str());
    m_sPendingAnimation = base;
  }
  if (!GetMesh()) {
    m_bDead = true;
    return;
  }
  VisShaderSet_cl* active = GetActiveShaderSet();
  VisShaderSetPtr set = active ? active->Clone() : nullptr;
  if (!set) {
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(SHADER_LIBRARY);
    VCompiledTechniquePtr technique = Vision::Shaders.CreateTechnique(SHADER_TECHNIQUE, "", nullptr, 2, lib);
    set = VisShaderSet_cl::BuildForDynamicMesh(GetMesh(), technique);
  }
  SetShaderSet(set);
}

void GameParticleMesh_cl::Show() {
  // The animation's start and the placing (the anchor's bone override, the moves heard)
  // are calls out: the particle is held for the show.
  const VCallOutScope<GameParticleMesh_cl> callsOut(this);
  // MarkShown clears the dead flag, so it comes before the load: a file that gives no mesh sets
  // the flag again and the particle stays dead.
  MarkShown();
  // The name goes in as a copy, since the callee assigns to the very member whose buffer the
  // argument would otherwise point into.
  if (!GetMesh()) SetParticleObjectFile(VString(m_sParticleObjectFile), true);
  if (!m_sPendingAnimation.IsEmpty()) {
    PlayAnimation(this, m_sPendingAnimation, false);
    m_sPendingAnimation = "";
  }
  UpdateAttachment(true);
  SetAlpha(1.0f);
  SetVisibleBitmask(1);
  SetScaling(m_vScale);
}

bool GameParticleMesh_cl::Hide() {
  // With an anchor, Think holds the trash countdown at 7 seconds while the particle lives; the
  // dead flag lets it run down.
  m_bDead = true;
  SetVisibleBitmask(0);
  SetAnimConfig(nullptr);
  return true;
}

void GameParticleMesh_cl::DoFadeOut() {
  m_iFadeMode = FADE_OUT;
  StartFade(1.0f, 0.0f, m_fFadeOutTime);
  SetAlpha(1.0f);
}

void GameParticleMesh_cl::DoFadeIn() {
  m_iFadeMode = FADE_IN;
  StartFade(0.0f, 1.0f, m_fFadeInTime);
  SetAlpha(0.0f);
}

void GameParticleMesh_cl::SetParticleScale(const hkvVec3& vScale) {
  m_vScale = vScale;
  SetScaling(vScale);
}

void GameParticleMesh_cl::SetParticleScale(float fScale) { SetParticleScale(hkvVec3(fScale, fScale, fScale)); }

void GameParticleMesh_cl::SetAlpha(float fAlpha) {
  if (GetActiveShaderSet()) m_fAlpha = fAlpha;
}

void GameParticleMesh_cl::ThinkFunction() {
  const VCallOutScope<GameParticleMesh_cl> callsOut(this);  // the placing calls out (GameParticle_cl::Think)
  // Both values are read before Think, which clears them on the frame a fade ends. On a fade-out's
  // last frame fading is true and m_bFadeActive false, so the alpha takes the final value and Hide
  // follows. Without an anchor Think returns before the fade step, and the fade stands still.
  const int modeBefore = m_iFadeMode;
  const bool fading = m_bFadeActive;
  Think();
  // The think that completes a fade also takes its last value: a fade-in ends opaque.
  if (m_bFadeActive || fading) SetAlpha(m_FadeLerp.Result());
  if (!m_bFadeActive && modeBefore == FADE_OUT && m_iFadeMode == FADE_NONE) Hide();  // a fade-out just ended
}
