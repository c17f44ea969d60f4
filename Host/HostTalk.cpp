/*
 * Stands in for the game around two cut-scene features. During a talk, Handle receives the
 * callbacks the engine raises, fills in the answers to table and quest requests and logs the other
 * notices, while Run steps frames until the talk stops. RunMovie installs a local movie manager,
 * loads a display from an archive in memory and checks the frame record for its rendering. Both
 * loops hold their entity weakly and check it after each frame, since a frame can remove it.
 */
#include "HostTalk.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Base/VArchive.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Display/VElectronicDisplay_cl.h"
#include "EnginePlugin/VScaleformManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "HostHeld.h"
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
// Each row fills one of the two answer columns and leaves the other null, and a null column leaves
// that answer of the request untouched.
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

// For the log only: each UTF-16 unit outside ASCII becomes one question mark, so a character
// stored as a surrogate pair prints as two.
std::string Ascii(const std::u16string& w) {
  std::string s;
  for (char16_t c : w) s += c < 0x80 ? (char)c : '?';
  return s;
}
}  // namespace

// The callback is recognised by the address of its sender, and that match is what makes the cast
// to the data type valid. A new branch must pair the sender with its own type. False means that
// the sender isn't one handled here.
bool HostTalk::Handle(IVisCallbackDataObject_cl* data) {
  VCallback* sender = data->m_pSender;
  if (sender == &Hub().OnTableData) {
    auto* q = static_cast<VTableData_cl*>(data);
    // A request that matches no row keeps the answer it arrived with and still counts as handled.
    for (const TableRow& r : kTables) {
      if (strcmp(q->m_sTableName, r.table) != 0 || q->m_iRowID != r.row || strcmp(q->m_sColumnName, r.column) != 0) continue;
      if (r.narrow) q->m_sAnswer = r.narrow;
      if (r.wide) q->m_wsAnswer = r.wide;
    }
    // The last three arguments form one optional part: with an empty wide answer they all print as
    // nothing, otherwise they add the text in quotes.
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
      // The kind indexes the names directly, so the range is checked first. Kinds 1 and 5 have no
      // name here and print as a question mark, like a kind out of range.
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
    q->m_sAnswer = VString(q->m_iQuestID == 13 ? "0" : "1");  // quest 13 is not reached yet
    HostTimeline::Event("OnQuest: quest %d condition %d: the host answers \"%s\"", q->m_iQuestID, q->m_iConditionID, q->m_sAnswer.AsChar());
    return true;
  }
  if (sender == &Hub().OnTalkEnd) {
    auto* e = static_cast<VTalkEnd_cl*>(data);
    // The same callback reports the end of a single line and of the whole talk; the line and group
    // are printed just for the former.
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
  // The speaker is held weakly: a notice's handler may change the level meanwhile.
  HostHeldObject<VisBaseEntity_cl> held(speaker, "player", "talk");
  talk->Play(speaker, 7, 2, true, false);
  // The talk has to be playing at once with three entries in its list; a failure is remembered,
  // but the frames still run so that the log is complete.
  bool ok = talk->IsPlay() && talk->GetPlayList().size() == 3;
  int frame = 0;
  // -1 also stands for having no current line, so a silence before the first line prints nothing.
  int lastLine = -1;
  // The limit keeps a talk that never ends from hanging the host. Reaching it leaves IsPlay true,
  // which makes the result false below.
  while (talk->IsPlay() && frame < 400) {
    Vision::RunFrame(frameTime);
    ++frame;
    // Losing the speaker ends the phase without counting as a failure; the unique pointer destroys
    // the talk on the way out.
    if (!held.Check()) return true;
    VCinemaTalkObject* line = talk->GetCurrentTalkObject();
    const int id = line ? line->GetID() : -1;
    if (id != lastLine && talk->IsPlay()) {
      lastLine = id;
      // The last voice in the list is taken as the one belonging to the new line. A line without a
      // voice prints an empty name, quiet, at volume 0.
      VTalkSound* voice = talk->GetVoiceCount() ? talk->GetVoice(talk->GetVoiceCount() - 1) : nullptr;
      HostTimeline::Event("talk: line %d speaks for %.3f s, voice \"%s\" %s at volume %.2f", id, line ? line->GetTime() : 0.0f,
                          voice ? voice->m_sName.AsChar() : "", voice && voice->m_spEvent && voice->m_spEvent->IsPlaying() ? "playing" : "quiet",
                          voice && voice->m_spEvent ? voice->m_spEvent->GetProgramVolume() : 0.0f);
    }
  }
  // Needed besides the check in the loop, which doesn't run at all when the talk stops during
  // Play.
  if (!held.Check()) return true;
  HostTimeline::Event("talk: ended after %d frames, %d voices still playing", frame, VFmodManager::GlobalManager().GetPlayingEventCount());
  // The count is global to the sound manager, so a sound left playing by another part of the host
  // fails this check too.
  ok = ok && !talk->IsPlay() && VFmodManager::GlobalManager().GetPlayingEventCount() == 0;
  talk.reset();
  return ok;
}

namespace {
// The host's Scaleform movie: it "plays" into a texture of its own (the host decodes
// nothing here) and prints what the display asks of it.
class HostMovieReceiver : public IVMovieReceiver_cl {
 public:
  HostMovieReceiver() : m_spMovie(new VScaleformMovieInstance("UI\\Notice.gfx")), m_spTexture(new VTextureObject("NoticeMovie", 64, 64, 2)) {}
  void Open(const VString& movie) override { HostTimeline::Event("movie receiver: open %s", movie.AsChar()); }
  void Close() override { HostTimeline::Event("movie receiver: close"); }
  void Play() override { HostTimeline::Event("movie receiver: play"); }
  void Stop() override { HostTimeline::Event("movie receiver: stop"); }
  VTextureObject* GetTexture() override { return m_spTexture; }
  void SetRenderableTexture(VisRenderableTexture_cl* t) override {
    HostTimeline::Event("movie receiver: renders into %s, %dx%d, format %d", t ? t->GetFilename() : "nothing", t ? t->GetTextureWidth() : 0,
                        t ? t->GetTextureHeight() : 0, t ? t->GetConfig().m_iFormat : 0);
  }
  void SetRenderContext(VisRenderContext_cl* c) override { HostTimeline::Event("movie receiver: render context %s", c ? c->GetName() : "none"); }
  // Counted and not logged; RunMovie prints the running total after each frame.
  void Update() override { ++m_iUpdates; }
  VScaleformMovieInstance* GetMovie() override { return m_spMovie; }
  int m_iUpdates = 0;

 private:
  VScaleformMovieInstancePtr m_spMovie;
  VTextureObjectPtr m_spTexture;
};

class HostMovieManager : public IVMovieReceiverManager_cl {
 public:
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override {
    HostTimeline::Event("movie manager: attaches its receiver to %s", d->GetEntityKey());
    // The receiver learns its manager before the display is told to attach it, so the link is in
    // place while the message is handled.
    m_Receiver.SetManager(this);
    // The address travels as an integer parameter and the receiver is a member of this manager, so
    // the manager has to outlive the attachment.
    d->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)&m_Receiver, 0);
    return true;
  }
  bool RemoveReceiverEntity(VElectronicDisplay_cl* d) override {
    HostTimeline::Event("movie manager: takes its receiver back");
    d->MessageFunction(VElectronicDisplay_cl::MSG_DETACH_SCALEFORM, 0, 0);
    return true;
  }
  HostMovieReceiver m_Receiver;
};

