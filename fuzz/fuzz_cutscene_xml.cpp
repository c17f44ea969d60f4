// Feeds arbitrary text to the cut-scene XML reader; a time line it accepts must
// go through the chunk writer and reader unchanged in size.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

#include "Base/VBaseLog.h"
#include "Base/VChunkFile.h"
#include "Base/XMLHelper.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "Plugin/CDebugLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TiXmlDocument doc;
  if (!XMLHelper::ParseDocument(doc, reinterpret_cast<const char*>(data), size, "fuzz.xml")) return 0;
  CutScene cs;
  if (!cs.XMLDocumentLoad(doc, "fuzz.xml")) return 0;
  VChunkFile out;
  out.CreateInMemory();
  if (!cs.ChunkFileSave(out)) __builtin_trap();
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  VChunkFile in;
  in.OpenFromMemory(bytes.data(), bytes.size());
  CutScene again;
  if (!again.ChunkFileLoad(in) || again.GetGroupVec().size() != cs.GetGroupVec().size()) __builtin_trap();
  return 0;
}
