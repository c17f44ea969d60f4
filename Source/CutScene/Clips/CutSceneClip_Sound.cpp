#include "CutScene/Clips/CutSceneClip_Sound.h"

#include <cstring>

#include "Base/VNoThrow.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Plugin/CDebugLog.h"
#include "Sound/VFmodManager.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

const char* const CutSceneClip_Sound::s_szDialogProjects[DIALOG_PROJECT_COUNT] = {
    "Sounds/DR_Project_Dialog_District", "Sounds/DR_Project_Dialog_10003", "Sounds/DR_Project_Dialog_10021",
    "Sounds/DR_Project_Dialog_10031",    "Sounds/DR_Project_Dialog_10041", "Sounds/DR_Project_Dialog_10051",
    "Sounds/DR_Project_Dialog_10061",    "Sounds/DR_Project_Dialog_11001"};

CutSceneClip_Sound::CutSceneClip_Sound(CutScene* pCutScene) : CutSceneClip(pCutScene, Sound) {}

CutSceneClip_Sound::~CutSceneClip_Sound() {
  // The sound object's disposal is heard by its components: an exception there cannot go on
  // from a destructor; it is reported and the clip goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a sound clip", [this] { DisposeSoundObject(); });
}

CutSceneClip* CutSceneClip_Sound::Clone() const {
  auto* clone = static_cast<CutSceneClip_Sound*>(CloneInto(new CutSceneClip_Sound(GetCutScene())));
  clone->m_sPath = "";  // a copy is placed to speak a sound of its own
  return clone;
}

void CutSceneClip_Sound::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sPath, "Path", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 12, CutSceneClipFields::IN_CHUNK);
}

hkvVec3 CutSceneClip_Sound::GetSoundPosition() const {
  if (!m_sTargetName.IsEmpty()) {
    VisBaseEntity_cl* target = Vision::Game.SearchEntity(m_sTargetName);
    return target ? m_vOffset + target->GetPosition() : m_vOffset;
  }
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  return camera ? m_vOffset + camera->GetPosition() : m_vOffset;
}

void CutSceneClip_Sound::DisposeSoundObject() {
  // The object leaves the clip before its disposal is heard (its components).
  const VFmodSoundObjectPtr gone = m_spSoundObject;
  m_spSoundObject = nullptr;
  if (gone && !gone->IsDisposed()) gone->DisposeObject();
}

bool CutSceneClip_Sound::IsPathEvent(const VFmodEvent& e) const {
  // The group-and-event name is "/" and "Group/Event": it equals the path, or "/" and the path.
  const char* path = m_sPath.AsChar();
  const char* name = e.GetEventName();
  return strcmp(name, path) == 0 || (path[0] == '/' && strcmp(name, path + 1) == 0);
}

void CutSceneClip_Sound::CollectPathEvents(std::vector<VFmodEventPtr>& events, bool bPlayingOnly) const {
  events.clear();
  VFmodManager& sound = VFmodManager::GlobalManager();
  for (int i = 0; i < sound.GetEventCount(); ++i)
    if (VFmodEvent* e = sound.GetEvent(i))
      if (IsPathEvent(*e) && (!bPlayingOnly || e->IsPlaying())) events.emplace_back(e);
}

void CutSceneClip_Sound::StopPathEvents() {
  // A stop tells the sound manager's listeners at once, and they may remove, stop or
  // start events meanwhile: the events are taken (and held) before any is stopped, and
  // taken again while one of the path still plays.
  std::vector<VFmodEventPtr> events;
  CollectPathEvents(events, false);
  for (int round = 0; round < MAX_STOP_ROUNDS && !events.empty(); ++round) {
    for (const VFmodEventPtr& e : events) e->Stop(true);
    CollectPathEvents(events, true);
  }
  if (!events.empty())
    CDebugLog::GetInstance()->ShowLog(0, "CutScene Sound End : events of [%s] start again as they stop, %d still play", m_sPath.AsChar(),
                                      (int)events.size());
}

void CutSceneClip_Sound::Call(VisBaseEntity_cl* pPlayer) {
  if (m_sPath.IsEmpty()) return;
  const hkvVec3 position = GetSoundPosition();
  if (strstr(m_sPath, ".wav")) {
    // A sound still playing from an earlier pass goes first: nothing is left playing unheld.
    DisposeSoundObject();
    m_spSoundObject = VFmodManager::GlobalManager().CreateSoundInstance(m_sPath, 1024, 20, 128);
    if (!m_spSoundObject) return;
    m_spSoundObject->SetSetting(3);
    m_spSoundObject->Set3DFadeDistance(50.0f, 1000.0f);
    m_spSoundObject->SetConeAngles(-1.0f, -1.0f);
    m_spSoundObject->SetVolume(1.0f);
    m_spSoundObject->SetMuted(false);
    m_spSoundObject->SetPitch(GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : 1.0f);
    m_spSoundObject->Play(0.0f, false);
    return;
  }
  if (Vision::Editor.IsInEditor()) {
    VFmodManager& sound = VFmodManager::GlobalManager();
    // Held: the warning below is a call out, where a host may remove the event from the
    // manager (whose reference was the only one); an event it no longer keeps is not started.
    VFmodEventPtr event;
    for (int i = 0; i < DIALOG_PROJECT_COUNT && !event; ++i) event = sound.CreateEvent(s_szDialogProjects[i], m_sPath, 0);
    if (!event) return;
    if (VFmodEventParameter* country = event->GetParameter("Country")) {
      const float value = sound.GetCountryParameterValue();
      const int result = country->SetValue(value);
      if (result != 0) {
        Vision::Error.Warning("pEventObj->GetParameter(Arg1:%f) = %d", value, result);
        bool kept = false;
        for (int i = 0; i < sound.GetEventCount() && !kept; ++i) kept = sound.GetEvent(i) == event.GetPtr();
        if (!kept) return;
      }
    }
    event->SetMuted(false);
    event->SetKey(m_sPath);
    event->SetPosition(position);
    event->Start(false);
    return;
  }
  if (strcmp(m_sTargetName, "BGM") != 0) CutSceneHostRequest::FmodEventPlay(m_sPath, position);
}

void CutSceneClip_Sound::End(bool bReachedEnd) {
  DisposeSoundObject();
  if (Vision::Editor.IsInEditor()) StopPathEvents();
}

void CutSceneClip_Sound::Paused() {
  if (!Vision::Editor.IsInEditor()) return;
  std::vector<VFmodEventPtr> events;
  CollectPathEvents(events, false);
  for (const VFmodEventPtr& e : events) e->SetPaused(true);
}

void CutSceneClip_Sound::Resume() {
  if (!Vision::Editor.IsInEditor()) return;
  std::vector<VFmodEventPtr> events;
  CollectPathEvents(events, false);
  for (const VFmodEventPtr& e : events) e->SetPaused(false);
}

void CutSceneClip_Sound::PreLoad() {
  CutSceneHostRequest::CutScenePreloadSound(m_sPath);
  CDebugLog::GetInstance()->ShowLog(1, "CutScene PreLoad FmodEvent File : [%s]", m_sPath.AsChar());
}
