#include "CutScene/Talk/VGroupTalkObject.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <tinyxml.h>
#include <typeinfo>
#include <unordered_map>

#include "Base/XMLHelper.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VOperationTalkObject.h"
#include "CutScene/Talk/VSituationTalkObject.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodManager.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
char FoldLetter(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Voice names compare with their letters folded, in any locale.
bool SameVoice(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldLetter(*a) != FoldLetter(*b)) return false;
    if (!*a) return true;
  }
}

uint64_t VoiceKey(const char* name) {
  uint64_t h = 1469598103934665603ull;
  for (; *name; ++name) {
    h ^= (unsigned char)FoldLetter(*name);
    h *= 1099511628211ull;
  }
  return h;
}

// A line of the talk's own kinds: its voice is its stored name, and its time is set
// without calling anybody.
bool IsOwnKind(VCinemaTalkObject* line) {
  const std::type_info& t = typeid(*line);
  return t == typeid(VOperationTalkObject) || t == typeid(VSituationTalkObject) || t == typeid(VCinemaTalkObject);
}
}  // namespace

struct VGroupTalkObject::VoiceNames {
  std::unordered_map<std::string_view, VTalkSound*> byName;  // views of the voices' own names
  uint32_t writes = 0;                                       // the name writes the index knows of
};

VGroupTalkObject::VGroupTalkObject(TableQueryFunc pTableQuery, UICallFunc pUICall)
    : m_pTableQuery(pTableQuery), m_pUICall(pUICall), m_pVoiceNames(std::make_unique<VoiceNames>()) {
  m_pVoiceNames->writes = VTalkVoiceName::GetWriteCount();
  VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this);
}

VGroupTalkObject::~VGroupTalkObject() {
  VScaleformCall_cl close("onLoadCinemaTalk", "CloseSWF");
  SendCall(close, true);
  End();
  Clear();
  VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this);
  StopPerFrame();
  m_spState->alive = false;
}

void VGroupTalkObject::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    Update();
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    // The scene ends: so does the group, and with it every voice it started.
    if (m_bPlaying) End();
  } else if (pData->m_pSender == &VFmodManager::GlobalManager().OnEventCallback) {
    auto* d = static_cast<VFmodEventCallbackDataObject_cl*>(pData);
    OnSoundEvent(d->m_pEvent, d->m_iCallbackType, d->m_uiSoundLengthMs);
  }
}

void VGroupTalkObject::OnSoundEvent(VFmodEvent* pEvent, int type, unsigned int lengthMs) {
  if (!pEvent || strcasecmp(pEvent->GetCategoryName(), "CinemaTalk") != 0) return;
  if (type == VFmodManager::EVENT_CALLBACK_STOLEN || type == VFmodManager::EVENT_CALLBACK_FINISHED) {
    // An event that plays again has just been started anew (a line speaking the voice
    // once more): it stays its voice's, to be stopped with the group.
    if (type == VFmodManager::EVENT_CALLBACK_FINISHED && pEvent->IsPlaying()) return;
    // A voice's event carries the voice's name.
    VTalkSound* voice = FindVoice(pEvent->GetName());
    if (voice && voice->m_spEvent.GetPtr() == pEvent) voice->m_spEvent = nullptr;
  } else if (type == VFmodManager::EVENT_CALLBACK_SOUNDDEF_INFO) {
    // The event's group-and-event name is "/" and its "Group/Event"; a line's voice name
    // stands behind the same "/".
    const char* name = pEvent->GetEventName();
    const float time = (float)lengthMs * 0.001f;
    RefreshVoiceIndex();
    const uint64_t key = VoiceKey(name);
    auto it = std::lower_bound(m_VoiceIndex.begin(), m_VoiceIndex.end(), key, [](const VoiceIndexEntry& e, uint64_t k) { return e.key < k; });
    for (; it != m_VoiceIndex.end() && it->key == key; ++it)
      if (SameVoice(it->line->GetFmodEvent(), name)) it->line->SetTime(time);
    if (m_VoiceIndexOthers.empty()) return;
    // A host's line may call back into the group: one at a time, as long as the play list stands.
    const Guard guard = MakeGuard();
    for (size_t i = 0; i < m_VoiceIndexOthers.size(); ++i) {
      VCinemaTalkObject* line = m_VoiceIndexOthers[i];
      const bool same = SameVoice(line->GetFmodEvent(), name);
      if (Changed(guard)) return;
      if (!same) continue;
      line->SetTime(time);
      if (Changed(guard)) return;
    }
  }
}

