// Feeds arbitrary bytes to the event batch reader, then builds level tables
// and writes the records back, as a loaded batch would be used.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VEventInfoTable.h"
#include "Plugin/CDebugLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every rejected input logs; keep the engine's message record from growing for ever.
  CDebugLog::GetInstance()->UnuseLogFile(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VEventInfoTable table;
  if (!VEventBatchReader::ReadText(reinterpret_cast<const char*>(data), size, table)) return 0;
  // Every record goes into an object of its class, and the objects are written again.
  std::vector<VSmartPtr<VEventObject>> keep;
  std::vector<VEventObject*> boxes, points;
  for (const auto& entry : table) {
    const VEventObjectInfo& info = *entry.second;
    std::vector<uint8_t> image;
    info.WriteStored(image);
    if ((int)image.size() != info.GetStoredSize()) __builtin_trap();
    const bool box = info.m_eObjectType == eEventObjectType_Box;
    const char* cls = box ? GetEventBoxClassName(info.GetTypeNumber()) : GetEventPointClassName(info.GetTypeNumber());
    if (!cls) continue;
    VEventObject* object = static_cast<VEventObject*>(VType::CreateObjectByName(cls));
    keep.push_back(object);
    if (!object->ApplyInfo(info)) __builtin_trap();
    (box ? boxes : points).push_back(object);
  }
  VEventBatchWriter writer;
  writer.AddObjects(boxes, points);
  const std::string text = writer.GetText();
  VEventInfoTable again;
  if (!VEventBatchReader::ReadText(text.data(), text.size(), again)) __builtin_trap();
  return 0;
}
