#include "HostTalk.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "CutScene/VCinemaTalkObject.h"
#include "CutScene/VGroupTalkObject.h"
#include "HostTimeline.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodManager.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

namespace {
QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }

// The game's tables as far as the harbour talk asks them.
struct TableRow {
  const char* table;
  int row;
  const char* column;
  const char* narrow;    // movie file names
  const char16_t* wide;  // texts and names
};
const TableRow kTables[] = {
    {"tb_NPC", 31, "NPC_Situation_SWF", "UI\\Talk\\Ama_Situation.gfx", nullptr},
    {"tb_NPC", 31, "NPC_Operation_SWF", "UI\\Talk\\Ama_Operation.gfx", nullptr},
    {"tb_Character_Info", 2000, "Character_Situation_SWF", "UI\\Talk\\Player_Situation.gfx", nullptr},
    {"tb_Cinema_String", 5001, "NPC_String", nullptr, u"The tide turns at dusk."},
    {"tb_Cinema_String", 5002, "PC2_String", nullptr, u"Then we sail at dusk."},
    {"tb_Cinema_String", 5003, "NPC_String", nullptr, u"Mind the reef."},
    {"tb_NPC_Script", 31, "NPC_Name_D", nullptr, u"Ama"},
    {"tb_NPC_Script", 2000, "NPC_Name_D", nullptr, u"Wanderer"},
};

std::string Ascii(const std::u16string& w) {
  std::string s;
  for (char16_t c : w) s += c < 0x80 ? (char)c : '?';
  return s;
}
}  // namespace

bool HostTalk::Handle(IVisCallbackDataObject_cl* data) {
  VCallback* sender = data->m_pSender;
  if (sender == &Hub().OnTableData) {
    auto* q = static_cast<VTableData_cl*>(data);
    for (const TableRow& r : kTables) {
      if (strcmp(q->m_sTableName, r.table) != 0 || q->m_iRowID != r.row || strcmp(q->m_sColumnName, r.column) != 0) continue;
      if (r.narrow) q->m_sAnswer = r.narrow;
      if (r.wide) q->m_wsAnswer = r.wide;
    }
    HostTimeline::Event("OnTableData: %s row %d column %s: the host answers \"%s\"%s%s%s", q->m_sTableName.AsChar(), q->m_iRowID,
                        q->m_sColumnName.AsChar(), q->m_sAnswer.AsChar(), q->m_wsAnswer.empty() ? "" : " and \"",
                        Ascii(q->m_wsAnswer).c_str(), q->m_wsAnswer.empty() ? "" : "\"");
    return true;
  }
  if (sender == &Hub().OnScaleformCall) {
    auto* c = static_cast<VScaleformCall_cl*>(data);
    std::string args;
    for (const VScaleformArg& a : c->m_Args) {
      static const char* const kKinds[] = {"float", "?", "string", "wstring", "bool", "?", "int"};
      const char* kind = a.m_iKind >= 0 && a.m_iKind <= 6 ? kKinds[a.m_iKind] : "?";
      args += std::string(args.empty() ? "" : ", ") + kind + " \"" +
              (a.m_iKind == VScaleformArg::KIND_WSTRING ? Ascii(a.m_wsValue) : std::string(a.m_sValue.AsChar())) + "\"";
    }
    HostTimeline::Event("OnScaleformCall: %s.%s(%s)", c->m_sTargetMovie.AsChar(), c->m_sFunctionName.AsChar(), args.c_str());
    return true;
  }
  if (sender == &Hub().OnTalkChatting) {
    auto* t = static_cast<VTalkOnChatting_cl*>(data);
    HostTimeline::Event("OnTalkChatting: text %d, speaker kind %d, table %d, flag %d, time %.3f", t->m_iSituationStringID, t->m_iEntityType,
                        t->m_iTableID, t->m_bOperation, t->m_fTime);
    return true;
  }
  if (sender == &Hub().OnQuest) {
    auto* q = static_cast<VQuest_cl*>(data);
    q->m_sAnswer = q->m_iQuestID == 13 ? "0" : "1";  // quest 13 is not reached yet
    HostTimeline::Event("OnQuest: quest %d condition %d: the host answers \"%s\"", q->m_iQuestID, q->m_iConditionID, q->m_sAnswer.AsChar());
    return true;
  }
  if (sender == &Hub().OnTalkEnd) {
    auto* e = static_cast<VTalkEnd_cl*>(data);
    if (e->m_bEnded) HostTimeline::Event("OnTalkEnd: the talk ended");
    else HostTimeline::Event("OnTalkEnd: line %d of group %d ended", e->m_iTalkID, e->m_iGroupID);
    return true;
  }
  return false;
}

bool HostTalk::Run(VisBaseEntity_cl* speaker, float frameTime) {
  auto talk = std::make_unique<VGroupTalkObject>();
  talk->SetProjcetDialogPath("Sounds/DR_Project_Dialog_District");
  if (!talk->LoadXML("Talk\\Harbour.xml")) {
    HostTimeline::Event("talk: Talk\\Harbour.xml did not load");
    return false;
  }
  HostTimeline::Event("talk: %d lines loaded", (int)talk->GetData().size());
  talk->SetVoiceVolume(0.8f);
  talk->Play(speaker, 7, 2, true, false);
  bool ok = talk->IsPlay() && talk->GetPlayList().size() == 3;
  int frame = 0;
  int lastLine = -1;
  while (talk->IsPlay() && frame < 400) {
    Vision::RunFrame(frameTime);
    ++frame;
    VCinemaTalkObject* line = talk->GetCurrentTalkObject();
    const int id = line ? line->GetID() : -1;
    if (id != lastLine && talk->IsPlay()) {
      lastLine = id;
      VTalkSound* voice = talk->GetVoiceCount() ? talk->GetVoice(talk->GetVoiceCount() - 1) : nullptr;
      HostTimeline::Event("talk: line %d speaks for %.3f s, voice \"%s\" %s at volume %.2f", id, line ? line->GetTime() : 0.0f,
                          voice ? voice->m_sName.AsChar() : "", voice && voice->m_spEvent && voice->m_spEvent->IsPlaying() ? "playing" : "quiet",
                          voice && voice->m_spEvent ? voice->m_spEvent->GetProgramVolume() : 0.0f);
    }
  }
  HostTimeline::Event("talk: ended after %d frames, %d voices still playing", frame, VFmodManager::GlobalManager().GetPlayingEventCount());
  ok = ok && !talk->IsPlay() && VFmodManager::GlobalManager().GetPlayingEventCount() == 0;
  talk.reset();
  return ok;
}