void VGroupTalkObject::RefreshVoiceIndex() {
  const unsigned generation = m_spState->generation;
  const uint32_t writes = VTalkVoiceName::GetWriteCount();
  if (m_bVoiceIndexBuilt && generation == m_uVoiceIndexGeneration && writes == m_uVoiceIndexWrites) return;
  m_VoiceIndex.clear();
  m_VoiceIndexOthers.clear();
  for (size_t i = 0; i < m_PlayList.size(); ++i) {
    VCinemaTalkObject* line = m_PlayList[i];
    if (!IsOwnKind(line)) {
      m_VoiceIndexOthers.push_back(line);
      continue;
    }
    const char* voice = line->GetFmodEvent();
    if (*voice) m_VoiceIndex.push_back({VoiceKey(voice), i, line});
  }
  std::sort(m_VoiceIndex.begin(), m_VoiceIndex.end(),
            [](const VoiceIndexEntry& a, const VoiceIndexEntry& b) { return a.key != b.key ? a.key < b.key : a.position < b.position; });
  m_bVoiceIndexBuilt = true;
  m_uVoiceIndexGeneration = generation;
  m_uVoiceIndexWrites = writes;
}

// Lines and files.

void VGroupTalkObject::Add(VCinemaTalkObject* pLine) {
  if (!pLine) return;
  if ((int)m_Lines.size() >= MAX_LINES) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : more than %d lines, the line is not taken", MAX_LINES);
    delete pLine;
    return;
  }
  m_Lines.push_back(pLine);
}

void VGroupTalkObject::Clear() {
  // The lines leave the group first: whatever the host does while it hears of the end
  // (play again, even destroy the group) finds none of them.
  std::vector<VCinemaTalkObject*> lines;
  lines.swap(m_Lines);
  ++m_spState->generation;
  ++m_spState->clears;
  // The play list points into the lines: a playing group ends before they go. Its end
  // empties the play list before it calls anybody, and nothing of the group is touched
  // after it (the host may have destroyed the group).
  if (m_bPlaying || !m_PlayList.empty()) End();
  for (VCinemaTalkObject* line : lines) delete line;
}

bool VGroupTalkObject::LoadXML(const char* file) {
  TiXmlDocument doc;
  if (!XMLHelper::LoadDocument(doc, file)) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk load failed : [%s] the document does not load", file ? file : "");
    return false;
  }
  TiXmlElement* root = doc.RootElement();
  if (!root) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk load failed : [%s] no root element", file ? file : "");
    return false;
  }
  for (TiXmlElement* e = root->FirstChildElement("VCinemaTalk"); e; e = e->NextSiblingElement("VCinemaTalk")) {
    if ((int)m_Lines.size() >= MAX_LINES) {
      CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk load failed : [%s] more than %d lines, the rest is not read", file ? file : "", MAX_LINES);
      break;
    }
    int group = 0;
    e->QueryIntAttribute("CinemaTalk_GroupID", &group);
    TiXmlElement* kindElement = e->FirstChildElement("CinemaTalk_Type");
    const char* kind = kindElement ? kindElement->GetText() : nullptr;
    VCinemaTalkObject* line = nullptr;
    int type = 0;
    if (kind && strcmp(kind, "VSituationTalk") == 0) line = new VSituationTalkObject(), type = VCinemaTalkObject::TALK_SITUATION;
    else if (kind && strcmp(kind, "VOperationTalk") == 0) line = new VOperationTalkObject(), type = VCinemaTalkObject::TALK_OPERATION;
    if (!line) continue;  // another kind makes no line
    line->LoadXML(group, type, e);
    m_Lines.push_back(line);
  }
  return true;
}

