// Feeds arbitrary text as a table cell of the parts exchange: each ';' token is
// scanned as a weapon description value and normalised as a texture name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Base/VString.h"
#include "Characters/VModelMerging_cl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string token = text.substr(start, end - start);
    VString value;
    for (const char* key : {"Weapon_Model_File_01", "Weapon_Link_Bone_Name", "ITEM_TYPE_BODY", "BASE_ITEM_TYPE_HAIR"})
      if (VModelMerging_cl::ScanTokenValue(token.c_str(), key, value) && value.GetLength() > 259) __builtin_trap();
    (void)VModelMerging_cl::NormaliseTextureName(token.c_str());
    start = end + 1;
  }
  return 0;
}
