// Cinematic actor archives from arbitrary bytes: the bytes are an actor's stored data
// (the engine entity's part, then the actor's: texts, path time, path object), read
// as the scene loader reads an actor. A damaged archive is refused and leaves nothing
// behind; an actor that was read thinks, is written back and read again the same, and
// nothing of it stays hooked once it is gone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

namespace {
std::vector<uint8_t> Envelope(const uint8_t* data, size_t size) {
  VArchive out;
  out.OpenForWriting();
  out << (uint32_t)1 << VString("VCinematicActor_cl") << (uint32_t)size;
  out.Write(data, size);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}

VCinematicActor_cl* Load(const std::vector<uint8_t>& bytes) {
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  return static_cast<VCinematicActor_cl*>(Vision::Game.LoadEntity(in));
}

int g_iHandlers = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  Vision::Init();
  g_iHandlers = Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VCinematicActor_cl* actor = Load(Envelope(data, size));
  if (actor) {
    if (strlen(actor->AnimationName) > (size_t)VCinematicActor_cl::MAX_TEXT_LENGTH) __builtin_trap();
    actor->StartAnimation("", 0, 1);
    Vision::RunFrame(0.1f);  // the path cycle and the motion delta
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(actor);
    const std::vector<uint8_t> again = out.GetBuffer();
    out.Close();
    VCinematicActor_cl* copy = Load(again);
    if (!copy || strcmp(copy->AnimationName, actor->AnimationName) != 0 || strcmp(copy->PathKey, actor->PathKey) != 0 ||
        !(copy->PathTime == actor->PathTime) || (copy->GetPath() == nullptr) != (actor->GetPath() == nullptr))
      __builtin_trap();
    copy->Remove();
    actor->Remove();
  }
  Vision::Game.DisposeRemovedEntities();
  if (Vision::Game.GetEntityCount() != 0 || Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount() != g_iHandlers) __builtin_trap();
  Vision::Error.ClearRecords();
  return 0;
}
