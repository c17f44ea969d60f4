#include "CutScene/Talk/VGroupTalkObject.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <tinyxml.h>
#include <typeinfo>
#include <unordered_map>

#include "Base/VNoThrow.h"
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
  // From here on the group takes no line and starts no play (a group not made by new
  // starts its deletion here): what the host does while it hears of the end below finds
  // nothing to play, and the lines Clear unlinks are all that name the group.
  m_bDeleting = true;
  // A host's exception there cannot go on from a destructor: it is reported, and the group
  // goes as usual (Base/VNoThrow.h).
  VNoThrow::Run("the destruction of a talk group (its movie closed)", [this] {
    VScaleformCall_cl close("onLoadCinemaTalk", "CloseSWF");
    SendCall(close, true);
  });
  VNoThrow::Run("the destruction of a talk group (its end)", [this] { End(); });
  VNoThrow::RunToEnd("the destruction of a talk group (its lines)", [this] { Clear(); });
  VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this);
  StopPerFrame();
  m_spState->alive = false;
}

void VGroupTalkObject::operator delete(VGroupTalkObject* pGroup, std::destroying_delete_t) {
  // The memory still holds the group while its destructors run: a delete from inside
  // them (a notice, a line's destructor) finds the deletion begun.
  if (pGroup->m_bDeleting) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : the talk group is being deleted already, it is deleted once");
    return;
  }
  pGroup->m_bDeleting = true;
  void* const whole = dynamic_cast<void*>(pGroup);
  pGroup->~VGroupTalkObject();
  ::operator delete(whole);
}

void VGroupTalkObject::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // What it calls may be a host's group kind's overrides; they are heard where they run
  // (the group's operations, its calls into lines): this mark stands for no code of its own.
  VDispatchScope callOut(VDispatchScope::HeardLater{});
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
    // A host's line may call back into the group: one at a time, as long as the play list
    // stands (a line leaving it changes it). What a line answers lives in the line, and
    // the event's name is held: neither is read once the host had its turn.
    const std::string held(name);
    const Guard guard = MakeGuard();
    for (size_t i = 0; i < m_VoiceIndexOthers.size(); ++i) {
      VCinemaTalkObject* line = m_VoiceIndexOthers[i];
      const char* voice = IntoLine([&] { return line->GetFmodEvent(); });
      if (Changed(guard)) return;
      if (!SameVoice(voice ? voice : "", held.c_str())) continue;  // a host's line may answer null: no voice
      IntoLine([&] { line->SetTime(time); });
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
  if (pLine->m_Link.m_pGroup) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : the line belongs to a talk group already, it is not taken again");
    return;
  }
  if (!pLine->m_Link.m_spLife->alive) {
    // Its deletion runs (the host gives the group a line from that line's destructor).
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : the line is being deleted, it is not taken");
    return;
  }
  // Refused and deleted: whoever gives a line gives it up. Nothing of the group is
  // touched after the log line (the host's output listener hears it) nor after the line's
  // destructor (host code) ran; a line deleted while the log line was heard is deleted once.
  const bool deleting = m_bDeleting;
  if (deleting || (int)m_Lines.size() >= MAX_LINES) {
    const std::shared_ptr<const VTalkLineLife> life = pLine->GetLife();
    if (deleting) CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : the talk group is being deleted, the line is not taken and is deleted");
    else CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : more than %d lines, the line is not taken", MAX_LINES);
    if (life->alive) IntoLine([&] { delete pLine; });
    return;
  }
  pLine->m_Link.m_pGroup = this;
  m_Lines.push_back(pLine);
}

void VGroupTalkObject::ForgetLine(VCinemaTalkObject* pLine) {
  // Not per frame: only when a host destroys a line of the group itself.
  const auto line = std::find(m_Lines.begin(), m_Lines.end(), pLine);
  if (line != m_Lines.end()) m_Lines.erase(line);
  const auto played = std::find(m_PlayList.begin(), m_PlayList.end(), pLine);
  if (played == m_PlayList.end()) return;
  const int index = (int)(played - m_PlayList.begin());
  m_PlayList.erase(played);
  if (index < m_iCurrent) --m_iCurrent;
  else if (index == m_iCurrent) m_eCurrent = CURRENT_LEFT;  // the line after it is at current now
  ++m_spState->generation;
}

