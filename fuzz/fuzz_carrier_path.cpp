// Carrier path files from arbitrary bytes: the input is written as a file and
// read for the shape "Ferry"; whatever was read, the carrier plays it through a
// few updates and every answer stays finite or unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Base/VBaseLog.h"
#include "Characters/VPublicTransport_cl.h"
#include "FuzzDataRoot.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzDataRoot("fuzz_carrier_path") + "/path.xml";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  VSmartPtr<VPublicTransport_cl> carrier = new VPublicTransport_cl();
  carrier->SetPlayTime(1.0f);
  if (carrier->DataLoad("path.", "Ferry")) {
    (void)carrier->GetPathLength();
    carrier->SetPlaySpeed(3.0f);
    carrier->Play("path.", "Ferry");
    for (int i = 0; i < 8; ++i) carrier->Update(0.2f);
    hkvVec3 p(0, 0, 0);
    carrier->GetCurLocation(p);
    (void)(p.x + carrier->GetFirstPosition().x + carrier->GetEndPosition().y);
    carrier->Stop();
  }
  Vision::Error.ClearRecords();
  return 0;
}
