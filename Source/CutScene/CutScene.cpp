/*
 * Runs a cut scene's clock and hands each step to the groups of clips and, in the editor, to the
 * camera. OnEvent sets the play state and OnUpdate acts on it: preloading turns to ready once the
 * awaited prefabs are in, playing advances the time, and reaching the length ends the scene. In
 * the editor the per-frame callback drives OnUpdate, and play and pause also thaw and freeze the
 * engine timer. End puts time and state back to the start, while SetCurrentTime jumps and leaves
 * the scene paused, or stopped at 0.
 */
#include "CutScene/CutScene.h"

#include "CutScene/CutSceneCamera.h"
#include "CutScene/CutSceneClip.h"
#include "CutScene/CutSceneClip_PlayPrefab.h"
#include "CutScene/CutSceneGroup.h"
#include "CutScene/CutSceneHostRequest.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

CutScene::CutScene() : m_spCamera(new CutSceneCamera()) {
  if (Vision::Editor.IsInEditor()) Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
}

CutScene::~CutScene() {
  m_spCamera = nullptr;
  Release();
  // Deregistering is harmless when the cut scene was made outside the editor.
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
}

void CutScene::Release() {
  for (CutSceneGroup* g : m_Groups) delete g;
  m_Groups.clear();
}

void CutScene::SetPlayer(VisBaseEntity_cl* pPlayer) { m_wpPlayer = pPlayer; }

// An entity that is being disposed of counts as gone, so the clips can be called with a null
// player.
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
  // The editor callback passes 0, so the real step is taken from the engine timer here.
  if (Vision::Editor.IsInEditor()) dt = Vision::GetTimer()->GetTimeDifference();
  // A NaN added to the current time would stay there, and the end test below would never be true
  // again.
  if (!hkvMath::isFinite(dt)) dt = 0.0f;
  const float step = m_fSpeed * dt;
  switch (m_eCurrentPlayEvent) {
    case CUTSCENE_PRELOADING:
      if (IsPreLoadFinished()) m_eCurrentPlayEvent = CUTSCENE_READY;
      return true;
    case CUTSCENE_READY:
      return true;
    case CUTSCENE_PLAYING:
      // The groups get the time before the step: at speed 2 and dt 0.02 from time 1.00 they see
      // 1.00 and 0.04, and only then does the time become 1.04.
      Call(step);
      m_fCurrentTime += step;
      if (Vision::Editor.IsInEditor() && m_spCamera) m_spCamera->Update(step);
      break;
    default:
      break;
  }
  // End sets the time to 0 and the state to stopped, so false is returned once and later calls
  // return true.
  if (m_fCurrentTime >= m_fTime) {
    End(true);
    return false;
  }
  return true;
}

hkvVec3 CutScene::GetCameraTarget() const {
  hkvVec3 target;
  // Only camera type 2 follows an entity; for other types, or when the key finds nothing, the
  // offset alone moves the default target.
  if (m_iCameraType == 2)
    if (VisBaseEntity_cl* e = Vision::Game.SearchEntity(m_sCameraTargetObjectKey)) target = e->GetPosition();
  return target + m_vCameraOffset;
}

float CutScene::LoadCamera() { return m_spCamera ? m_spCamera->LoadCamera(m_sCameraPath, GetCameraTarget()) : 0.0f; }

void CutScene::OnEvent(int event, void* pUnused) {
  if (Vision::Editor.IsInEditor()) {
    IVTimer* timer = Vision::GetTimer();
    bool unfreeze = true;
    if (event == CUTSCENE_PLAYING) {
      if (m_eCurrentPlayEvent == CUTSCENE_STOPPED && m_spCamera) {
        const float length = LoadCamera();
        // The camera path can lengthen the scene but not shorten it: a length of 10 with a path of
        // 12 becomes 12, while 15 stays 15.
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
      }
    }
    // A running timer is frozen and the groups are told to pause; when it is already frozen, or
    // outside the editor, the event only sets the state at the end of this method.
    if (!timer->IsFrozen() && event == CUTSCENE_PAUSED) {
      timer->SetFrozen(true);
      Paused();
      m_eCurrentPlayEvent = CUTSCENE_PAUSED;
      return;
    }
  }
  if (event == CUTSCENE_EVENT_STOP) {
    CutSceneHostRequest::PlayerVisible(true);
    OutputDebugStringA("cutscene visible player\n");
    CutSceneHostRequest::MonsterVisible(true);
    OutputDebugStringA("cutscene visible monster\n");
    End(false);
    m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  } else if (event == CUTSCENE_EVENT_STOP_SOUND) {
    // Unlike the stop event, this does not end the groups or reset the current time.
    StopSound();
    m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  } else {
    m_eCurrentPlayEvent = event;
  }
}

void CutScene::Call(float step) {
  VisBaseEntity_cl* player = GetPlayer();
  for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->Call(player, m_fCurrentTime, step);
}

// Calls each clip once with no look at its start time or at the current time.
void CutScene::CallOnly() {
  VisBaseEntity_cl* player = GetPlayer();
  for (size_t i = 0; i < m_Groups.size(); ++i)
    for (CutSceneClip* c : m_Groups[i]->GetClipVec()) c->Call(player);
}

void CutScene::End(bool bReachedEnd) {
  for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->End(bReachedEnd);
  m_fCurrentTime = 0.0f;
  m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  if (m_spCamera) m_spCamera->StopFade();
}

void CutScene::Stop() {
  End(false);
  // Restores the clips' loaded state; after a chunk-file load there is no name
  // and the loaded groups stay.
  if (!m_sFileName.IsEmpty()) XMLFileLoad(m_sFileName);
}

void CutScene::Paused() {
  for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->Paused();
}

void CutScene::Resume() {
  for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->Resume();
}

void CutScene::UpdateTimeStamp() {
  for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->UpdateTimeStamp();
}

void CutScene::StopSound() {
  for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->StopSound();
}

void CutScene::SetCurrentTime(float t) {
  if (!hkvMath::isFinite(t)) return;
  m_fCurrentTime = t;
  if (Vision::Editor.IsInEditor() && !Vision::GetTimer()->IsFrozen()) {
    Vision::GetTimer()->SetFrozen(true);
    Paused();
  }
  m_eCurrentPlayEvent = CUTSCENE_PAUSED;
  if (m_spCamera) {
    m_spCamera->SeekCamera(t);
    m_spCamera->SeekFade(t);
  }
  // Clips are given their own local time: for t 5, a clip that starts at 3 gets 2 and one that
  // starts at 7 gets -2.
  for (size_t i = 0; i < m_Groups.size(); ++i)
    for (CutSceneClip* c : m_Groups[i]->GetClipVec()) c->SetCurrentTime(t - c->GetStartTime());
  // Back at 0 the scene counts as stopped, so the next play in the editor loads the camera anew.
  if (t == 0.0f) m_eCurrentPlayEvent = CUTSCENE_STOPPED;
}

void CutScene::SetCutSceneSpeed(float speed) {
  if (!hkvMath::isFinite(speed)) return;
  m_fSpeed = speed;
  for (size_t i = 0; i < m_Groups.size(); ++i)
    for (CutSceneClip* c : m_Groups[i]->GetClipVec()) c->SetCutSceneSpeed(speed);
}

bool CutScene::IsPreLoadFinished() const {
  // Only the first layer that holds prefab clips is waited for.
  for (const CutSceneGroup* g : m_Groups) {
    // With one prefab done and another still running, any is true and all is false, so the scene
    // keeps waiting; a scene with no prefab clips is ready at once.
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
  // Moves the newly loaded path to the current time, so that changing the path does not restart
  // the camera.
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