void VGroupTalkObject::Clear() {
  // What it calls may be a host's group kind's overrides; they are heard where they run
  // (each line's deletion): this mark stands for no code of its own.
  VDispatchScope callOut(VDispatchScope::HeardLater{});
  // The lines leave the group first: whatever the host does while it hears of the end
  // (play again, even destroy the group) finds none of them. Each is held with its life
  // record: the host may delete a line while it hears of the end (it is no longer the
  // group's to forget), and so may the destructor of a line deleted here. A line gone
  // meanwhile (its deletion begun) is not deleted again. A line's destructor may clear
  // or delete the group too: nothing of the group is touched once the lines are taken.
  struct Entry {
    VCinemaTalkObject* line;
    std::shared_ptr<const VTalkLineLife> life;
  };
  std::vector<Entry> lines;
  lines.reserve(m_Lines.size());
  for (VCinemaTalkObject* line : m_Lines) {
    line->m_Link.m_pGroup = nullptr;  // deleted here, not forgotten one by one
    lines.push_back({line, line->GetLife()});
  }
  std::vector<VCinemaTalkObject*>().swap(m_Lines);
  ++m_spState->generation;
  ++m_spState->session;
  // The play list points into the lines: a playing group ends before they go. Its end
  // empties the play list before it calls anybody, and nothing of the group is touched
  // after it (the host may have destroyed the group): only the lines held here and their
  // life records.
  // Every line taken goes, whatever the host throws meanwhile (it is nobody else's): the
  // first exception goes on once they are gone.
  VFirstThrow throws;
  if (m_bPlaying || !m_PlayList.empty()) throws.Run("a talk group's clear (its end)", [this] { End(); });
  for (const Entry& e : lines) {
    bool deleted = false;
    for (int run = 0; run < VNoThrow::MAX_RUNS && !deleted; ++run) {
      // Gone, or given to a group by the host meanwhile (that group owns it now).
      if (!e.life->alive || e.line->m_Link.m_pGroup) break;
      throws.Run("a talk group's clear (a line deleted)", [&] {
        IntoLine([&] {
          deleted = true;
          delete e.line;
        });
      });
    }
  }
  throws.Rethrow();
}

bool VGroupTalkObject::LoadXML(const char* file) {
  if (m_bDeleting) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk load failed : [%s] the talk group is being deleted", file ? file : "");
    return false;
  }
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
    std::unique_ptr<VCinemaTalkObject> made;
    int type = 0;
    if (kind && strcmp(kind, "VSituationTalk") == 0) made.reset(new VSituationTalkObject()), type = VCinemaTalkObject::TALK_SITUATION;
    else if (kind && strcmp(kind, "VOperationTalk") == 0) made.reset(new VOperationTalkObject()), type = VCinemaTalkObject::TALK_OPERATION;
    if (!made) continue;  // another kind makes no line
    // The line reads itself through its virtuals (calls out): a host's exception there goes on
    // with the line, which nobody else knows of yet, deleted; a line deleted there is not kept.
    const std::shared_ptr<const VTalkLineLife> life = made->GetLife();
    made->LoadXML(group, type, e);
    if (!life->alive) {
      (void)made.release();  // it went already
      continue;
    }
    VCinemaTalkObject* const line = made.release();
    line->m_Link.m_pGroup = this;
    m_Lines.push_back(line);
  }
  return true;
}

