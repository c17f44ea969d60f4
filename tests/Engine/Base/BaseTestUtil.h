// Helpers of the base-library tests: a scratch data root and a warning catcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"

// Collects the base library's warnings while it lives.
class WarningCatcher {
 public:
  WarningCatcher() { s_lines.clear(); m_old = VBaseLog::SetHandler(&Catch); }
  ~WarningCatcher() { VBaseLog::SetHandler(m_old); }
  const std::vector<std::string>& Lines() const { return s_lines; }
  bool Contains(const std::string& part) const {
    for (const std::string& l : s_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string s;
    for (const std::string& l : s_lines) s += l + "\n";
    return s;
  }

 private:
  static void Catch(const char* text) { s_lines.push_back(text); }
  static inline std::vector<std::string> s_lines;
  VBaseLog::WarningHandler m_old;
};

// A fresh directory registered as the only data root.
class ScratchRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_base_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_Root = tmpl;
    VFileAccessManager::GetInstance().ClearDataRoots();
    ASSERT_TRUE(VFileAccessManager::GetInstance().AddDataRoot(m_Root.c_str()));
  }
  void TearDown() override {
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::filesystem::remove_all(m_Root);
  }
  // Writes a file below the root (path with '/').
  void PutFile(const std::string& rel, const std::string& content) {
    std::filesystem::path p = std::filesystem::path(m_Root) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  std::string GetFile(const std::string& rel) {
    std::ifstream f(std::filesystem::path(m_Root) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string m_Root;
};
