// A data directory for a fuzz target that reads its input from files: made
// once per process, in memory (/dev/shm) where the machine has it (a disk file
// system makes every rewrite of a file cost a flush), else in /tmp; added to
// the file layer as a data root and removed when the process exits.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Base/VFileAccessManager.h"

inline std::string& FuzzDataRootPath() {
  static std::string s;
  return s;
}

inline const std::string& FuzzDataRoot(const char* name) {
  if (!FuzzDataRootPath().empty()) return FuzzDataRootPath();
  const char* base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = std::string(base) + "/" + name + ".XXXXXX";
  if (!mkdtemp(dir.data())) abort();
  FuzzDataRootPath() = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(FuzzDataRootPath(), ec);
  });
  VFileAccessManager::GetInstance().AddDataRoot(dir.c_str());
  return FuzzDataRootPath();
}