bool VGroupTalkObject::SaveXML(const char* file) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  TiXmlElement* root = new TiXmlElement("Cinematalk_Test");
  doc.LinkEndChild(root);
  // The lines as they are now, with their life records: a host's line kind may end any
  // of them (or the group) while it writes itself. A line that goes is not written; a
  // group that goes writes nothing.
  const CallOut call(*this);
  const Guard& guard = call.guard;
  std::vector<std::pair<VCinemaTalkObject*, std::shared_ptr<const VTalkLineLife>>> lines;
  lines.reserve(m_Lines.size());
  for (VCinemaTalkObject* line : m_Lines) lines.emplace_back(line, line->GetLife());
  for (const auto& entry : lines) {
    VCinemaTalkObject* const line = entry.first;
    const std::shared_ptr<const VTalkLineLife>& life = entry.second;
    if (!life->alive) continue;
    const int group = IntoLine([&] { return line->GetGroupID(); });
    if (Gone(guard)) return false;
    if (!life->alive) continue;
    TiXmlElement* e = new TiXmlElement("VCinemaTalk");
    e->SetAttribute("CinemaTalk_GroupID", group);
    root->LinkEndChild(e);
    IntoLine([&] { line->SaveXML(e); });
    if (Gone(guard)) return false;
    if (!life->alive) root->RemoveChild(e);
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
  CallOut call(*this);  // what it calls may be a host's group kind's overrides
  Guard& guard = call.guard;
  if (m_bDeleting) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : the talk group is being deleted, group %d is not played", group);
    return;
  }
  // Held weakly from here: the host may take it away while it is asked below (a quest's
  // notice, the editor's functions, a line's own code).
  const VWeakRef<VisObject3D_cl> attach(pAttach);
  const bool editor = Vision::Editor.IsInEditor();
  struct Entry {
    VCinemaTalkObject* line;
    std::shared_ptr<const VTalkLineLife> life;
    int step;
  };
  // The lines as they are now, with their life records: a host's line kind (or the host,
  // from a notice) may end any of them, or the group, while it is asked. A line that
  // goes is left out; when the group goes, or the host starts, ends or clears it, this
  // play stops.
  std::vector<Entry> all;
  all.reserve(m_Lines.size());
  for (VCinemaTalkObject* line : m_Lines) all.push_back({line, line->GetLife(), 0});
  std::vector<Entry> lines;
  for (const Entry& e : all) {
    if (!e.life->alive) continue;
    const Guard g{guard.state, guard.generation, guard.session, e.life};
    const int lineGroup = IntoLine([&] { return e.line->GetGroupID(); });
    if (Lost(g)) return;
    if (Stopped(g) || lineGroup != group) continue;
    e.line->InitTime();
    if (editor) {
      FirstSwfLoad();
      if (Lost(g)) return;
      if (Stopped(g)) continue;
    } else {
      const int quest = IntoLine([&] { return e.line->GetQuestID(); });
      if (Lost(g)) return;
      if (Stopped(g)) continue;
      if (quest >= 1) {
        const int condition = IntoLine([&] { return e.line->GetQuestConditionID(); });
        if (Lost(g)) return;
        if (Stopped(g)) continue;
        VQuest_cl query(quest, condition);
        QuenvarelCallbacks::Callbacks.OnQuest.TriggerCallbacks(&query);
        if (Lost(g)) return;  // the host changed the group while answering
        if (Stopped(g) || strcmp(query.m_sAnswer, "0") == 0) continue;
      }
    }
    lines.push_back(e);
  }
  if (lines.empty()) return;
  if (m_bPlaying) {
    // The group's own skip starts a session; what the host does while it hears of it
    // (clear the group, give its lines to another group) is found below.
    Skip();
    if (Gone(guard)) return;
    Rearm(guard);
  }
  if (editor) {
    VScaleformCall_cl clean("onLoadCinemaTalk", "CleanSWF");
    SendCall(clean);
    if (Lost(guard)) return;
  }
  // A line still to play is one of the group's: cleared while the running play was
  // skipped, a line is deleted or (given to another group) no longer the group's to play.
  const auto left = [this](const Entry& e) { return !e.life->alive || e.line->m_Link.m_pGroup != this; };
  // The steps are read once, before the order is made: ordering calls nobody.
  for (Entry& e : lines) {
    if (left(e)) continue;
    e.step = IntoLine([&] { return e.line->GetStep(); });
    if (Lost(guard)) return;
  }
  // Lines the host let go meanwhile (the lines cleared among them) do not play.
  std::erase_if(lines, left);
  if (lines.empty()) return;
  m_iClass = iClass;
  m_bPlaying = true;
  m_bOperation = bOperation;
  m_iCurrent = 0;
  m_eCurrent = CURRENT_RUNS;
  m_AttachObject = attach;  // none, when it went meanwhile
  std::sort(lines.begin(), lines.end(), [](const Entry& a, const Entry& b) { return a.step < b.step; });
  if (bRandom) {
    const Entry one = lines[(size_t)(WinCRT::rand() % (int)lines.size())];
    lines.assign(1, one);
  }
  m_PlayList.clear();
  m_PlayList.reserve(lines.size());
  for (const Entry& e : lines) m_PlayList.push_back(e.line);
  ++m_spState->generation;
  ++m_spState->session;
  Rearm(guard);
  StartTalk(m_PlayList[0]);
  if (Lost(guard)) return;
  StartPerFrame(guard);
}