bool VGroupTalkObject::SaveXML(const char* file) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  TiXmlElement* root = new TiXmlElement("Cinematalk_Test");
  doc.LinkEndChild(root);
  for (VCinemaTalkObject* line : m_Lines) {
    TiXmlElement* e = new TiXmlElement("VCinemaTalk");
    e->SetAttribute("CinemaTalk_GroupID", line->GetGroupID());
    root->LinkEndChild(e);
    line->SaveXML(e);
  }
  if (!XMLHelper::SaveDocument(doc, file)) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk save failed : [%s] the file cannot be written", file ? file : "");
    return false;
  }
  return true;
}

// Playback.

VCinemaTalkObject* VGroupTalkObject::GetCurrentTalkObject() {
  return m_iCurrent >= 0 && m_iCurrent < (int)m_PlayList.size() ? m_PlayList[(size_t)m_iCurrent] : nullptr;
}

void VGroupTalkObject::Play(VisObject3D_cl* pAttach, int group, int iClass, bool bOperation, bool bRandom) {
  const Guard guard = MakeGuard();
  const bool editor = Vision::Editor.IsInEditor();
  std::vector<VCinemaTalkObject*> lines;
  for (size_t i = 0; i < m_Lines.size(); ++i) {
    VCinemaTalkObject* line = m_Lines[i];
    if (line->GetGroupID() != group) continue;
    line->InitTime();
    if (editor) {
      FirstSwfLoad();
      if (Changed(guard)) return;
    } else if (line->GetQuestID() >= 1) {
      VQuest_cl quest(line->GetQuestID(), line->GetQuestConditionID());
      QuenvarelCallbacks::Callbacks.OnQuest.TriggerCallbacks(&quest);
      if (Changed(guard)) return;  // the host changed the lines while answering
      if (strcmp(quest.m_sAnswer, "0") == 0) continue;
    }
    lines.push_back(line);
  }
  if (lines.empty()) return;
  if (m_bPlaying) {
    Skip();
    if (Gone(guard)) return;
  }
  if (editor) {
    VScaleformCall_cl clean("onLoadCinemaTalk", "CleanSWF");
    SendCall(clean);
    if (Gone(guard)) return;
  }
  // The host cleared the lines while it was called: the lines collected are gone.
  if (guard.clears != guard.state->clears) return;
  m_iClass = iClass;
  m_bPlaying = true;
  m_bOperation = bOperation;
  m_iCurrent = 0;
  m_AttachObject = pAttach;
  std::sort(lines.begin(), lines.end(), [](VCinemaTalkObject* a, VCinemaTalkObject* b) { return a->GetStep() < b->GetStep(); });
  if (bRandom) {
    VCinemaTalkObject* one = lines[(size_t)(WinCRT::rand() % (int)lines.size())];
    lines.assign(1, one);
  }
  m_PlayList = std::move(lines);
  ++m_spState->generation;
  const Guard started = MakeGuard();
  StartTalk(m_PlayList[0]);
  if (Changed(started)) return;
  StartPerFrame();
}

bool VGroupTalkObject::StartTalk(VCinemaTalkObject* pLine) {
  if (!pLine) return false;
  if (pLine->GetType() == VCinemaTalkObject::TALK_SITUATION) return StartSituationTalk(pLine);
  if (pLine->GetType() == VCinemaTalkObject::TALK_OPERATION) return StartOperationTalk(pLine);
  return false;
}

bool VGroupTalkObject::StartOperationTalk(VCinemaTalkObject* pLine) {
  int row = 0, face = 0;
  if (!GetTableIDNFaceType(pLine, row, face)) return false;
  const Guard guard = MakeGuard();
  const VString path = GetFlashPath(row, pLine->GetEntityType(), 2);
  if (Changed(guard)) return false;
  SetOperation(m_bOperation, path, pLine->GetTime(), face, pLine->GetID(), true);
  if (Changed(guard)) return false;
  TalkOnChatting(pLine->GetSituationStringID(), pLine, true, pLine->GetTime());
  if (Changed(guard)) return false;
  const VString voice = pLine->GetFmodEvent();
  if (!voice.IsEmpty()) AddTalkSound(voice, m_iClass);
  return true;
}

