// Feeds arbitrary bytes to the action-data reader and walks the triggers it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "EnginePlugin/ActionData/VActionData.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VActionData> d = new VActionData("fuzz.adf");
  if (d->LoadFromText(std::string(reinterpret_cast<const char*>(data), size))) {
    for (int i = 0; i < d->GetAnimationCount(); ++i) {
      VAnimationInfo* a = d->GetAnimation(i);
      for (int t = 0; t < a->GetTriggerCount(); ++t)
        if (!ActionTrigger::GetKindName(a->GetTrigger(t)->m_byKind)) __builtin_trap();
    }
  }
  Vision::Error.ClearRecords();
  return 0;
}