bool VGroupTalkObject::StartTalk(VCinemaTalkObject* pLine) {
  const CallOut call(*this, pLine);  // what it calls may be a host's group kind's overrides
  const Guard& guard = call.guard;
  if (!pLine || m_bDeleting) return false;
  const int type = IntoLine([&] { return pLine->GetType(); });
  if (Stopped(guard)) return false;
  if (type == VCinemaTalkObject::TALK_SITUATION) return StartSituationTalk(pLine);
  if (type == VCinemaTalkObject::TALK_OPERATION) return StartOperationTalk(pLine);
  return false;
}

bool VGroupTalkObject::ReadPosition(VCinemaTalkObject* pLine, const Guard& guard, int& position) {
  position = -1;
  auto* situation = dynamic_cast<VSituationTalkObject*>(pLine);
  if (!situation) return true;
  const int value = IntoLine([&] { return situation->GetPosition(); });
  if (Stopped(guard)) return false;
  position = value;
  return true;
}

// Every value of the line is read once, and after every call into the line or out of the
// group the group looks whether it, and the line, are still there to go on with.
bool VGroupTalkObject::StartOperationTalk(VCinemaTalkObject* pLine) {
  const CallOut call(*this, pLine);  // what it calls may be a host's group kind's overrides
  const Guard& guard = call.guard;
  if (!pLine || m_bDeleting) return false;
  int row = 0, face = 0;
  const bool known = GetTableIDNFaceType(pLine, row, face);
  if (Stopped(guard) || !known) return false;
  const int entity = IntoLine([&] { return pLine->GetEntityType(); });
  if (Stopped(guard)) return false;
  const VString path = GetFlashPath(row, entity, 2);
  if (Stopped(guard)) return false;
  const float time = IntoLine([&] { return pLine->GetTime(); });
  if (Stopped(guard)) return false;
  const int id = IntoLine([&] { return pLine->GetID(); });
  if (Stopped(guard)) return false;
  SetOperation(m_bOperation, path, time, face, id, true);
  if (Stopped(guard)) return false;
  const int text = IntoLine([&] { return pLine->GetSituationStringID(); });
  if (Stopped(guard)) return false;
  TalkOnChatting(text, pLine, true, time);
  if (Stopped(guard)) return false;
  const char* name = IntoLine([&] { return pLine->GetFmodEvent(); });
  if (Stopped(guard)) return false;
  const VString voice = name;
  if (!voice.IsEmpty()) AddTalkSound(voice, m_iClass);
  return !Stopped(guard);
}