bool VGroupTalkObject::StartSituationTalk(VCinemaTalkObject* pLine) {
  int row = 0, face = 0;
  if (!GetTableIDNFaceType(pLine, row, face)) return false;
  const Guard guard = MakeGuard();
  const int entity = pLine->GetEntityType();
  const VString path = GetFlashPath(row, entity, 3);
  if (Changed(guard)) return false;
  std::u16string text, name;
  GetTalkString(pLine->GetSituationStringID(), entity, m_iClass, text);
  if (Changed(guard)) return false;
  GetSpeakerName(entity, row, name);
  if (Changed(guard)) return false;
  auto* situation = dynamic_cast<VSituationTalkObject*>(pLine);
  const bool right = situation && situation->GetPosition() == 1;
  const int kind = entity == VCinemaTalkObject::ENTITY_MOB ? 2 : entity == VCinemaTalkObject::ENTITY_NPC ? 1 : 0;
  SetSituation(right, kind, path, text.c_str(), face, name.c_str(), pLine->GetID());
  if (Changed(guard)) return false;
  TalkOnChatting(pLine->GetSituationStringID(), pLine, false, 0.0f);
  if (Changed(guard)) return false;
  const VString voice = pLine->GetFmodEvent();
  if (!voice.IsEmpty()) AddTalkSound(voice, m_iClass);
  if (Changed(guard)) return false;
  SetSituationText(text.c_str(), face);
  return true;
}

void VGroupTalkObject::SituationBegin(int talkID, bool bRight) {
  const int slot = bRight ? 1 : 0;
  m_bSituationActive[slot] = true;
  m_iSituationTalk[slot] = talkID;
}

void VGroupTalkObject::Update() {
  if (!m_bPlaying || m_PlayList.empty() || m_iCurrent < 0 || m_iCurrent >= (int)m_PlayList.size()) return;
  const float dt = Vision::GetTimer()->GetTimeDifference();
  if (!m_bVoiceReady) {
    m_fVoiceWait += dt;
    VFmodEvent* first = m_Voices.empty() ? nullptr : m_Voices[0]->m_spEvent.GetPtr();
    if (first) m_bVoiceReady = (first->GetState() & VFmodEvent::EVENT_STATE_PLAYING) != 0;
    else m_bVoiceReady = true;
    if (m_fVoiceWait > VOICE_WAIT_LIMIT) m_bVoiceReady = true;
    return;
  }
  VCinemaTalkObject* line = m_PlayList[(size_t)m_iCurrent];
  if (!line->OnUpdate(dt)) {
    UpdateTalk(line);
    return;
  }
  const Guard guard = MakeGuard();
  auto* situation = dynamic_cast<VSituationTalkObject*>(line);
  FadeawayTalk(line, line->GetType() == VCinemaTalkObject::TALK_SITUATION && situation ? situation->GetPosition() == 1 : true);
  if (Changed(guard)) return;
  if (m_iCurrent + 1 >= (int)m_PlayList.size()) {
    End();
    return;
  }
  ++m_iCurrent;
  while (m_iCurrent < (int)m_PlayList.size()) {
    const bool started = StartTalk(m_PlayList[(size_t)m_iCurrent]);
    if (Changed(guard) || started) return;
    ++m_iCurrent;  // a line that does not start is passed over
  }
}

