#include "CutScene/Timeline/CutScene.h"

#include "Base/VDispatch.h"
#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

// A running call into the cut scene, made by every operation that reaches the clips
// (and so, perhaps, the host): a call out (a level change asked for meanwhile waits). Such
// calls nest when a handler calls the cut scene again. Groups let go of meanwhile wait in
// the outermost call, which frees them when it returns; a cut scene destroyed meanwhile
// tells every running call, which then ends without touching it. The mark stands for no
// host code of its own (the clips' requests, moves and notices are marked each), so the
// sweeps do not hear it; they know the cut scene is in progress while the call runs.
class CutScene::Dispatch {
 public:
  explicit Dispatch(CutScene& cs) : m_pCutScene(&cs), m_pOuter(cs.m_pDispatch) { cs.m_pDispatch = this; }
  ~Dispatch() {
    if (m_pCutScene) m_pCutScene->m_pDispatch = m_pOuter;
    for (CutSceneGroup* g : m_Retired) delete g;
  }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;

  bool CutSceneGone() const { return m_pCutScene == nullptr; }
  Dispatch* Outermost() {
    Dispatch* d = this;
    while (d->m_pOuter) d = d->m_pOuter;
    return d;
  }

  CutScene* m_pCutScene;
  Dispatch* m_pOuter;
  std::vector<CutSceneGroup*> m_Retired;  // owned; only the outermost call holds any
  VDispatchScope m_Call{VDispatchScope::HeardLater{}};
#ifdef QV_CALL_OUT_SWEEP
  VCallOutSweep::InProgress<CutScene> m_InProgress{
      m_pCutScene, [](const void* pDispatch) { return !static_cast<const Dispatch*>(pDispatch)->CutSceneGone(); }, this};
#endif
};

CutScene::CutScene() : m_spCamera(new CutSceneCamera()) {
  if (Vision::Editor.IsInEditor()) Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
}

CutScene::~CutScene() {
  m_spCamera = nullptr;
  if (m_pDispatch) {
    // Destroyed by code that a clip reached: the clips on the stack stay until the
    // outermost call returns, without their cut scene.
    Dispatch* outermost = m_pDispatch->Outermost();
    for (CutSceneGroup* g : m_Groups) outermost->m_Retired.push_back(g);
    m_Groups.clear();
    for (CutSceneGroup* g : outermost->m_Retired) g->Retire(true);
    for (Dispatch* d = m_pDispatch; d; d = d->m_pOuter) d->m_pCutScene = nullptr;
    m_pDispatch = nullptr;
  } else {
    Release();
  }
  // Deregistering is harmless when the cut scene was made outside the editor.
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
}

void CutScene::RetireGroup(CutSceneGroup* pGroup) {
  if (!m_pDispatch) {
    delete pGroup;
    return;
  }
  pGroup->Retire(false);
  m_pDispatch->Outermost()->m_Retired.push_back(pGroup);
}

void CutScene::Release() {
  std::vector<CutSceneGroup*> groups;
  groups.swap(m_Groups);
  ++m_iTimelines;
  for (CutSceneGroup* g : groups) RetireGroup(g);
}

template <class F>
void CutScene::ForEachGroup(F&& fn) {
  Dispatch dispatch(*this);
  const uint32_t timelines = m_iTimelines, moves = m_iPlayHeadMoves;
  for (size_t i = 0; i < m_Groups.size(); ++i) {
    CutSceneGroup* g = m_Groups[i];
    const uint32_t changes = m_iGroupChanges;
    fn(g);
    // Released, read again, stopped or sought meanwhile: the walk is over.
    if (dispatch.CutSceneGone() || m_iTimelines != timelines || m_iPlayHeadMoves != moves) return;
    if (m_iGroupChanges == changes) continue;
    // Groups were added or removed: go on after this one wherever it stands now; a
    // group that left had its follower moved into its place.
    size_t at = 0;
    while (at < m_Groups.size() && m_Groups[at] != g) ++at;
    if (at < m_Groups.size()) i = at;
    else --i;  // wraps below 0 and back with the loop's step
  }
}

void CutScene::MovedPlayHead() {
  ++m_iPlayHeadMoves;
  // The walks running in the groups end after their current clip.
  if (m_pDispatch)
    for (CutSceneGroup* g : m_Groups) g->StopRunningWalks();
}

void CutScene::SetPlayer(VisBaseEntity_cl* pPlayer) { m_wpPlayer = pPlayer; }

VisBaseEntity_cl* CutScene::GetPlayer() const {
  VisBaseEntity_cl* p = m_wpPlayer.Get();
  if (!p || p->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSING)) return nullptr;
  return p;
}

void CutScene::SetCameraOffset(float x, float y, float z) {
  const hkvVec3 v(x, y, z);
  if (v.isValid()) m_vCameraOffset = v;
}