bool VGroupTalkObject::StartSituationTalk(VCinemaTalkObject* pLine) {
  const CallOut call(*this, pLine);  // what it calls may be a host's group kind's overrides
  const Guard& guard = call.guard;
  if (!pLine || m_bDeleting) return false;
  int row = 0, face = 0;
  const bool known = GetTableIDNFaceType(pLine, row, face);
  if (Stopped(guard) || !known) return false;
  const int entity = IntoLine([&] { return pLine->GetEntityType(); });
  if (Stopped(guard)) return false;
  const VString path = GetFlashPath(row, entity, 3);
  if (Stopped(guard)) return false;
  const int textID = IntoLine([&] { return pLine->GetSituationStringID(); });
  if (Stopped(guard)) return false;
  std::u16string text, name;
  GetTalkString(textID, entity, m_iClass, text);
  if (Stopped(guard)) return false;
  GetSpeakerName(entity, row, name);
  if (Stopped(guard)) return false;
  int position = -1;
  if (!ReadPosition(pLine, guard, position)) return false;
  const int kind = entity == VCinemaTalkObject::ENTITY_MOB ? 2 : entity == VCinemaTalkObject::ENTITY_NPC ? 1 : 0;
  const int id = IntoLine([&] { return pLine->GetID(); });
  if (Stopped(guard)) return false;
  SetSituation(position == 1, kind, path, text.c_str(), face, name.c_str(), id);
  if (Stopped(guard)) return false;
  TalkOnChatting(textID, pLine, false, 0.0f);
  if (Stopped(guard)) return false;
  const char* voiceName = IntoLine([&] { return pLine->GetFmodEvent(); });
  if (Stopped(guard)) return false;
  const VString voice = voiceName;
  if (!voice.IsEmpty()) AddTalkSound(voice, m_iClass);
  if (Stopped(guard)) return false;
  SetSituationText(text.c_str(), face);
  return !Stopped(guard);
}

void VGroupTalkObject::SituationBegin(int talkID, bool bRight) {
  const int slot = bRight ? 1 : 0;
  m_bSituationActive[slot] = true;
  m_iSituationTalk[slot] = talkID;
}

void VGroupTalkObject::Update() {
  CallOut call(*this);  // what it calls may be a host's group kind's overrides
  Guard& guard = call.guard;
  if (!m_bPlaying) return;
  if (m_eCurrent != CURRENT_RUNS) {
    // The running line faded, or left the group, while the host was called: the group
    // goes on with the line after it.
    StartNext(guard);
    return;
  }
  if (m_PlayList.empty() || m_iCurrent < 0 || m_iCurrent >= (int)m_PlayList.size()) return;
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
  guard.line = line->GetLife();  // the running line's record, from before its first call
  const bool over = IntoLine([&] { return line->OnUpdate(dt); });
  if (Stopped(guard)) return;
  if (!over) {
    UpdateTalk(line);
    return;
  }
  const int type = IntoLine([&] { return line->GetType(); });
  if (Stopped(guard)) return;
  bool right = true;
  if (type == VCinemaTalkObject::TALK_SITUATION) {
    int position = -1;
    if (!ReadPosition(line, guard, position)) return;
    if (position >= 0) right = position == 1;
  }
  // Settled before the host hears of it: whatever it does then, the line does not fade again.
  m_eCurrent = CURRENT_FADED;
  FadeawayTalk(line, right);
  if (Lost(guard)) return;
  StartNext(guard);
}

void VGroupTalkObject::StartNext(const Guard& guard) {
  // Only Lost is read here: the running line may be gone, the play list changed.
  const int next = m_eCurrent == CURRENT_FADED ? m_iCurrent + 1 : m_iCurrent;
  m_eCurrent = CURRENT_RUNS;
  if (next < 0 || next >= (int)m_PlayList.size()) {
    End();
    return;
  }
  m_iCurrent = next;
  while (m_iCurrent < (int)m_PlayList.size()) {
    const bool started = StartTalk(m_PlayList[(size_t)m_iCurrent]);
    if (Lost(guard)) return;
    if (m_eCurrent == CURRENT_LEFT) {
      // The line left while it started: the line after it is at current now; none
      // follows, and the group ends.
      m_eCurrent = CURRENT_RUNS;
      if (m_iCurrent >= (int)m_PlayList.size()) End();
      if (Lost(guard)) return;
      continue;
    }
    if (started) return;
    ++m_iCurrent;  // a line that does not start is passed over
  }
}

