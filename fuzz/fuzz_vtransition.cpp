// Feeds arbitrary bytes to the transition-table reader and queries what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VTransitionTable> table = new VTransitionTable(nullptr, "fuzz.vTransition");
  if (table->LoadFromText(std::string(reinterpret_cast<const char*>(data), size))) {
    // This runs before the query, so the range check below sees the durations as they stand after
    // the call.
    table->ModifyBlendInfoInGame();
    VTransitionDef d = table->GetTransition("B_Stand", "B_Run");
    // The upper end counts as valid: 0.0 and 5.0 both pass, while 5.1 traps.
    if (d.m_fBlendDuration < 0.0f || d.m_fBlendDuration > 5.0f) __builtin_trap();
    table->GetSequenceDef("B_Stand");
  }
  Vision::Error.ClearRecords();
  return 0;
}