void VGroupTalkObject::FadeawayTalk(VCinemaTalkObject* pLine, bool bRight) {
  if (!pLine) return;
  const Guard guard = MakeGuard();
  const int groupID = pLine->GetGroupID(), talkID = pLine->GetID();
  if (pLine->GetType() == VCinemaTalkObject::TALK_SITUATION) {
    const int slot = bRight ? 1 : 0;
    if (!m_bSituationActive[slot] || m_iSituationTalk[slot] != talkID) return;
    VScaleformCall_cl call("onLoadCinemaTalk", "DeleteSituation");
    call.AddInt(slot);
    m_bSituationActive[slot] = false;
    m_iSituationTalk[slot] = -1;
    SendCall(call);
  } else {
    VScaleformCall_cl call("onLoadCinemaTalk", "OperationRemove");
    call.AddInt(m_bOperation ? 1 : 0);
    call.AddInt(talkID);
    SendCall(call);
  }
  if (Gone(guard)) return;
  TalkEndNotice(groupID, talkID, false);
}

void VGroupTalkObject::End() {
  const Guard guard = MakeGuard();
  m_bPlaying = false;
  // The group's state is settled before anybody hears of it: the voices' stops reach the
  // sound system's listeners, the notices the host.
  std::vector<VCinemaTalkObject*>().swap(m_PlayList);
  ++m_spState->generation;
  ResetSituationSlots();
  StopPerFrame();
  TalkSoundClear();
  if (Gone(guard)) return;
  if (Vision::Editor.IsInEditor()) {
    VScaleformCall_cl close("onLoadCinemaTalk", "CloseSWF");
    SendCall(close);
    if (Gone(guard)) return;
  }
  TalkEndNotice(-1, -1, true);
}

void VGroupTalkObject::Skip() {
  const Guard guard = MakeGuard();
  // The lines still to come fade away; the walk stops when the host changes the group.
  const std::vector<VCinemaTalkObject*> rest =
      m_iCurrent >= 0 && m_iCurrent < (int)m_PlayList.size() ? std::vector<VCinemaTalkObject*>(m_PlayList.begin() + m_iCurrent, m_PlayList.end())
                                                            : std::vector<VCinemaTalkObject*>();
  for (VCinemaTalkObject* line : rest) {
    auto* situation = dynamic_cast<VSituationTalkObject*>(line);
    FadeawayTalk(line, situation ? situation->GetPosition() == 1 : true);
    if (Changed(guard)) return;
  }
  m_PlayList.clear();
  ++m_spState->generation;
  ResetSituationSlots();
  StopPerFrame();
  TalkSoundClear();
  if (Gone(guard)) return;
  TalkEndNotice(-1, -1, true);
}

void VGroupTalkObject::ResetSituationSlots() {
  m_bSituationActive[0] = m_bSituationActive[1] = false;
  m_iSituationTalk[0] = m_iSituationTalk[1] = -1;
}

void VGroupTalkObject::StartPerFrame() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VGroupTalkObject::StopPerFrame() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
}

bool VGroupTalkObject::GetTableIDNFaceType(VCinemaTalkObject* pLine, int& tableRow, int& face) {
  if (!pLine) return false;
  const int type = pLine->GetType();
  if (type != VCinemaTalkObject::TALK_OPERATION && type != VCinemaTalkObject::TALK_SITUATION) return false;
  const int entity = pLine->GetEntityType();
  tableRow = entity == VCinemaTalkObject::ENTITY_CHARACTER || entity == VCinemaTalkObject::ENTITY_DAWNSPIRIT ? m_iClass * 1000 : pLine->GetTableID();
  face = pLine->GetObjectFaceType();
  return true;
}

void VGroupTalkObject::SetProjcetDialogPath(const char* path) {
  char text[1024];
  snprintf(text, sizeof(text), "%s", path ? path : "");
  m_sProjectDialogPath = text;
}

// Voices.

VFmodEvent* VGroupTalkObject::CreateVoiceEvent(const char* name) {
  VFmodManager& manager = VFmodManager::GlobalManager();
  VFmodEvent* e = manager.CreateEventA(m_sProjectDialogPath, name, 4);
  if (!e) return nullptr;
  if (VFmodEventParameter* country = e->GetParameter("Country")) {
    const float value = manager.GetCountryParameterValue();
    const int result = country->SetValue(value);
    if (result != 0) Vision::Error.Warning("pEventObj->GetParameter(Arg1:%f) = %d", value, result);
  }
  return e;
}

