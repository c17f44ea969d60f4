// Feeds arbitrary bytes to the cut-scene chunk-file reader; a time line it
// accepts is written again and must read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VChunkFile.h"
#include "CutScene/CutScene.h"
#include "CutScene/CutSceneGroup.h"
#include "Plugin/CDebugLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VChunkFile in;
  in.OpenFromMemory(data, size);
  CutScene cs;
  if (!cs.ChunkFileLoad(in)) {
    if (!cs.GetGroupVec().empty()) __builtin_trap();  // a refused file changes nothing
    return 0;
  }
  VChunkFile out;
  out.CreateInMemory();
  if (!cs.ChunkFileSave(out)) __builtin_trap();
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  VChunkFile again;
  again.OpenFromMemory(bytes.data(), bytes.size());
  CutScene copy;
  if (!copy.ChunkFileLoad(again) || copy.GetGroupVec().size() != cs.GetGroupVec().size()) __builtin_trap();
  return 0;
}