bool CutScene::OnUpdate(float dt) {
  if (m_eCurrentPlayEvent == CUTSCENE_STOPPED || m_eCurrentPlayEvent == CUTSCENE_PAUSED) return true;
  const unsigned int frame = Vision::FrameDriver.GetFrameCount();
  if (frame == m_iLastFrame) return true;  // a second call in the same frame does nothing
  m_iLastFrame = frame;
  if (Vision::Editor.IsInEditor()) dt = Vision::GetTimer()->GetTimeDifference();
  if (!hkvMath::isFinite(dt)) dt = 0.0f;
  const float step = m_fSpeed * dt;
  switch (m_eCurrentPlayEvent) {
    case CUTSCENE_PRELOADING:
      if (IsPreLoadFinished()) m_eCurrentPlayEvent = CUTSCENE_READY;
      return true;
    case CUTSCENE_READY:
      return true;
    case CUTSCENE_PLAYING: {
      Dispatch dispatch(*this);
      const uint32_t timelines = m_iTimelines, moves = m_iPlayHeadMoves;
      Call(step);
      if (dispatch.CutSceneGone()) return false;
      // Stopped, sought or read again by a handler: the play head stays where that put it.
      if (m_iTimelines != timelines || m_iPlayHeadMoves != moves) return true;
      m_fCurrentTime += step;
      if (Vision::Editor.IsInEditor() && m_spCamera) {
        // The preview moves the main camera, which what hears it may answer by destroying
        // the cut scene.
        m_spCamera->Update(step);
        if (dispatch.CutSceneGone()) return false;
      }
      break;
    }
    default:
      break;
  }
  if (m_fCurrentTime >= m_fTime) {
    End(true);
    return false;
  }
  return true;
}

hkvVec3 CutScene::GetCameraTarget() const {
  hkvVec3 target;
  if (m_iCameraType == 2)
    if (VisBaseEntity_cl* e = Vision::Game.SearchEntity(m_sCameraTargetObjectKey)) target = e->GetPosition();
  return target + m_vCameraOffset;
}

float CutScene::LoadCamera() { return m_spCamera ? m_spCamera->LoadCamera(m_sCameraPath, GetCameraTarget()) : 0.0f; }

void CutScene::OnEvent(int event, void* pUnused) {
  Dispatch dispatch(*this);
  if (Vision::Editor.IsInEditor()) {
    IVTimer* timer = Vision::GetTimer();
    bool unfreeze = true;
    if (event == CUTSCENE_PLAYING) {
      if (m_eCurrentPlayEvent == CUTSCENE_STOPPED && m_spCamera) {
        const float length = LoadCamera();
        if (length != 0.0f && m_fTime < length) m_fTime = length;
        m_fCurrentTime = 0.0f;
      } else if (m_eCurrentPlayEvent == CUTSCENE_PLAYING) {
        unfreeze = false;
      } else if (m_fCurrentTime >= m_fTime) {
        // The previous play ran out: the camera starts again, the length stays.
        LoadCamera();
        m_fCurrentTime = 0.0f;
      }
      if (unfreeze && timer->IsFrozen()) {
        timer->SetFrozen(false);
        Resume();
        if (dispatch.CutSceneGone()) return;
      }
    }
    if (!timer->IsFrozen() && event == CUTSCENE_PAUSED) {
      timer->SetFrozen(true);
      Paused();
      if (dispatch.CutSceneGone()) return;
      m_eCurrentPlayEvent = CUTSCENE_PAUSED;
      return;
    }
  }
  if (event == CUTSCENE_EVENT_STOP) {
    CutSceneHostRequest::PlayerVisible(true);
    OutputDebugStringA("cutscene visible player\n");
    if (dispatch.CutSceneGone()) return;
    CutSceneHostRequest::MonsterVisible(true);
    OutputDebugStringA("cutscene visible monster\n");
    if (dispatch.CutSceneGone()) return;
    End(false);
    if (dispatch.CutSceneGone()) return;
    m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  } else if (event == CUTSCENE_EVENT_STOP_SOUND) {
    StopSound();
    if (dispatch.CutSceneGone()) return;
    m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  } else {
    m_eCurrentPlayEvent = event;
  }
}

void CutScene::Call(float step) {
  // Each clip that starts asks for the player at its call (a clip's request to the host
  // may have taken it away); the walk ends when the cut scene goes.
  const float t = m_fCurrentTime;
  ForEachGroup([&](CutSceneGroup* g) { g->Call(*this, t, step); });
}

void CutScene::CallOnly() {
  ForEachGroup([&](CutSceneGroup* g) { g->CallOnly(*this); });
}

