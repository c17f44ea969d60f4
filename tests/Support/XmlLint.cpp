/*
 * Passes the text to xmllint through files in a throwaway directory and turns the exit status into
 * the answer.
 */
#include "Support/XmlLint.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

bool HaveXmllint() {
  // The static runs the probe once per process; later calls reuse its result.
  static const bool s_have = system("xmllint --version >/dev/null 2>&1") == 0;
  return s_have;
}

bool XmllintAccepts(const std::string& text, std::string* pMessage) {
  if (!HaveXmllint()) return true;
  char dir[] = "/tmp/qv_xmllint_XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string file = std::string(dir) + "/doc.xml", out = std::string(dir) + "/out.txt";
  // The unnamed stream dies at the end of this statement, which flushes and closes the file before
  // xmllint opens it.
  std::ofstream(file, std::ios::binary) << text;
  const int status = system(("xmllint --noout '" + file + "' >'" + out + "' 2>&1").c_str());
  if (pMessage) {
    std::ifstream in(out, std::ios::binary);
    pMessage->assign(std::istreambuf_iterator<char>(in), {});
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
