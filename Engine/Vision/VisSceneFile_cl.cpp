#include "Vision/VisSceneFile_cl.h"

#include <cstdio>
#include <cstdlib>
#include <tinyxml.h>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"

namespace {
// Three numbers separated by blanks or commas; false when the text is not exactly that.
bool ParseVec3(const char* text, hkvVec3& out) {
  if (!text) return true;  // absent: keep the default
  const char* p = text;
  float v[3];
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    char* end = nullptr;
    v[i] = strtof(p, &end);
    if (end == p || !hkvMath::isFinite(v[i])) return false;
    p = end;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  out.set(v[0], v[1], v[2]);
  return true;
}

const char* Attr(const TiXmlElement* e, const char* name) { return e->Attribute(name); }
}  // namespace

bool VisSceneFile_cl::Parse(const char* data, size_t size, std::vector<VisSceneEntityDesc_t>& entities, VString& sError) {
  entities.clear();
  if (!data || size == 0) {
    sError = "empty scene document";
    return false;
  }
  std::string text(data, size);  // the parser wants a terminated text
  TiXmlDocument doc;
  XMLHelper::ParseText(doc, text.c_str());
  if (doc.Error()) {
    sError.Format("XML error at line %d: %s", doc.ErrorRow(), doc.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = doc.RootElement();
  if (!root || strcmp(root->Value(), "scene") != 0) {
    sError = "the root element is not <scene>";
    return false;
  }
  std::vector<VisSceneEntityDesc_t> out;
  int index = 0;
  for (const TiXmlElement* e = root->FirstChildElement("entity"); e; e = e->NextSiblingElement("entity"), ++index) {
    VisSceneEntityDesc_t d;
    const char* cls = Attr(e, "class");
    if (!cls || !*cls) {
      sError.Format("entity %d has no class", index);
      return false;
    }
    d.sClassName = cls;
    if (const char* k = Attr(e, "key")) d.sKey = k;
    if (!ParseVec3(Attr(e, "position"), d.vPosition)) {
      sError.Format("entity %d (%s): bad position", index, cls);
      return false;
    }
    if (!ParseVec3(Attr(e, "orientation"), d.vOrientation)) {
      sError.Format("entity %d (%s): bad orientation", index, cls);
      return false;
    }
    if (const char* m = Attr(e, "model")) d.sModelFile = m;
    if (const char* p = Attr(e, "properties")) d.sProperties = p;
    out.push_back(std::move(d));
  }
  entities.swap(out);
  return true;
}

bool VisSceneFile_cl::Load(const char* szFileName, std::vector<VisSceneEntityDesc_t>& entities, VString& sError) {
  entities.clear();
  if (!szFileName || !*szFileName) {
    sError = "no scene file name";
    return false;
  }
  // A data path is found through the data roots; a host may also name a scene
  // file on disk directly by its absolute path.
  std::vector<uint8_t> bytes;
  if (szFileName[0] != '/' && VFileAccessManager::GetInstance().ReadAll(szFileName, bytes))
    return Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), entities, sError);
  std::string path(szFileName);
  for (char& c : path)
    if (c == '\\') c = '/';
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    sError.Format("cannot open '%s'", szFileName);
    return false;
  }
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  fclose(f);
  return Parse(data.data(), data.size(), entities, sError);
}