void VGroupTalkObject::FadeawayTalk(VCinemaTalkObject* pLine, bool bRight) {
  if (!pLine) return;
  const CallOut call(*this, pLine);
  const Guard& guard = call.guard;
  const int groupID = IntoLine([&] { return pLine->GetGroupID(); });
  if (Stopped(guard)) return;
  const int talkID = IntoLine([&] { return pLine->GetID(); });
  if (Stopped(guard)) return;
  const int type = IntoLine([&] { return pLine->GetType(); });
  if (Stopped(guard)) return;
  if (type == VCinemaTalkObject::TALK_SITUATION) {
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
  // A group the host ended (or played again) meanwhile tells of no line any more.
  if (Lost(guard)) return;
  TalkEndNotice(groupID, talkID, false);
}

void VGroupTalkObject::End() {
  CallOut call(*this);  // what it calls may be a host's group kind's overrides
  Guard& guard = call.guard;
  m_bPlaying = false;
  // The group's state is settled before anybody hears of it: the voices' stops reach the
  // sound system's listeners, the notices the host.
  ResetPlayState();
  ++m_spState->session;
  StopPerFrame();
  Rearm(guard);
  TalkSoundClear();
  if (Lost(guard)) return;  // gone, or the host played or ended the group again meanwhile
  if (Vision::Editor.IsInEditor()) {
    VScaleformCall_cl close("onLoadCinemaTalk", "CloseSWF");
    SendCall(close);
    if (Lost(guard)) return;
  }
  TalkEndNotice(-1, -1, true);
}

void VGroupTalkObject::Skip() {
  CallOut call(*this);  // what it calls may be a host's group kind's overrides
  Guard& guard = call.guard;
  // The lines still to come fade away (not the running line when it has faded already).
  // The walk passes over a line the host let go, and stops when the host lets the group
  // go, or starts, ends or clears it.
  struct Entry {
    VCinemaTalkObject* line;
    std::shared_ptr<const VTalkLineLife> life;
  };
  std::vector<Entry> rest;
  const int first = std::max(0, m_iCurrent + (m_eCurrent == CURRENT_FADED ? 1 : 0));
  for (int i = first; i < (int)m_PlayList.size(); ++i) rest.push_back({m_PlayList[(size_t)i], m_PlayList[(size_t)i]->GetLife()});
  for (const Entry& e : rest) {
    if (!e.life->alive) continue;
    const Guard g{guard.state, guard.generation, guard.session, e.life};
    int position = -1;
    if (!ReadPosition(e.line, g, position)) {
      if (Lost(g)) return;
      continue;
    }
    FadeawayTalk(e.line, position >= 0 ? position == 1 : true);
    if (Lost(guard)) return;
  }
  ResetPlayState();
  ++m_spState->session;
  StopPerFrame();
  Rearm(guard);
  TalkSoundClear();
  if (Lost(guard)) return;
  TalkEndNotice(-1, -1, true);
}

void VGroupTalkObject::ResetSituationSlots() {
  m_bSituationActive[0] = m_bSituationActive[1] = false;
  m_iSituationTalk[0] = m_iSituationTalk[1] = -1;
}

void VGroupTalkObject::ResetPlayState() {
  std::vector<VCinemaTalkObject*>().swap(m_PlayList);
  ++m_spState->generation;
  m_eCurrent = CURRENT_RUNS;
  ResetSituationSlots();
}

void VGroupTalkObject::StartPerFrame(const Guard& guard) {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  if (Lost(guard)) return;  // a group deleted or ended while its key was asked
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
}

void VGroupTalkObject::StopPerFrame() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
}

bool VGroupTalkObject::GetTableIDNFaceType(VCinemaTalkObject* pLine, int& tableRow, int& face) {
  if (!pLine) return false;
  const CallOut call(*this, pLine);
  const Guard& guard = call.guard;
  const int type = IntoLine([&] { return pLine->GetType(); });
  if (Stopped(guard)) return false;
  if (type != VCinemaTalkObject::TALK_OPERATION && type != VCinemaTalkObject::TALK_SITUATION) return false;
  const int entity = IntoLine([&] { return pLine->GetEntityType(); });
  if (Stopped(guard)) return false;
  int row = 0;
  if (entity == VCinemaTalkObject::ENTITY_CHARACTER || entity == VCinemaTalkObject::ENTITY_DAWNSPIRIT) {
    row = m_iClass * 1000;
  } else {
    row = IntoLine([&] { return pLine->GetTableID(); });
    if (Stopped(guard)) return false;
  }
  const int faceType = IntoLine([&] { return pLine->GetObjectFaceType(); });
  if (Stopped(guard)) return false;
  tableRow = row;
  face = faceType;
  return true;
}