// The text is built in the caller's string and the returned pointer refers to it, so it holds
// until that string changes. Two calls with the same string in one print would show the same text
// twice. A display without a custom texture set gives an empty text.
const char* SurfaceTextures(VElectronicDisplay_cl* d, std::string& out) {
  out.clear();
  if (VisSurfaceTextureSet_cl* set = d->GetCustomTextureSet())
    for (int i = 0; i < set->GetSurfaceCount(); ++i) {
      VTextureObject* t = set->GetSurface(i)->GetBaseTexture();
      out += std::string(out.empty() ? "" : ", ") + set->GetSurface(i)->GetName() + " " + (t ? t->GetFilename() : "none");
    }
  return out.c_str();
}
}  // namespace

bool HostTalk::RunMovie(float frameTime) {
  HostMovieManager manager;
  // Installed before the display is loaded, so that the display can get its receiver from it.
  IVMovieReceiverManager_cl::SetInstance(IVMovieReceiverManager_cl::TYPE_SCALEFORM, &manager);
  // The display as the scene loader reads it from the level's archive.
  VSmartPtr<VElectronicDisplay_cl> stored = new VElectronicDisplay_cl();
  stored->SetMesh("Models\\Barrel.model");
  stored->SetEntityKey("NoticeScreen");
  stored->SetPosition(hkvVec3(-250, 150, 0));
  stored->m_sMovieFile = "UI\\Notice.gfx";
  stored->m_iTextureWidth = 128;
  stored->m_iTextureHeight = 64;
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(stored);
  // A copy of the buffer, taken before the archive is closed. It is declared ahead of the reading
  // archive and therefore outlives it.
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  // Releases this function's hold on the original, so the steps below work on the loaded display
  // alone.
  stored = nullptr;
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  auto* display = static_cast<VElectronicDisplay_cl*>(Vision::Game.LoadEntity(in));
  // Held weakly across the frames.
  HostHeldObject<VElectronicDisplay_cl> held(display, "display", "movie display");
  // A failed load makes the result false and skips the display steps, but control still reaches
  // the end, where the manager is uninstalled.
  bool ok = display && display->GetRenderContext() && display->IsOn();
  std::string text;
  if (display) HostTimeline::Event("display %s: on %d, surfaces: %s", display->GetEntityKey(), display->IsOn(), SurfaceTextures(display, text));
  for (int i = 0; i < 3 && display; ++i) {
    Vision::RunFrame(frameTime);
    // The pointer is renewed from the weak hold after each frame. When the display is gone it
    // becomes null, which also skips the switching and removal below.
    if (!(display = held.Check())) break;
    int movies = 0, clears = 0;
    for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries()) {
      if (e.m_sContext != "ElectronicDisplay") continue;
      // Adds 1 when the kind matches and 0 otherwise. Each frame must give exactly one clear and
      // one movie in the display's context, so a movie rendered twice fails as much as one left
      // out.
      movies += e.m_sKind == "scaleform";
      clears += e.m_sKind == "clear";
    }
    HostTimeline::Event("display frame: %d clear, %d movie rendered, receiver updated %d times", clears, movies, manager.m_Receiver.m_iUpdates);
    ok = ok && movies == 1 && clears == 1;
  }
  if (display) {
    display->DisplayOff();
    // The surfaces are printed after switching off and again after switching on, so the log shows
    // which textures each switch puts on the model.
    HostTimeline::Event("display off: surfaces: %s", SurfaceTextures(display, text));
    display->DisplayOn();
    HostTimeline::Event("display on: surfaces: %s", SurfaceTextures(display, text));
    display->Remove();
    // Gives the removal a frame to take effect before the receiver's owner is checked.
    Vision::RunFrame(frameTime);
  }
  ok = ok && manager.m_Receiver.GetOwner() == nullptr;
  HostTimeline::Event("display gone, receiver %s", manager.m_Receiver.GetOwner() ? "still attached" : "free");
  // The manager is a local object, so the global pointer to it has to be cleared before the
  // function returns.
  IVMovieReceiverManager_cl::SetInstance(IVMovieReceiverManager_cl::TYPE_SCALEFORM, nullptr);
  return ok;
}
