// Scene documents from arbitrary bytes: the reader must refuse or read, never crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Vision/VisSceneFile_cl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<VisSceneEntityDesc_t> entities;
  VString error;
  VisSceneFile_cl::Parse(reinterpret_cast<const char*>(data), size, entities, error);
  return 0;
}