void VGroupTalkObject::SetProjcetDialogPath(const char* path) {
  char text[1024];
  snprintf(text, sizeof(text), "%s", path ? path : "");
  m_sProjectDialogPath = text;
}

// Voices.

VFmodEventPtr VGroupTalkObject::CreateVoiceEvent(const char* name) {
  VFmodManager& manager = VFmodManager::GlobalManager();
  // Held: the warning below reaches the host, who may remove the manager's events.
  VFmodEventPtr e = manager.CreateEventA(m_sProjectDialogPath, name, 4);
  if (!e) return nullptr;
  if (VFmodEventParameter* country = e->GetParameter("Country")) {
    const float value = manager.GetCountryParameterValue();
    const int result = country->SetValue(value);
    if (result != 0) Vision::Error.Warning("pEventObj->GetParameter(Arg1:%f) = %d", value, result);
  }
  return e;
}

VFmodEventPtr VGroupTalkObject::MakeVoiceEvent(const char* name, const Guard& guard) {
  // Making the event may warn (a project that does not load, a "Country" value the event
  // refuses, an event the project lacks), and the host hears warnings: a group it let go,
  // started, ended or cleared meanwhile makes no voice (an event made is given back).
  VFmodEventPtr e = CreateVoiceEvent(name);
  if (Lost(guard)) {
    if (e) e->Remove();
    return nullptr;
  }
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
  // The voice's lookups may be a host's group kind's override: a group it let go,
  // started, ended or cleared there starts no voice, and its callers stop too.
  const CallOut call(*this);
  const Guard& guard = call.guard;
  if (!name || m_bDeleting) return;  // a group that is being deleted starts no voice
  // Held for the start: the sound system's listeners may end the voices, or the group.
  VFmodEventPtr e;
  VTalkSound* voice = SearchTalkSound(name);
  if (Lost(guard)) return;
  if (voice && voice->m_spEvent) {
    e = voice->m_spEvent;  // the voice speaks again: its event from its start
  } else {
    // A new voice, or one whose former event has ended and was let go: a new event.
    // Making it may warn, and the host hears warnings: a group it let go, started, ended
    // or cleared meanwhile starts no voice, and the voice is looked up again (the host
    // may have taken the voices away, or spoken this one: its event stays the voice's).
    e = MakeVoiceEvent(name, guard);
    if (Lost(guard) || !e) return;
    voice = SearchTalkSound(name);
    if (Lost(guard)) {
      e->Remove();  // made for a voice that is not started
      return;
    }
    if (voice && voice->m_spEvent) {
      e->Remove();
      e = voice->m_spEvent;
    } else if (voice) {
      voice->m_spEvent = e;
    } else {
      auto added = std::make_unique<VTalkSound>(name);
      added->m_spEvent = e;
      RefreshVoiceNames();
      m_pVoiceNames->byName.emplace(std::string_view(added->m_sName.AsChar()), added.get());
      m_Voices.push_back(std::move(added));
      if (m_Voices.size() == 1) {
        m_bVoiceReady = false;
        m_fVoiceWait = 0.0f;
      }
    }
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
  // Taken out first: stopping raises the event callback, which looks at the voices. Every
  // voice taken is stopped, whatever a listener throws as one stops (nobody else would stop
  // it): the first exception goes on once all were, a later one is reported as a warning.
  std::vector<std::unique_ptr<VTalkSound>> voices;
  voices.swap(m_Voices);
  m_pVoiceNames->byName.clear();
  VFirstThrow throws;
  for (auto& v : voices)
    if (v->m_spEvent && v->m_spEvent->IsPlaying())
      throws.Run("a talk group's voices stopped (a voice)", [&v] { v->m_spEvent->Stop(true); });
  throws.Rethrow();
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
  const VFmodEventPtr e = CreateVoiceEvent(name);
  if (!e) return 0.0f;
  // As the event's information gives it: -1 for a looping event.
  const float ms = e->IsLooping() ? -1.0f : (float)VFmodEvent::ToMilliseconds(e->GetLength(), true);
  e->Remove();
  return ms;
}
