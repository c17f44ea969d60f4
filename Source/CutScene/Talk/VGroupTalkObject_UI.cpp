// The talk group's boundary with the host: calls of the dialogue user interface,
// table queries and notices.
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include "Base/VLocale.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Vision.h"

namespace {
constexpr const char* kTarget = "onLoadCinemaTalk";
}  // namespace

bool VGroupTalkObject::ToWideBuffer(const char* text, std::u16string& out) {
  if (!VLocale::VMultiByteToWideChar(text ? text : "", out)) {
    CDebugLog::GetInstance()->ShowLog(0, "CinemaTalk : a text of %zu bytes does not convert from code page %d", text ? strlen(text) : (size_t)0,
                                      VLocale::GetCurrentCodePage());
    out.clear();
    return false;
  }
  size_t n = out.size();
  if (n > (size_t)WIDE_BUFFER - 1) {
    n = WIDE_BUFFER - 1;
    // Never half a surrogate pair.
    if (out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF) --n;
    out.resize(n);
  }
  return true;
}

void VGroupTalkObject::SendCall(VScaleformCall_cl& call, bool bAlwaysHub) {
  if (!bAlwaysHub && Vision::Editor.IsInEditor()) {
    // The editor's function is host code, as a hub member's handlers are.
    if (m_pUICall) {
      VDispatchScope scope;
      m_pUICall(&call);
    }
    return;
  }
  QuenvarelCallbacks::Callbacks.OnScaleformCall.TriggerCallbacks(&call);
}

VString VGroupTalkObject::QueryTableNarrow(const char* table, int row, const char* column) {
  if (Vision::Editor.IsInEditor()) {
    VDispatchScope scope;  // the editor's function is host code
    const char* text = m_pTableQuery ? m_pTableQuery(table, row, column) : nullptr;
    return VString(text ? text : "");
  }
  VTableData_cl query(table, row, column, "");
  QuenvarelCallbacks::Callbacks.OnTableData.TriggerCallbacks(&query);
  return query.m_sAnswer;
}

void VGroupTalkObject::QueryTableWide(const char* table, int row, const char* column, std::u16string& out) {
  out.clear();
  if (Vision::Editor.IsInEditor()) {
    std::string kept;  // the answer is valid until the function's next call
    {
      VDispatchScope scope;  // the editor's function is host code
      const char* text = m_pTableQuery ? m_pTableQuery(table, row, column) : nullptr;
      kept = text ? text : "";
    }
    ToWideBuffer(kept.c_str(), out);
    return;
  }
  VTableData_cl query(table, row, column, "");
  QuenvarelCallbacks::Callbacks.OnTableData.TriggerCallbacks(&query);
  out = query.m_wsAnswer;
}

void VGroupTalkObject::TalkEndNotice(int groupID, int talkID, bool bWhole) {
  VTalkEnd_cl notice(groupID, talkID, bWhole);
  QuenvarelCallbacks::Callbacks.OnTalkEnd.TriggerCallbacks(&notice);
}

void VGroupTalkObject::SetOperation(bool bFlag, const char* path, float time, int face, int talkID, bool bLast) {
  // The log line reaches the host's output listener: a group it let go, started, ended
  // or cleared meanwhile shows nothing more.
  const CallOut callOut(*this);
  CDebugLog::GetInstance()->ShowLog(2, "New CinemaTalk Report [SetOperation] : (%d, %s, %f, %d, %d, %d)", bFlag, path ? path : "", time, face,
                                    talkID, bLast);
  if (Lost(callOut.guard)) return;
  VScaleformCall_cl call(kTarget, "SetOperation");
  call.AddBool(bFlag);
  call.AddString(path);
  call.AddFloat(time);
  call.AddInt(face);
  call.AddInt(talkID);
  call.AddBool(bLast);
  SendCall(call);
}

void VGroupTalkObject::SetOperationMouseControl(int value, bool bFlag) {
  VScaleformCall_cl call(kTarget, "SetOperationMouseControl");
  call.AddInt(value);
  call.AddBool(bFlag);
  SendCall(call);
}

void VGroupTalkObject::SetSituation(bool bRight, int kind, const char* path, const char16_t* text, int face, const char16_t* name, int talkID) {
  const CallOut callOut(*this);  // what it calls may be a host's group kind's overrides
  VScaleformCall_cl call(kTarget, "SetSituation");
  call.AddInt(kind);
  call.AddString(path);
  call.AddWString(text);
  call.AddInt(face);
  call.AddWString(name);
  SendCall(call);
  if (Lost(callOut.guard)) return;
  SituationBegin(talkID, bRight);
}

void VGroupTalkObject::SetSituationText(const char16_t* text, int face) {
  VScaleformCall_cl call(kTarget, "SetSituationText");
  call.AddWString(text);
  call.AddInt(face);
  SendCall(call);
}

void VGroupTalkObject::TalkOnChatting(int textID, VCinemaTalkObject* pLine, bool bFlag, float time) {
  if (!pLine) return;
  const CallOut call(*this, pLine);
  const Guard& guard = call.guard;
  VTalkOnChatting_cl notice;
  notice.m_iSituationStringID = textID;
  notice.m_iEntityType = IntoLine([&] { return pLine->GetEntityType(); });
  if (Stopped(guard)) return;
  notice.m_iTableID = IntoLine([&] { return pLine->GetTableID(); });
  if (Stopped(guard)) return;
  notice.m_bOperation = bFlag;
  notice.m_fTime = time;
  QuenvarelCallbacks::Callbacks.OnTalkChatting.TriggerCallbacks(&notice);
}

