// Feeds arbitrary bytes to the trajectory sampling-file reader as a file and
// walks the record it made: both arrays of a track hold one entry per sample,
// and no track holds more samples than the bytes could carry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "FuzzDataRoot.h"
#include "Vision/Vision.h"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataRoot("fuzz_sampling_file");
  VFileAccessManager::GetInstance().WriteAll("fuzz.sdf", data, size);
  AnimationTriggerController& cache = AnimationTriggerController::GlobalManager();
  Check(cache.LoadSamplingFile("fuzz.sdf"));
  const AnimationSamplingDataFile* r = cache.GetCurrentFile();
  Check(r != nullptr);
  Check(r->m_FirstTrackPositions.size() == r->m_FirstTrackRotations.size());
  Check(r->m_SecondTrackPositions.size() == r->m_SecondTrackRotations.size());
  Check((r->m_FirstTrackPositions.size() + r->m_SecondTrackPositions.size()) * 32 <= size);
  // The same path again is the cached record, whatever its letter case.
  Check(cache.LoadSamplingFile("FUZZ.sdf") && cache.GetCurrentFile() == r);
  cache.ClearSamplingFiles();
  Check(cache.GetCurrentFile() == nullptr);
  Vision::Error.ClearRecords();
  return 0;
}
