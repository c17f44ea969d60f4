#include "Effects/GameParticleEffect_cl.h"

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "CutScene/Clips/GetParticleEffectDuration.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

V_IMPLEMENT_DYNCREATE(GameParticleEffect_cl, GameParticle_cl, &g_DawnReaverGameModule)

VArchive& operator>>(VArchive& ar, GameParticleEffect_cl*& pObj) {
  pObj = static_cast<GameParticleEffect_cl*>(ar.ReadObject(V_RUNTIME_CLASS(GameParticleEffect_cl)));
  return ar;
}

START_VAR_TABLE(GameParticleEffect_cl, GameParticle_cl, "GameParticleEffect_cl", 0, "GameParticleEffect_cl")
END_VAR_TABLE

namespace {
// Resource flags a game particle puts on the effect files it loads.
constexpr uint16_t GAME_PARTICLE_FILE_FLAGS = 0x0F00;

// No particle group of the effect is left running.
bool NoGroupsLeft(const VisParticleEffect_cl* e) { return e->IsDisposed() || e->IsDead(); }

bool CarriesLoopMark(const VisParticleEffect_cl* e) {
  for (int i = 0; i < e->GetParticleGroupCount(); ++i)
    if (const ParticleGroupBase_cl* g = e->GetParticleGroup(i); g && g->IsLooping()) return true;
  return false;
}
}  // namespace

GameParticleEffect_cl::GameParticleEffect_cl() : GameParticle_cl(PARTICLEOBJECT_EFFECT) {}

GameParticleEffect_cl::~GameParticleEffect_cl() {
  SetOutForGood();
  m_spEffectFile = nullptr;
  // The effect's disposal is heard (its components): an exception there cannot go on from a
  // destructor; it is reported and the particle goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a game particle effect", [this] {
    if (m_spEffect) LetEffectGo(false);
  });
  m_spEffect = nullptr;
}

void GameParticleEffect_cl::SetParticleObjectFile(const char* szFile, bool bLoadNow) {
  const VString file = szFile;
  if (m_spEffectFile && m_sParticleObjectFile == file) return;
  // A file loaded under another name is not the one asked for now.
  if (!(m_sParticleObjectFile == file)) m_spEffectFile = nullptr;
  m_sParticleObjectFile = file;
  if (!bLoadNow && !ms_bPreloadResource) return;
  m_spEffectFile = VisParticleGroupManager_cl::GlobalManager().LoadFromFile(file);
  if (m_spEffectFile) m_spEffectFile->AddResourceFlag(GAME_PARTICLE_FILE_FLAGS);
  else m_bDead = true;
}

void GameParticleEffect_cl::Show() {
  if (m_spEffect || IsOnItsWayOut()) return;
  // The placing asks the anchor's bone (its override) and is heard (calls out): the
  // particle is held for the show.
  const VCallOutScope<GameParticleEffect_cl> callsOut(this);
  MarkShown();
  if (!m_spEffectFile) SetParticleObjectFile(VString(m_sParticleObjectFile), true);
  UpdateAttachment(true);
  // A show asked for from the placing's call out made the effect already: it stands. A
  // particle removed there makes none.
  if (m_spEffect || IsOnItsWayOut()) return;
  const unsigned int seed = (unsigned int)(WinCRT::rand() % 255);
  const VisParticleEffectFilePtr file = m_spEffectFile;
  const VisParticleEffectPtr effect = CreateLODParticleEffect(GetPosition(), file, GetOrientation(), seed, false, false);
  if (!effect) {
    m_bDead = true;
    return;
  }
  // The effect's making calls out (its decal component joins): a show asked for there made
  // an effect of its own, which stands; this one goes. So it does when the particle set out
  // on its way there.
  if (m_spEffect || IsOnItsWayOut()) {
    VParticleEffectUtil::DisposeEffect(effect.GetPtr());
    return;
  }
  m_spEffect = effect;
  if (m_fParticleLength != 0.0f) effect->SetParticleLen(m_fParticleLength);
  effect->CheckInvalidParameter();
  effect->SetRemoveWhenFinished(m_bRemoveWhenFinished);
  effect->SetScaling(m_fScale);
}

