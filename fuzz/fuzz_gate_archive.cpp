// Door archives from arbitrary bytes: the bytes are a door's stored data (the
// engine entity's part, then the door's), read as the scene loader reads a door.
// A damaged archive is refused with a warning and leaves nothing behind; a door
// that was read opens, closes, is written back and read again the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

namespace {
// The archive of one object of the door class holding the given data.
std::vector<uint8_t> Envelope(const uint8_t* data, size_t size) {
  VArchive out;
  out.OpenForWriting();
  out << (uint32_t)1 << VString("VGateEntity_cl") << (uint32_t)size;
  out.Write(data, size);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}

VGateEntity_cl* Load(const std::vector<uint8_t>& bytes) {
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  return static_cast<VGateEntity_cl*>(Vision::Game.LoadEntity(in));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  Vision::Init();
  VQuenvarelSceneManager::GetInstance()->Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VGateEntity_cl* door = Load(Envelope(data, size));
  if (door) {
    door->Open();
    door->Close();
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(door);
    const std::vector<uint8_t> again = out.GetBuffer();
    out.Close();
    VGateEntity_cl* copy = Load(again);
    if (!copy || strcmp(copy->m_sSound, door->m_sSound) != 0 || strcmp(copy->m_sOpenAnimation, door->m_sOpenAnimation) != 0 ||
        strcmp(copy->GetObjectKey(), door->GetObjectKey()) != 0)
      __builtin_trap();
    copy->Remove();
    door->Remove();
  }
  Vision::Game.DisposeRemovedEntities();
  if (VQuenvarelSceneManager::GetInstance()->GetGateEntityCount() != 0) __builtin_trap();
  Vision::Error.ClearRecords();
  return 0;
}