VFmodEvent* VGroupTalkObject::MakeVoiceEvent(const char* name) {
  VFmodEvent* e = CreateVoiceEvent(name);
  if (!e) {
    Vision::Error.Warning("Not Found Talk Fmod Event [%s]", name);
    return nullptr;
  }
  e->SetName(name);
  const float volume = std::clamp(m_fVoiceVolume, 0.0f, 1.0f);
  e->SetProgramVolume(volume);
  e->SetMuted(volume == 0.0f);
  if (VisObject3D_cl* attach = m_AttachObject.Get()) {
    e->SetOwnerObject(attach);
    e->SetPosition(attach->GetPosition());
  }
  return e;
}

void VGroupTalkObject::AddTalkSound(const char* name, int) {
  if (!name) return;
  // Held for the start: the sound system's listeners may end the voices, or the group.
  VFmodEventPtr e;
  if (VTalkSound* existing = SearchTalkSound(name)) {
    // The voice speaks again: its event from its start, or a new one when the former
    // has ended and was let go.
    if (!existing->m_spEvent) existing->m_spEvent = MakeVoiceEvent(name);
    e = existing->m_spEvent;
    if (e) e->Start();
    return;
  }
  e = MakeVoiceEvent(name);
  if (!e) return;
  auto voice = std::make_unique<VTalkSound>(name);
  voice->m_spEvent = e;
  RefreshVoiceNames();
  m_pVoiceNames->byName.emplace(std::string_view(voice->m_sName.AsChar()), voice.get());
  m_Voices.push_back(std::move(voice));
  if (m_Voices.size() == 1) {
    m_bVoiceReady = false;
    m_fVoiceWait = 0.0f;
  }
  e->Start();  // its length reaches the line through the event callback
}

VTalkSound* VGroupTalkObject::SearchTalkSound(const char* name) { return name ? FindVoice(name) : nullptr; }

VTalkSound* VGroupTalkObject::FindVoice(const char* name) {
  RefreshVoiceNames();
  const auto it = m_pVoiceNames->byName.find(std::string_view(name));
  return it == m_pVoiceNames->byName.end() ? nullptr : it->second;
}

void VGroupTalkObject::RefreshVoiceNames() {
  VoiceNames& names = *m_pVoiceNames;
  const uint32_t writes = VTalkVoiceName::GetWriteCount();
  if (writes == names.writes) return;
  names.byName.clear();
  for (const auto& v : m_Voices) names.byName.emplace(std::string_view(v->m_sName.AsChar()), v.get());  // the first of a name stays
  names.writes = writes;
}

void VGroupTalkObject::TalkSoundClear() {
  // Taken out first: stopping raises the event callback, which looks at the voices.
  std::vector<std::unique_ptr<VTalkSound>> voices;
  voices.swap(m_Voices);
  m_pVoiceNames->byName.clear();
  for (auto& v : voices)
    if (v->m_spEvent && v->m_spEvent->IsPlaying()) v->m_spEvent->Stop(true);
}

void VGroupTalkObject::SetVoiceVolume(float volume) {
  if (!std::isfinite(volume)) return;
  m_fVoiceVolume = volume;
  const float v = std::clamp(volume, 0.0f, 1.0f);
  for (auto& voice : m_Voices) {
    if (!voice->m_spEvent || !voice->m_spEvent->IsPlaying()) continue;
    voice->m_spEvent->SetProgramVolume(v);
    voice->m_spEvent->SetMuted(v == 0.0f);
  }
}

float VGroupTalkObject::GetFmodEventPlayTime(const char* name, int) {
  if (!name || !*name) return 0.0f;
  VFmodEvent* e = CreateVoiceEvent(name);
  if (!e) return 0.0f;
  // As the event's information gives it: -1 for a looping event.
  const float ms = e->IsLooping() ? -1.0f : (float)VFmodEvent::ToMilliseconds(e->GetLength(), true);
  e->Remove();
  return ms;
}
