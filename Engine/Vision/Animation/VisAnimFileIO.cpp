#include "Vision/Animation/VisAnimFileIO.h"

#include <tinyxml.h>

#include "Base/XMLHelper.h"
#include "Vision/Vision.h"

#include <vector>

#if __has_include("Base/VFileAccessManager.h")
#include "Base/VFileAccessManager.h"
bool VisAnimFileIO::AddDataRoot(const char* diskDir) { return VFileAccessManager::GetInstance().AddDataRoot(diskDir); }
void VisAnimFileIO::ClearDataRoots() { VFileAccessManager::GetInstance().ClearDataRoots(); }
static bool FileExists(const char* path) { return VFileAccessManager::GetInstance().Exists(path); }
static bool FileReadAll(const char* path, std::vector<uint8_t>& bytes) { return VFileAccessManager::GetInstance().ReadAll(path, bytes); }
#else
#include <cstdio>
// Until the file layer is there: the data roots in order, "/" for "\", no "..".
static std::vector<std::string>& Roots() {
  static std::vector<std::string> s;
  return s;
}
bool VisAnimFileIO::AddDataRoot(const char* diskDir) {
  if (!diskDir || !*diskDir) return false;
  Roots().push_back(diskDir);
  return true;
}
void VisAnimFileIO::ClearDataRoots() { Roots().clear(); }
static FILE* OpenData(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.find("..") != std::string::npos) return nullptr;
  while (!p.empty() && p[0] == '/') p.erase(0, 1);
  for (const std::string& r : Roots())
    if (FILE* f = fopen((r + "/" + p).c_str(), "rb")) return f;
  return nullptr;
}
static bool FileReadAll(const char* path, std::vector<uint8_t>& bytes) {
  FILE* f = OpenData(path);
  if (!f) return false;
  char buf[4096];
  size_t n;
  bytes.clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  return true;
}
static bool FileExists(const char* path) {
  FILE* f = OpenData(path);
  if (f) fclose(f);
  return f != nullptr;
}
#endif

bool VisAnimFileIO::Exists(const char* path) { return path && *path && FileExists(path); }

bool VisAnimFileIO::ReadText(const char* path, std::string& text) {
  std::vector<uint8_t> bytes;
  if (!path || !*path || !FileReadAll(path, bytes)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool VisAnimFileIO::ParseXml(const std::string& text, TiXmlDocument& doc, std::string* pError) {
  XMLHelper::ParseText(doc, text.c_str(), TIXML_ENCODING_UTF8);
  if (doc.Error() || !doc.RootElement()) {
    if (pError) *pError = doc.Error() ? doc.ErrorDesc() : "no root element";
    return false;
  }
  return true;
}

bool VisAnimFileIO::LoadXml(const char* path, TiXmlDocument& doc, std::string* pError) {
  std::string text;
  if (!ReadText(path, text)) {
    if (pError) *pError = "file not found";
    return false;
  }
  return ParseXml(text, doc, pError);
}

bool VisAnimFileIO::LoadFile(const char* what, const char* path, const std::function<bool(const std::string&, std::string*)>& parse) {
  std::string text, error;
  if (!ReadText(path, text)) {
    Vision::Error.Warning("%s '%s' not found", what, StripLeadingSeparator(path));
    return false;
  }
  if (!parse(text, &error)) {
    Vision::Error.Warning("%s '%s' is malformed: %s", what, StripLeadingSeparator(path), error.c_str());
    return false;
  }
  return true;
}

const char* VisAnimFileIO::StripLeadingSeparator(const char* path) {
  if (!path) return "";
  if ((path[0] == '\\' || path[0] == '/') && path[1] != '\\') return path + 1;
  return path;
}
