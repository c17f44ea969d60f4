// The engine running on the sample data for the length of a benchmark.
#pragma once

#include "Base/VFileAccessManager.h"
#include "Vision/Vision.h"

namespace bench {
struct SampleEngine {
  SampleEngine() {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    Vision::Init();
  }
  ~SampleEngine() {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  SampleEngine(const SampleEngine&) = delete;
  SampleEngine& operator=(const SampleEngine&) = delete;
};
}  // namespace bench
