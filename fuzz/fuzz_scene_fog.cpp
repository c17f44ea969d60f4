// Fuzzes the scene fog reader: the input is the fog file; it is loaded for a few
// scene names and saved back once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Renderer/VFogHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string s_sRoot = [] {
    char tmpl[] = "/tmp/qvfuzzfog.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) abort();
    std::filesystem::create_directories(std::string(dir) + "/scripts");
    VFileAccessManager::GetInstance().AddDataRoot(dir);
    return std::string(dir);
  }();
  {
    std::ofstream f(s_sRoot + "/scripts/scenefog.xml", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
  }
  VFogHelper fog;
  for (const char* name : {"Maps\\Dungeon01.vscene", "Town", ""}) {
    fog.LoadSceneFog(name);
    for (int l = -1; l <= 3; ++l) (void)fog.GetFogParameters(l).fDepthEnd;
  }
  fog.SaveSceneFog("Town");
  fog.OnSceneLoaded("Maps\\Dungeon01.vscene");
  return 0;
}