const char* VGroupTalkObject::GetFlashPath(int row, int entityType, int talkKind) {
  m_sFlashPath = "";
  const char* table = nullptr;
  const char* column = nullptr;
  const bool operation = talkKind == 2;
  switch (entityType) {
    case VCinemaTalkObject::ENTITY_CHARACTER:
      table = "tb_Character_Info", column = operation ? "Character_Operation_SWF" : "Character_Situation_SWF";
      break;
    case VCinemaTalkObject::ENTITY_MOB:
      table = "tb_Monster", column = operation ? "Monster_Operation_SWF" : "Monster_Situation_SWF";
      break;
    case VCinemaTalkObject::ENTITY_NPC:
      table = "tb_NPC", column = operation ? "NPC_Operation_SWF" : "NPC_Situation_SWF";
      break;
    case VCinemaTalkObject::ENTITY_DAWNSPIRIT:
      table = "tb_Character_Info", column = operation ? nullptr : "DawnSpirit_Situation_SWF";
      break;
    default:
      return m_sFlashPath.AsChar();
  }
  const bool editor = Vision::Editor.IsInEditor();
  const CallOut call(*this);
  VString answer = column ? QueryTableNarrow(table, row, column) : VString();
  if (Gone(call.guard)) return "";  // the host (or the editor's function) let the group go meanwhile
  if (editor) answer += ".gfx";
  m_sFlashPath = answer;
  return m_sFlashPath.AsChar();
}

void VGroupTalkObject::GetTalkString(int textID, int entityType, int iClass, std::u16string& out) {
  out.clear();
  char column[32];
  switch (entityType) {
    case VCinemaTalkObject::ENTITY_CHARACTER:
    case VCinemaTalkObject::ENTITY_DAWNSPIRIT:
      snprintf(column, sizeof(column), "PC%d_String", iClass);
      break;
    case VCinemaTalkObject::ENTITY_MOB:
      snprintf(column, sizeof(column), "MOB_String");
      break;
    case VCinemaTalkObject::ENTITY_NPC:
      snprintf(column, sizeof(column), "NPC_String");
      break;
    default:
      return;
  }
  QueryTableWide("tb_Cinema_String", textID, column, out);
}

void VGroupTalkObject::GetSpeakerName(int entityType, int row, std::u16string& out) {
  if (entityType == VCinemaTalkObject::ENTITY_MOB) QueryTableWide("tb_Monster_script", row, "Monster_Name_D", out);
  else QueryTableWide("tb_NPC_Script", row, "NPC_Name_D", out);
}

void VGroupTalkObject::FirstSwfLoad() {
  const CallOut call(*this);  // what it calls may be a host's group kind's overrides
  const Guard& guard = call.guard;
  std::vector<std::string> opened;  // few distinct movies: a list
  // The lines as they are now, with their life records: a host's line kind (or the host,
  // from a call) may end any of them, or the group, while it is asked. A line that goes
  // is passed over; when the group goes, or the host starts, ends or clears it, the
  // loading stops.
  std::vector<std::pair<VCinemaTalkObject*, std::shared_ptr<const VTalkLineLife>>> lines;
  lines.reserve(m_Lines.size());
  for (VCinemaTalkObject* line : m_Lines) lines.emplace_back(line, line->GetLife());
  for (const auto& entry : lines) {
    VCinemaTalkObject* const line = entry.first;
    const std::shared_ptr<const VTalkLineLife>& life = entry.second;
    if (!life->alive) continue;
    const Guard g{guard.state, guard.generation, guard.session, life};
    const int episode = IntoLine([&] { return line->GetEpisodeNumber(); });
    if (Lost(g)) return;
    if (Stopped(g)) continue;
    if (episode >= 1 && m_iEpisodeNo >= 1 && episode != m_iEpisodeNo) continue;
    const char* name = IntoLine([&] { return line->GetFmodEvent(); });
    if (Lost(g)) return;
    if (Stopped(g)) continue;
    const VString voice = name;
    const float length = GetFmodEventPlayTime(voice, m_iClass);
    if (Lost(g)) return;
    if (Stopped(g)) continue;
    IntoLine([&] { line->SetTime(length * 0.001f); });
    if (Lost(g)) return;
    if (Stopped(g)) continue;
    int row = 0, face = 0;
    const bool known = GetTableIDNFaceType(line, row, face);
    if (Lost(g)) return;
    if (Stopped(g) || !known) continue;
    const int entity = IntoLine([&] { return line->GetEntityType(); });
    if (Lost(g)) return;
    if (Stopped(g)) continue;
    const int type = IntoLine([&] { return line->GetType(); });
    if (Lost(g)) return;
    if (Stopped(g)) continue;
    const char* flash = GetFlashPath(row, entity, type == VCinemaTalkObject::TALK_OPERATION ? 2 : 3);
    if (Lost(g)) return;
    const std::string path = flash ? flash : "";  // a host's kind may answer null: no path, as an empty one
    if (std::find(opened.begin(), opened.end(), path) != opened.end()) continue;
    opened.push_back(path);
    std::u16string wide;
    ToWideBuffer(path.c_str(), wide);  // a name that does not convert gives a log line (the host hears it)
    if (Lost(g)) return;
    VScaleformCall_cl call(kTarget, "OpenSWF");
    call.AddWString(wide.c_str());
    SendCall(call);
    if (Lost(g)) return;
  }
}
