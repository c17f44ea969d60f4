// Fuzzes the scene fog reader: the input is the fog file; it is loaded for a few
// scene names and saved back once.
//
// The reader takes the file from disk, so every run writes it and the save
// writes it again: the data root lives in memory where the machine has it, the
// input replaces the old file instead of truncating it (a disk file system
// flushes a file truncated and written again), and the file layer keeps its
// path look-ups for the run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Base/VFileAccessManager.h"
#include "FuzzDataRoot.h"
#include "Renderer/Fog/VFogHelper.h"

namespace {
void WriteInput(const std::string& file, const uint8_t* data, size_t size) {
  unlink(file.c_str());
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || (size > 0 && write(fd, data, size) != (ssize_t)size)) abort();
  close(fd);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string s_sFile = [] {
    std::filesystem::create_directories(FuzzDataRoot("qvfuzzfog") + "/scripts");
    return FuzzDataRoot("qvfuzzfog") + "/scripts/scenefog.xml";
  }();
  WriteInput(s_sFile, data, size);
  VFileAccessManager::LookupCacheScope lookups;
  VFogHelper fog;
  for (const char* name : {"Maps\\Dungeon01.vscene", "Town", ""}) {
    fog.LoadSceneFog(name);
    for (int l = -1; l <= 3; ++l) (void)fog.GetFogParameters(l).fDepthEnd;
  }
  fog.SaveSceneFog("Town");
  fog.OnSceneLoaded("Maps\\Dungeon01.vscene");
  return 0;
}
