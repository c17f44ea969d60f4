// Talk entity archives from arbitrary bytes: each of the four talk entity classes reads
// the bytes; an archive it accepts is written back to the same eight bytes and read
// again to the same values; one it refuses leaves the entity's values as they were.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "CutScene/Talk/VInfoDisplayTalk.h"
#include "CutScene/Talk/VOperationTalk.h"
#include "CutScene/Talk/VSituationTalk.h"
#include "Plugin/CDebugLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (VType* type : {V_RUNTIME_CLASS(VCinemaTalk), V_RUNTIME_CLASS(VOperationTalk), V_RUNTIME_CLASS(VSituationTalk),
                      V_RUNTIME_CLASS(VInfoDisplayTalk)}) {
    VSmartPtr<VCinemaTalk> talk = static_cast<VCinemaTalk*>(type->CreateInstance());
    talk->CinemaTalk_ID = 11, talk->CinemaTalk_GroupID = 22;
    VArchive in;
    in.OpenForReading(data, size);
    talk->Serialize(in);
    const bool refused = in.IsInErrorState();
    in.Close();
    if (refused) {
      if (talk->CinemaTalk_ID != 11 || talk->CinemaTalk_GroupID != 22) __builtin_trap();
      continue;
    }
    VArchive out;
    out.OpenForWriting();
    talk->Serialize(out);
    const std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    if (bytes.size() != 8) __builtin_trap();
    VSmartPtr<VCinemaTalk> copy = static_cast<VCinemaTalk*>(type->CreateInstance());
    VArchive back;
    back.OpenForReading(bytes.data(), bytes.size());
    copy->Serialize(back);
    if (back.IsInErrorState() || copy->CinemaTalk_ID != talk->CinemaTalk_ID || copy->CinemaTalk_GroupID != talk->CinemaTalk_GroupID)
      __builtin_trap();
    talk->InitFunction();
  }
  return 0;
}
