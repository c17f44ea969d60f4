#include "Plugin/PerformanceTraveler.h"

#include <cmath>

#include "Base/VDispatch.h"

#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/VisPath_cl.h"
#include "Vision/Vision.h"

int PerformanceTraveler::s_iFrames = 0;
float PerformanceTraveler::s_fAccumulated = 0.0f;
float PerformanceTraveler::s_fLastFrameRate = 0.0f;

PerformanceTraveler& PerformanceTraveler::GetInstance() {
  static PerformanceTraveler s_Instance;
  return s_Instance;
}

PerformanceTraveler::~PerformanceTraveler() { Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this); }

void PerformanceTraveler::CurrentSceneScan() {
  VisPath_cl* position = Vision::Game.SearchPath("PerformancePath");
  if (!position) return;
  m_PositionPath = position;
  if (VisPath_cl* look = Vision::Game.SearchPath("PerformanceLookPath")) m_LookPath = look;
  m_bPathsFound = true;
}

bool PerformanceTraveler::IsExist() const { return m_bPathsFound && m_PositionPath.Get() != nullptr; }

void PerformanceTraveler::SetPlayTime(float fSeconds) {
  if (!(fSeconds > 0.0f) || !std::isfinite(fSeconds)) {
    CDebugLog::GetInstance()->ShowLog(1, "PerformanceTraveler: the play time %g is refused (it must be above 0).", (double)fSeconds);
    return;
  }
  m_fPlayTime = fSeconds;
}

void PerformanceTraveler::Play() {
  m_bPlaying = true;
  m_bPaused = false;
  if (Vision::Editor.IsInEditor()) return;
  // Hooked before the host hears of the start: a handler that stops the run again
  // (or throws) leaves the traveler as Stop leaves it.
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  VPerformanceTravelerDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnPerformanceTraveler);
  data.m_iState = 0;
  data.m_fPlayTime = m_fElapsed;
  QuenvarelCallbacks::Callbacks.OnPerformanceTraveler.TriggerCallbacks(&data);
}

void PerformanceTraveler::Stop() {
  m_bPlaying = false;
  m_bPaused = true;
  m_fElapsed = 0.0f;
  if (Vision::Editor.IsInEditor()) return;
  // Unhooked before the host hears of the stop: a handler that plays again keeps the run.
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  VPerformanceTravelerDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnPerformanceTraveler);
  data.m_iState = 1;
  data.m_fPlayTime = 0.0f;
  QuenvarelCallbacks::Callbacks.OnPerformanceTraveler.TriggerCallbacks(&data);
}

void PerformanceTraveler::DeInit() {
  m_bPlaying = false;
  m_bPaused = true;
  m_fElapsed = 0.0f;
  m_PositionPath = nullptr;
  m_LookPath = nullptr;
  m_bPathsFound = false;
  // The frame rate of this run is not carried into the next.
  s_iFrames = 0;
  s_fAccumulated = 0.0f;
  s_fLastFrameRate = 0.0f;
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
}

void PerformanceTraveler::Update(float dt) {
  if (!m_bPlaying) return;
  // The stop's notice (member 15), the camera message (member 14) and the main camera's
  // move reach the host (calls out): the traveler is held for the step, should its holder
  // let go of it there.
  const VCallOutScope<PerformanceTraveler> callsOut(this);
  if (Vision::Editor.IsInEditor()) CurrentSceneScan();
  VisPath_cl* position = m_PositionPath.Get();
  if (!position) return;
  if (!m_bPaused) m_fElapsed += dt;
  if (m_fElapsed > m_fPlayTime) {
    Stop();
    // The host heard of the stop and may have taken the scene's paths away (they are not
    // held here) or played again: the path is asked for anew.
    position = m_PositionPath.Get();
    if (!position) return;
  }
  const float t = m_fElapsed / m_fPlayTime;
  hkvVec3 camera, look;
  position->EvalPointSmooth(t, camera);
  if (VisPath_cl* lookPath = m_LookPath.Get()) lookPath->EvalPointSmooth(t, look);
  else position->EvalPointSmooth(t + 0.1f, look);
  if (!Vision::Editor.IsInEditor()) {
    VCameraMsgDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnCameraMessage);
    data.m_vCameraPos = camera;
    data.m_vLookAt = look;
    QuenvarelCallbacks::Callbacks.OnCameraMessage.TriggerCallbacks(&data);
  }
  if (VisCamera_cl* main = VisCamera_cl::GetMainCamera()) {
    hkvMat3 rotation;
    rotation.setLookInDirectionMatrix(look - camera, hkvVec3(0, 0, 1));
    main->SetPosition(camera);
    main->SetRotationMatrix(rotation);
  }
  ++s_iFrames;
  s_fAccumulated += Vision::GetTimer()->GetTimeDifference();
  if (s_fAccumulated >= 1.0f) {
    s_fLastFrameRate = (float)s_iFrames / s_fAccumulated;
    s_iFrames = 0;
    s_fAccumulated = 0.0f;
  }
  VString text;
  text.Format("Current FrameRate: %.1f fps", (double)s_fLastFrameRate);
  Vision::Game.DrawMessage3D(text, look);
}

void PerformanceTraveler::ThinkFunction() { Update(Vision::GetTimer()->GetTimeDifference()); }

void PerformanceTraveler::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) Update(Vision::GetTimer()->GetTimeDifference());
}
