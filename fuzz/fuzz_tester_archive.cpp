// Camera path tester archives from arbitrary bytes: the bytes are a tester's stored
// data (the engine entity's part, then the tester's: version, duration, parameters,
// path keys, and from version 3 the sequence flag and the offsets), read as the scene
// loader reads it while the editor plays the game (so it may start itself). A damaged
// archive is refused and leaves nothing behind; a tester that was read runs a few
// frames, is written back and read again the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "CutScene/Camera/VCinematicCameraTester_cl.h"
#include "Plugin/CDebugLog.h"
#include "Vision/VisPath_cl.h"
#include "Vision/Vision.h"

namespace {
std::vector<uint8_t> Envelope(const uint8_t* data, size_t size) {
  VArchive out;
  out.OpenForWriting();
  out << (uint32_t)1 << VString("VCinematicCameraTester_cl") << (uint32_t)size;
  out.Write(data, size);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}

VCinematicCameraTester_cl* Load(const std::vector<uint8_t>& bytes) {
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  return static_cast<VCinematicCameraTester_cl*>(Vision::Game.LoadEntity(in));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  Vision::Init();
  Vision::Editor.SetInEditor(true);
  Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_PLAYING_IN_GAME);
  // Two paths that the keys may name.
  for (const char* key : {"Rail", "Focus"}) {
    VisPathPtr path = new VisPath_cl();
    path->SetObjectKey(key);
    path->AddPathNode(new VisPathNode_cl(hkvVec3(0, 0, 0), hkvVec3(0, 0, 0), hkvVec3(0, 0, 0)));
    path->AddPathNode(new VisPathNode_cl(hkvVec3(100, 0, 0), hkvVec3(100, 0, 0), hkvVec3(100, 0, 0)));
    Vision::Game.AddPath(path);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VCinematicCameraTester_cl* tester = Load(Envelope(data, size));
  if (tester) {
    if (!std::isfinite(tester->DurationTime) || !std::isfinite(tester->MinParam) || !std::isfinite(tester->MaxParam)) __builtin_trap();
    tester->SetEnabled(true);
    tester->Start();
    for (int i = 0; i < 3; ++i) Vision::RunFrame(0.1f);
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(tester);
    const std::vector<uint8_t> again = out.GetBuffer();
    out.Close();
    VCinematicCameraTester_cl* copy = Load(again);
    if (!copy || !(copy->MinParam == tester->MinParam) || !(copy->MaxParam == tester->MaxParam) ||
        strcmp(copy->PositionPath, tester->PositionPath) != 0 || strcmp(copy->LookatPath, tester->LookatPath) != 0 ||
        copy->IsSequenceMode() != tester->IsSequenceMode())
      __builtin_trap();
    copy->Remove();
    tester->Remove();
  }
  Vision::Game.DisposeRemovedEntities();
  if (Vision::Game.GetEntityCount() != 0) __builtin_trap();
  Vision::Error.ClearRecords();
  return 0;
}
