// Feeds arbitrary bytes to the animation-list reader and walks what it kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Characters/VisXmlSequenceSetFile_cl.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VisXmlSequenceSetFile_cl> file = new VisXmlSequenceSetFile_cl(nullptr, "fuzz.xml");
  if (file->Parse(std::string(reinterpret_cast<const char*>(data), size))) {
    std::vector<VisXmlSequenceSetFile_cl::VMatchofAnimPath_t*> list;
    file->GetPathList(list);
    if ((int)list.size() != file->GetCount()) __builtin_trap();
    for (auto* e : list) {
      if (!e) __builtin_trap();  // the list has no gaps
      if (!file->LookupFile(e->m_sAnimationName)) __builtin_trap();
    }
  }
  Vision::Error.ClearRecords();
  return 0;
}
