// Feeds arbitrary bytes to the cut-scene chunk-file reader of a cut scene that holds a
// good time line (every clip kind, and settings the chunk file does not carry). A file
// it refuses changes nothing: the same groups and clips (the same objects), the same
// settings, the same bytes written. A file it accepts keeps the settings the chunk file
// does not carry, numbers its layers and clips by position, and is written again and
// read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VChunkFile.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/CutSceneClip_FadeIn.h"
#include "CutScene/Clips/CutSceneClip_Movie.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "Plugin/CDebugLog.h"

namespace {
std::vector<uint8_t> Written(CutScene& cs) {
  VChunkFile out;
  out.CreateInMemory();
  if (!cs.ChunkFileSave(out)) __builtin_trap();
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}

bool Read(CutScene& cs, const uint8_t* data, size_t size) {
  VChunkFile in;
  in.OpenFromMemory(data, size);
  return cs.ChunkFileLoad(in);
}

// Everything a read could change: the written bytes, the settings the chunk file does
// not carry, the play state, and which group and clip objects the cut scene holds.
struct State {
  std::vector<uint8_t> bytes;
  int groupId;
  bool skip;
  std::string fileName;
  int playEvent;
  float playHead;
  std::vector<const void*> objects;
  std::vector<int> xmlOnly;  // the fade-in's colour and keep flag, the movie's letterbox

  explicit State(CutScene& cs)
      : bytes(Written(cs)), groupId(cs.GetGroupID()), skip(cs.GetSkip()), fileName(cs.GetCutSceneFileName()),
        playEvent(cs.GetCurrentPlayEvent()), playHead(cs.GetTickCount()) {
    for (CutSceneGroup* g : cs.GetGroupVec()) {
      objects.push_back(g);
      for (CutSceneClip* c : g->GetClipVec()) {
        objects.push_back(c);
        if (auto* fade = dynamic_cast<CutSceneClip_FadeIn*>(c)) {
          xmlOnly.push_back((int)fade->GetColor().GetRGBA());
          xmlOnly.push_back(fade->GeKeepState());
        } else if (auto* movie = dynamic_cast<CutSceneClip_Movie*>(c)) {
          xmlOnly.push_back(movie->IsLetterbox());
        }
      }
    }
  }
  bool operator==(const State& o) const {
    return bytes == o.bytes && groupId == o.groupId && skip == o.skip && fileName == o.fileName && playEvent == o.playEvent &&
           playHead == o.playHead && objects == o.objects && xmlOnly == o.xmlOnly;
  }
};

// The good time line, in chunk form, made once.
std::vector<uint8_t> g_Good;

void MakeGood() {
  CutScene cs;
  cs.SetTime(12.5f);
  cs.SetFlashPath("UI\\Talk.swf");
  cs.SetCameraTargetObjectKey("Altar");
  cs.SetCameraOffset(0.0f, 0.0f, 150.0f);
  cs.CreateGroup();
  cs.CreateGroup();
  for (int kind = 0; kind < CutSceneClip::ClipType_Count; ++kind)
    cs.CreateClip(kind < 11 ? "CutSceneGroup 0" : "CutSceneGroup 1", kind, 0.5f * (float)kind, 0.5f * (float)kind + 1.0f);
  g_Good = Written(cs);
}

// The good time line with settings the chunk file does not carry, in play.
void LoadGood(CutScene& cs) {
  if (!Read(cs, g_Good.data(), g_Good.size())) __builtin_trap();
  cs.SetGroupID(77);
  cs.SetSkip(true);
  for (CutSceneGroup* g : cs.GetGroupVec())
    for (CutSceneClip* c : g->GetClipVec()) {
      if (auto* fade = dynamic_cast<CutSceneClip_FadeIn*>(c)) {
        VColorRef red(255, 0, 0, 128);
        fade->SetColor(red);
        fade->SetKeepState(true);
      } else if (auto* movie = dynamic_cast<CutSceneClip_Movie*>(c)) {
        movie->SetLetterbox(true);
      }
    }
  cs.SetCurrentPlayEvent(CutScene::CUTSCENE_PAUSED);
  cs.SetCurrentTime(2.5f);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  MakeGood();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CutScene cs;
  LoadGood(cs);
  const State before(cs);
  if (!Read(cs, data, size)) {
    if (!(State(cs) == before)) __builtin_trap();  // a refused file changes nothing
    return 0;
  }
  // Accepted: the settings the chunk file does not carry stay, layers and ids are positions.
  if (cs.GetGroupID() != 77 || !cs.GetSkip() || cs.GetCurrentPlayEvent() != CutScene::CUTSCENE_PAUSED) __builtin_trap();
  for (size_t g = 0; g < cs.GetGroupVec().size(); ++g) {
    const CutSceneGroup* group = cs.GetGroupVec()[g];
    if (group->GetLayer() != (int)g) __builtin_trap();
    for (size_t c = 0; c < group->GetClipVec().size(); ++c)
      if (group->GetClipVec()[c]->GetId() != (int)c || group->GetClipVec()[c]->GetLayer() != (int)g) __builtin_trap();
  }
  // Written and read back: the same bytes.
  const std::vector<uint8_t> first = Written(cs);
  CutScene copy;
  if (!Read(copy, first.data(), first.size())) __builtin_trap();
  if (Written(copy) != first) __builtin_trap();
  return 0;
}
