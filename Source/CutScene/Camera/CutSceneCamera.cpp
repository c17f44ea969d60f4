/*
 * Plays a camera animation and a screen fade, each made on first need and owned here. LoadCamera
 * starts the player; SeekCamera and Update then drive it inside a PlayerStep, so that code running
 * in answer can replace or drop the player while its own call is still on the stack. The timed
 * fades all go through StartFade and differ only in the values they pass.
 */
#include "CutScene/Camera/CutSceneCamera.h"

#include "CutScene/Camera/MaxCameraAnimationModifier.h"
#include "Base/VDispatch.h"
#include "CutScene/Camera/ScreenFadeInOut.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(CutSceneCamera, IVObjectComponent, nullptr)

// One step of the player (a seek or an update): a call out (the main camera's move is
// heard) that holds the camera; players let go of meanwhile go when the outermost step ends.
class CutSceneCamera::PlayerStep {
 public:
  explicit PlayerStep(CutSceneCamera* pCamera) : m_CallOut(pCamera), m_pCamera(pCamera) { ++pCamera->m_iSteps; }
  ~PlayerStep() {
    // Steps can nest: an inner one leaves the count at 1 and frees nothing, and the outermost
    // brings it to 0 and frees the retired players.
    if (--m_pCamera->m_iSteps > 0) return;
    std::vector<MaxCameraAnimationModifier*> retired;
    retired.swap(m_pCamera->m_Retired);
    for (MaxCameraAnimationModifier* m : retired) delete m;
  }
  PlayerStep(const PlayerStep&) = delete;
  PlayerStep& operator=(const PlayerStep&) = delete;

 private:
  VCallOutScope<CutSceneCamera> m_CallOut;  // lets go of the camera after the players went
  CutSceneCamera* m_pCamera;
};

CutSceneCamera::CutSceneCamera() = default;

CutSceneCamera::~CutSceneCamera() {
  delete m_pModifier;
  m_pModifier = nullptr;
  for (MaxCameraAnimationModifier* m : m_Retired) delete m;
  m_Retired.clear();
  StopFade();
}

void CutSceneCamera::LetGoOfModifier() {
  if (!m_pModifier) return;
  // During a step the player may be the very object whose method is running, so it is only set
  // aside. The pointer is cleared either way, and the next load makes a new player.
  if (m_iSteps > 0) m_Retired.push_back(m_pModifier);
  else delete m_pModifier;
  m_pModifier = nullptr;
}

float CutSceneCamera::LoadCamera(const char* path, const hkvVec3& target) {
  if (Vision::Editor.IsInEditor()) LetGoOfModifier();
  if (!m_pModifier) m_pModifier = new MaxCameraAnimationModifier();
  // A failed load also lets go of a player kept from an earlier load, so the previous animation
  // does not go on.
  if (!m_pModifier->StartCameraAnimation(path, target, 0.0f, 1.0f, nullptr, 0)) {
    LetGoOfModifier();
    return 0.0f;
  }
  m_pModifier->SetEnabled(true);
  return m_pModifier->GetAnimationLength();
}

void CutSceneCamera::SeekCamera(float t) {
  if (!m_pModifier) return;
  const PlayerStep step(this);
  m_pModifier->SetAnimationTime(t);
}

void CutSceneCamera::Update(float dt) {
  const PlayerStep step(this);
  if (m_pModifier) m_pModifier->Update(dt);
  // The fade calls nothing out; it is read after the player's step, which may have stopped it.
  if (m_pFade && m_pFade->IsActive()) m_pFade->Update(dt);
}

ScreenFadeInOut* CutSceneCamera::GetOrCreateFade() {
  if (!m_pFade) {
    m_pFade = new ScreenFadeInOut();
    m_pFade->Init();
  }
  return m_pFade;
}

void CutSceneCamera::StartFade(float total, float from, float to, float duration, int mode, int phase, VColorRef color, bool keep) {
  ScreenFadeInOut* fade = GetOrCreateFade();
  fade->SetTotalTime(total);
  fade->SetFade(from, to, duration, mode);
  fade->SetEnabled(true);
  fade->SetPhase(phase);
  fade->SetColor(color);
  fade->SetKeepState(keep);
}

// The ramp takes half the total: a time of 2 passes a total of 2 and a ramp from 1 to 0 lasting 1.
// FadeIn and FadeOut ramp over the whole time.
void CutSceneCamera::FadeInOut(float time, VColorRef color) {
  StartFade(time, 1.0f, 0.0f, time * 0.5f, ScreenFadeInOut::MODE_IN_OUT, ScreenFadeInOut::PHASE_TOWARDS, color, false);
}

void CutSceneCamera::FadeIn(float time, VColorRef color, bool keep) {
  StartFade(time, 0.0f, 1.0f, time, ScreenFadeInOut::MODE_IN, ScreenFadeInOut::PHASE_AWAY, color, keep);
}

void CutSceneCamera::FadeOut(float time, VColorRef color, bool keep) {
  StartFade(time, 1.0f, 0.0f, time, ScreenFadeInOut::MODE_OUT, ScreenFadeInOut::PHASE_TOWARDS, color, keep);
}

void CutSceneCamera::ScreenMask(VColorRef color) { GetOrCreateFade()->SetMaskColor(color); }

void CutSceneCamera::SeekFade(float t) {
  if (m_pFade) m_pFade->SetFadeTime(t);
}

void CutSceneCamera::StopFade() {
  if (!m_pFade) return;
  m_pFade->DeInit();
  delete m_pFade;
  m_pFade = nullptr;
}