bool GameParticleEffect_cl::LetEffectGo(bool bKeepOnBone) {
  VisParticleEffectPtr effect = m_spEffect;
  if (m_iPostProcessMask & (POSTPROCESS_BOSS_DEATH | POSTPROCESS_SCREEN_FOCUSING)) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    if (m_iPostProcessMask & POSTPROCESS_BOSS_DEATH) sm->DeleteBossDepthDirection(*effect);
    if (m_iPostProcessMask & POSTPROCESS_SCREEN_FOCUSING) sm->DeleteScreenFocusing(effect.GetPtr());
  }
  effect->SetRemoveWhenFinished(true);
  if (effect->IsDead() || GetParticleEffectDuration(effect, true) == -1.0f || CarriesLoopMark(effect)) {
    effect->SetHandleWhenVisible(false);
    effect->SetFinished();
    VParticleEffectUtil::DisposeEffect(effect.GetPtr());
    m_spEffect = nullptr;
    return true;
  }
  if (bKeepOnBone && m_iAnchorKind == ANCHOR_BONE) {
    effect->SetRemoveWhenFinished(false);
    return false;
  }
  m_spEffect = nullptr;  // it plays out and the engine removes it
  return true;
}

bool GameParticleEffect_cl::Hide() {
  m_bDead = true;
  if (!m_spEffect) return true;
  return LetEffectGo(true);
}

void GameParticleEffect_cl::SetRemoveWhenFinished(bool bRemove) {
  m_bRemoveWhenFinished = bRemove;
  if (!m_spEffect) return;
  m_spEffect->SetRemoveWhenFinished(bRemove);
  if (bRemove) m_spEffect = nullptr;
}

bool GameParticleEffect_cl::GetRemoveWhenFinished() {
  return m_spEffect ? m_spEffect->GetRemoveWhenFinished() : m_bRemoveWhenFinished;
}

void GameParticleEffect_cl::SetFinished() {
  if (m_spEffect) m_spEffect->SetFinished();
}

bool GameParticleEffect_cl::IsDead() {
  if (!m_spEffect) return m_bDead;
  if (m_spEffect->GetRemoveWhenFinished() && NoGroupsLeft(m_spEffect)) return true;
  const float duration = GetParticleEffectDuration(m_spEffect, true);
  if (duration != -1.0f && duration <= 0.0f) return true;
  return m_bDead;
}

bool GameParticleEffect_cl::IsLoopParticle() {
  if (!m_spEffect) return false;
  return CarriesLoopMark(m_spEffect) || GetParticleEffectDuration(m_spEffect) == -1.0f;
}

void GameParticleEffect_cl::SetParticleScale(const hkvVec3& vScale) { SetParticleScale(vScale.x); }

void GameParticleEffect_cl::SetParticleScale(float fScale) {
  m_fScale = fScale;
  if (m_spEffect) m_spEffect->SetScaling(fScale);
}

void GameParticleEffect_cl::UpdateRotation(float a, float b, float c) {
  if (m_spEffect) m_spEffect->IncRotation(a, b, c);
}

void GameParticleEffect_cl::ApplyAttachmentRotation() {
  if (!m_spEffect) return;
  // The effect's move is heard by its components (a call out), where the host may hide the
  // particle or hand the effect to the engine (SetRemoveWhenFinished): the particle and the
  // effect are held, and the effect is turned only while it is still the particle's. The
  // scope's own mark is heard too: an operation of the particle's under way (its think) may be
  // called back there, so the effect is read after it.
  const VCallOutScope<GameParticleEffect_cl> callsOut(this);
  const VisParticleEffectPtr effect = m_spEffect;
  if (!effect) return;
  effect->SetPosition(GetPosition());
  if (m_spEffect != effect || effect->IsDisposed()) return;
  hkvMat3 rotation = GetRotationMatrix();
  effect->SetRotationMatrix(m_iRotationMask != 0 ? CalcParticleRotationMatrix(rotation) : hkvMat3::IdentityMatrix());
}

void GameParticleEffect_cl::ThinkFunction() {
  const VCallOutScope<GameParticleEffect_cl> callsOut(this);  // the placing calls out (GameParticle_cl::Think)
  Think();
  if (!m_spEffect) return;
  ApplyAttachmentRotation();
  // The effect's move may have let it go (above): read again.
  VisParticleEffect_cl* effect = m_spEffect;
  if (!effect) return;
  if (m_fParticleLength != 0.0f) effect->SetParticleLen(m_fParticleLength);
  if (effect->GetRemoveWhenFinished() && NoGroupsLeft(effect)) m_spEffect = nullptr;
}
