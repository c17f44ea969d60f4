// Feeds arbitrary bytes to the event batch reader, then builds level tables
// and writes the records back, as a loaded batch would be used.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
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
  std::vector<const VEventObjectInfo*> records;
  for (const auto& entry : table) {
    records.push_back(entry.second.get());
    std::vector<uint8_t> image;
    entry.second->WriteStored(image);
    if ((int)image.size() != entry.second->GetStoredSize()) __builtin_trap();
  }
  VEventBatchWriter writer;
  writer.AddRecords(records);
  const std::string text = writer.GetText();
  VEventInfoTable again;
  if (!VEventBatchReader::ReadText(text.data(), text.size(), again)) __builtin_trap();
  return 0;
}
