// Feeds arbitrary bytes to the sound-action file reader (in the game or, by the
// first byte, in the editor, where GUID texts are looked up) and walks the
// table it filled: at most the one entry of the file, under its key, and
// preloading its events.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Base/XMLHelper.h"
#include "Plugin/FmodEventLoader.h"
#include "Vision/Vision.h"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Vision::Editor.SetInEditor((data[0] & 1) != 0);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TiXmlDocument doc;
  FmodEventLoader& loader = *GetFmodEventLoader();
  const char* key = (data[0] & 2) ? "key" : nullptr;
  if (XMLHelper::ParseDocument(doc, text.c_str(), text.size(), "fuzz.xml") && loader.Parsing(&doc, key)) {
    // A file makes its entry with its first sound event: one entry, or none for a file without any.
    Check(loader.GetEntryCount() <= 1);
    const FmodEventInfo* info = loader.Find(doc.RootElement()->FirstAttribute()->Value(), key);
    Check((info != nullptr) == (loader.GetEntryCount() == 1));
    if (info) {
      for (const auto& a : info->m_Animations) {
        Check(a.first == a.second->m_sAnimationName);
        for (const auto& e : a.second->m_Events) Check(e != nullptr);
      }
      std::vector<std::string> loaded;
      loader.PreLoadSound(info->m_sFileKey, loaded);
    }
  }
  loader.Clear();
  Check(loader.GetEntryCount() == 0);
  Vision::Editor.SetInEditor(false);
  Vision::Error.ClearRecords();
  return 0;
}
