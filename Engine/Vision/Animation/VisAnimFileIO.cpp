/*
 * Reads whole files through the engine's file access manager and turns XML text into a TinyXML
 * document. LoadXml hands failures back as text, while LoadFile reports them as engine warnings
 * and leaves the parsing to its callback. Both get their text from ReadText, where a null or empty
 * path counts as not found.
 */
#include "Vision/Animation/VisAnimFileIO.h"

#include <tinyxml.h>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"
#include "Vision/Vision.h"

bool VisAnimFileIO::AddDataRoot(const char* diskDir) { return VFileAccessManager::GetInstance().AddDataRoot(diskDir); }
void VisAnimFileIO::ClearDataRoots() { VFileAccessManager::GetInstance().ClearDataRoots(); }

bool VisAnimFileIO::Exists(const char* path) { return path && *path && VFileAccessManager::GetInstance().Exists(path); }

bool VisAnimFileIO::ReadText(const char* path, std::string& text) {
  return path && *path && VFileAccessManager::GetInstance().ReadAll(path, text);
}

bool VisAnimFileIO::ParseXml(const std::string& text, TiXmlDocument& doc, std::string* pError) {
  XMLHelper::ParseText(doc, text.c_str(), TIXML_ENCODING_UTF8);
  // A text holding only a comment has no root element; it is refused too, so success means that
  // RootElement() is not null.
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

// A path \data\a.xml becomes data\a.xml, but one whose second character is a backslash, as in
// \\data\a.xml, stays whole. The result points into path unless path is null.
const char* VisAnimFileIO::StripLeadingSeparator(const char* path) {
  if (!path) return "";
  if ((path[0] == '\\' || path[0] == '/') && path[1] != '\\') return path + 1;
  return path;
}
