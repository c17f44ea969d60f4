// Feeds arbitrary bytes to the sound-action file reader (in the game or, by the
// first byte, in the editor, where GUID texts are looked up) and walks the
// tables it filled: every entry has its key, every trigger its filter words.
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
  if (XMLHelper::ParseDocument(doc, text.c_str(), text.size(), "fuzz.xml") && loader.Parsing(&doc, (data[0] & 2) ? "key" : nullptr)) {
    Check(loader.GetEntryCount() == 1);
    const FmodEventInfo* info = loader.Find("", (data[0] & 2) ? "key" : nullptr);
    if (!(data[0] & 2)) info = loader.Find(doc.RootElement()->FirstAttribute()->Value(), nullptr);
    Check(info != nullptr);
    for (const auto& a : info->m_Animations) {
      Check(a.first == a.second->m_sAnimationName);
      for (const auto& e : a.second->m_Events) Check(e != nullptr);
    }
    std::vector<std::string> loaded;
    loader.PreLoadSound(info->m_sFileKey, loaded);
    loader.Update(1.0f);
  }
  loader.Clear();
  Check(loader.GetEntryCount() == 0);
  Vision::Editor.SetInEditor(false);
  Vision::Error.ClearRecords();
  return 0;
}