void CutScene::End(bool bReachedEnd) {
  Dispatch dispatch(*this);
  ForEachGroup([&](CutSceneGroup* g) { g->End(bReachedEnd); });
  if (dispatch.CutSceneGone()) return;
  m_fCurrentTime = 0.0f;
  m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  if (m_spCamera) m_spCamera->StopFade();
  MovedPlayHead();
}

void CutScene::Stop() {
  Dispatch dispatch(*this);
  End(false);
  if (dispatch.CutSceneGone()) return;
  // Restores the clips' loaded state; after a chunk-file load there is no name
  // and the loaded groups stay.
  if (!m_sFileName.IsEmpty()) XMLFileLoad(m_sFileName);
}

void CutScene::PreLoadGroups() {
  ForEachGroup([](CutSceneGroup* g) { g->PreLoad(); });
}

void CutScene::Paused() {
  ForEachGroup([](CutSceneGroup* g) { g->Paused(); });
}

void CutScene::Resume() {
  ForEachGroup([](CutSceneGroup* g) { g->Resume(); });
}

void CutScene::UpdateTimeStamp() {
  ForEachGroup([](CutSceneGroup* g) { g->UpdateTimeStamp(); });
}

void CutScene::StopSound() {
  ForEachGroup([](CutSceneGroup* g) { g->StopSound(); });
}

void CutScene::SetCurrentTime(float t) {
  if (!hkvMath::isFinite(t)) return;
  Dispatch dispatch(*this);
  m_fCurrentTime = t;
  if (Vision::Editor.IsInEditor() && !Vision::GetTimer()->IsFrozen()) {
    Vision::GetTimer()->SetFrozen(true);
    Paused();
    if (dispatch.CutSceneGone()) return;
  }
  m_eCurrentPlayEvent = CUTSCENE_PAUSED;
  if (m_spCamera) {
    m_spCamera->SeekCamera(t);  // moves the main camera: what hears it may destroy the cut scene
    if (dispatch.CutSceneGone()) return;
    m_spCamera->SeekFade(t);
  }
  ForEachGroup([t](CutSceneGroup* g) { g->SetCurrentTime(t); });
  if (dispatch.CutSceneGone()) return;
  MovedPlayHead();
  if (t == 0.0f) m_eCurrentPlayEvent = CUTSCENE_STOPPED;
}

void CutScene::SetCutSceneSpeed(float speed) {
  if (!hkvMath::isFinite(speed)) return;
  m_fSpeed = speed;
  ForEachGroup([speed](CutSceneGroup* g) { g->SetCutSceneSpeed(speed); });
}

void CutScene::CallEntitySettingClips(const char* szKey, float fBefore, VisBaseEntity_cl* pPlayer) {
  if (!szKey) return;
  ForEachGroup([&](CutSceneGroup* g) { g->CallEntitySettingClips(szKey, fBefore, pPlayer); });
}

bool CutScene::IsPreLoadFinished() const {
  // Only the first layer that holds prefab clips is waited for.
  for (const CutSceneGroup* g : m_Groups) {
    bool any = false, all = true;
    for (const CutSceneClip* c : g->GetClipVec()) {
      if (c->GetKind() != CutSceneClip::PlayPrefab) continue;
      any = true;
      if (static_cast<const CutSceneClip_PlayPrefab*>(c)->GetLoadState() != CutSceneClip_PlayPrefab::LOAD_DONE) all = false;
    }
    if (any) return all;
  }
  return true;
}

bool CutScene::IsExistenceClipType(int type) const {
  for (const CutSceneGroup* g : m_Groups)
    if (g->IsExistenceClipType(type)) return true;
  return false;
}

void CutScene::SetCameraPath(const char* path) {
  m_sCameraPath = path;
  if (!m_spCamera) return;
  const float length = LoadCamera();
  if (length != 0.0f && m_fTime < length) m_fTime = length;
  m_spCamera->SeekCamera(m_fCurrentTime);
}

void CutScene::SetVisionEditorFadeInOut(float time, VColorRef& color) {
  if (m_spCamera) m_spCamera->FadeInOut(time, color);
}
void CutScene::SetVisionEditorFadeIn(float time, VColorRef& color, bool keep) {
  if (m_spCamera) m_spCamera->FadeIn(time, color, keep);
}
void CutScene::SetVisionEditorFadeOut(float time, VColorRef& color, bool keep) {
  if (m_spCamera) m_spCamera->FadeOut(time, color, keep);
}
void CutScene::SetVisionEditorScreenMask(VColorRef& color) {
  if (m_spCamera) m_spCamera->ScreenMask(color);
}
void CutScene::SetVisionEditorFadeInOutCurrentTime(float t) {
  if (m_spCamera) m_spCamera->SeekFade(t);
}

void CutScene::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (Vision::Editor.IsInEditor() && pData && pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) OnUpdate(0.0f);
}
