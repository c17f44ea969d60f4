/*
 * Holds three fog levels for the current scene and exchanges them with an XML file that has one
 * Scene entry per scene and Level_1 to Level_3 below it. Engine callbacks drive it: a finished
 * scene load reads the entry, and in the editor a frame update does so while nothing is loaded.
 * Loading and saving share ExchangeLevel and the Exchange functions, so both directions use the
 * same attribute names. m_bLoaded decides whether readers get these levels or the world's own fog.
 */
#include "Renderer/VFogHelper.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Vision/Renderer/VisWorld_cl.h"
#include "Vision/Vision.h"

VFogHelper* VFogHelper::ms_this = nullptr;

namespace {
const char* const kFogFile = "scripts\\scenefog.xml";

// The path is relative, so it is resolved against the working directory. Forward slashes are used
// because a backslash is no folder separator outside Windows.
std::string FogFilePath() {
  std::string p = kFogFile;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Reads the fog file: 0 absent, 1 parsed with a root element, -1 unreadable.
int OpenFogDocument(TiXmlDocument& doc) {
  std::ifstream f(FogFilePath(), std::ios::binary);
  if (!f) return 0;
  std::ostringstream ss;
  ss << f.rdbuf();
  doc.Parse(ss.str().c_str());
  // An existing file without a root element, such as an empty one, counts as unreadable and not as
  // absent; SaveSceneFog then leaves it alone.
  if (doc.Error() || !doc.RootElement()) return -1;
  return 1;
}

bool SaveFogDocument(TiXmlDocument& doc) {
  std::error_code ec;
  // A failure here is not reported by itself, since ec swallows it; opening the file below then
  // fails and gives false.
  std::filesystem::create_directories(std::filesystem::path(FogFilePath()).parent_path(), ec);
  TiXmlPrinter printer;
  doc.Accept(&printer);
  std::ofstream f(FogFilePath(), std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f << printer.Str();
  return (bool)f;
}

// Attribute exchange in both directions; reading leaves the value as it was when the
// attribute is absent or unreadable.
void ExchangeInt(TiXmlElement* e, const char* name, int& v, bool bSave) {
  if (bSave) { e->SetAttribute(name, v); return; }
  const char* s = e->Attribute(name);
  if (!s) return;
  char* end = nullptr;
  long r = strtol(s, &end, 10);
  // Leading digits are enough: "12abc" gives 12, while "abc" leaves end at s and the value as it
  // was.
  if (end != s) v = (int)r;
}

void ExchangeFloat(TiXmlElement* e, const char* name, float& v, bool bSave) {
  if (bSave) {
    char buf[48];
    // Nine significant digits are enough for a float to come back from the text with exactly the
    // same value.
    snprintf(buf, sizeof(buf), "%.9g", (double)v);
    e->SetAttribute(name, buf);
    return;
  }
  const char* s = e->Attribute(name);
  if (!s) return;
  char* end = nullptr;
  float r = strtof(s, &end);
  // strtof also accepts "inf" and "nan", which must not reach the fog values.
  if (end != s && std::isfinite(r)) v = r;
}

void ExchangeColor(TiXmlElement* e, const char* name, VColorRef& v, bool bSave) {
  if (bSave) {
    char buf[48];
    snprintf(buf, sizeof(buf), "%d,%d,%d,%d", v.r, v.g, v.b, v.a);
    e->SetAttribute(name, buf);
    return;
  }
  const char* s = e->Attribute(name);
  if (!s) return;
  // Starting from the present colour lets a text with three numbers keep the old alpha.
  // "300,-5,20" becomes 255, 0, 20 with alpha unchanged; fewer than three numbers change nothing.
  int c[4] = {v.r, v.g, v.b, v.a};
  int n = sscanf(s, "%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3]);
  if (n < 3) return;
  for (int& x : c) x = x < 0 ? 0 : (x > 255 ? 255 : x);
  v = VColorRef((uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2], (uint8_t)c[3]);
}

void ExchangeBool(TiXmlElement* e, const char* name, bool& v, bool bSave) {
  if (bSave) { e->SetAttribute(name, v ? "true" : "false"); return; }
  const char* s = e->Attribute(name);
  if (!s) return;
  std::string t = s;
  // Other spellings, such as "yes", match neither list and leave the value alone.
  if (t == "true" || t == "TRUE" || t == "True" || t == "1") v = true;
  else if (t == "false" || t == "FALSE" || t == "False" || t == "0") v = false;
}

// The bare file name of a path: no folder, no extension.
std::string BareName(const char* path) {
  // "Maps\Town\a01.scene" gives "a01". Only the last extension goes, so "a01.b.scene" gives
  // "a01.b"; null gives an empty name.
  std::string s = path ? path : "";
  size_t slash = s.find_last_of("\\/:");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

TiXmlElement* AddScene(TiXmlElement* root, const char* sceneName) {
  TiXmlElement scene("Scene");
  scene.SetAttribute("Name", sceneName ? sceneName : "");
  // InsertEndChild stores a copy of the local element, so the returned pointer is to that copy,
  // which belongs to the document and lives as long as it does.
  return root->InsertEndChild(scene)->ToElement();
}
}  // namespace

VFogHelper::VFogHelper() {
  for (auto& f : m_FogParameters) f = VFogParameters();
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  if (Vision::Editor.IsInEditor()) Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
}

VFogHelper::~VFogHelper() {
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  // Covers an instance that is deleted directly and not through RemoveInstance, which would
  // otherwise leave a dangling pointer.
  if (ms_this == this) ms_this = nullptr;
}

void VFogHelper::RemoveInstance() {
  VFogHelper* p = ms_this;
  // Cleared before the delete, so that ms_this never points to a half-destroyed object.
  ms_this = nullptr;
  delete p;
}

void VFogHelper::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  // The sender tells which callback fired, and the cast to the scene-loaded data is valid in this
  // branch alone.
  if (pData->m_pSender == &Vision::Callbacks.OnSceneLoadFinished) {
    OnSceneLoaded(static_cast<VisSceneLoadedDataObject_cl*>(pData)->m_szSceneFileName);
  } else if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    if (Vision::Editor.IsInEditor()) OnEditorFrame(Vision::Editor.GetSceneFileName());
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    OnWorldDeInit();
  }
}

bool VFogHelper::CheckScene(const char* sceneName, const char* entryName) {
  const std::string scene = sceneName ? sceneName : "";
  const std::string entry = entryName ? entryName : "";
  if (scene == entry) return true;
  // Scene "Town" matches entry "Maps/Town_Night" by containment. An empty scene name is kept out
  // because it is found in every string. The last test compares names without folder and
  // extension, so "a/x.scene" matches "b/x". All comparisons are case-sensitive.
  if (!scene.empty() && entry.find(scene) != std::string::npos) return true;
  return BareName(scene.c_str()) == BareName(entry.c_str());
}

void VFogHelper::ExchangeLevel(TiXmlElement* e, int index, bool bSave) {
  VFogParameters& f = m_FogParameters[index];
  // When loading, the modes start at 0, so a level without a mode attribute gets mode 0; the other
  // attributes keep the field's earlier value when absent.
  int depthMode = bSave ? f.depthMode : 0;
  int heightMode = bSave ? f.heightFogMode : 0;
  ExchangeInt(e, "DepthMode", depthMode, bSave);
  ExchangeFloat(e, "DepthStart", f.fDepthStart, bSave);
  ExchangeFloat(e, "DepthEnd", f.fDepthEnd, bSave);
  ExchangeColor(e, "DepthColor", f.iDepthColor, bSave);
  ExchangeInt(e, "HeightFogMode", heightMode, bSave);
  ExchangeFloat(e, "HeightFogDensity", f.fHeightFogDensity, bSave);
  ExchangeColor(e, "HeightFogColor", f.iHeightFogColor, bSave);
  ExchangeColor(e, "HeightFogColorOffset", f.iHeightFogColorOffset, bSave);
  ExchangeFloat(e, "HeightFogHalfDensityHeight", f.fHeightFogHalfDensityHeight, bSave);
  ExchangeFloat(e, "HeightFogOffset", f.fHeightFogOffset, bSave);
  ExchangeFloat(e, "HeightFogStart", f.fHeightFogStart, bSave);
  ExchangeFloat(e, "HeightFogEnd", f.fHeightFogEnd, bSave);
  ExchangeBool(e, "HeightFogAddScattering", f.bHeightFogAddScattering, bSave);
  ExchangeBool(e, "MaskSky", f.bMaskSky, bSave);
  if (!bSave) {
    f.depthMode = depthMode;
    f.heightFogMode = heightMode;
  }
}

bool VFogHelper::LoadSceneFog(const char* sceneName) {
  TiXmlDocument doc;
  if (OpenFogDocument(doc) != 1) return false;
  // Declared outside the loop, so an entry without a Name attribute is tested under its
  // predecessor's name and fails just as that one did.
  std::string name;
  for (TiXmlElement* scene = doc.RootElement()->FirstChildElement("Scene"); scene; scene = scene->NextSiblingElement("Scene")) {
    if (const char* n = scene->Attribute("Name")) name = n;
    // The first accepted entry in document order ends the search.
    if (!CheckScene(sceneName, name.c_str())) continue;
    for (int k = 1; k <= 3; ++k) {
      char levelName[24];
      snprintf(levelName, sizeof(levelName), "Level_%d", k);
      // A level the entry lacks keeps what it held.
      if (TiXmlElement* level = scene->FirstChildElement(levelName)) ExchangeLevel(level, k - 1, false);
    }
    m_bLoaded = true;
    return true;
  }
  return false;
}

void VFogHelper::SaveSceneFog(const char* sceneName) {
  TiXmlDocument doc;
  const int state = OpenFogDocument(doc);
  // A file that can't be parsed is not overwritten, which keeps its content for repair by hand.
  if (state < 0) return;
  auto fillScene = [this](TiXmlElement* scene) {
    TiXmlElement* previous = nullptr;
    for (int k = 1; k <= 3; ++k) {
      char levelName[24];
      snprintf(levelName, sizeof(levelName), "Level_%d", k);
      // The search goes on behind the level just written, then from the start of the scene, and
      // appends a new element last. Existing levels are thus updated in place, whatever their
      // order.
      TiXmlElement* level = previous ? previous->NextSiblingElement(levelName) : scene->FirstChildElement(levelName);
      if (!level) level = scene->FirstChildElement(levelName);
      if (!level) level = scene->InsertEndChild(TiXmlElement(levelName))->ToElement();
      ExchangeLevel(level, k - 1, true);
      previous = level;
    }
  };
  if (state == 0) {
    doc.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", ""));
    TiXmlElement* root = doc.InsertEndChild(TiXmlElement("root"))->ToElement();
    fillScene(AddScene(root, sceneName));
  } else {
    TiXmlElement* root = doc.RootElement();
    TiXmlElement* match = nullptr;
    for (TiXmlElement* scene = root->FirstChildElement("Scene"); scene && !match; scene = scene->NextSiblingElement("Scene")) {
      const char* n = scene->Attribute("Name");
      // Saving asks for the exact name, unlike the looser CheckScene used for loading, so a scene
      // with a similar name gets its own entry.
      if (n && std::string(n) == (sceneName ? sceneName : "")) match = scene;
    }
    fillScene(match ? match : AddScene(root, sceneName));
  }
  SaveFogDocument(doc);
}

const VFogParameters& VFogHelper::GetFogParameters(int level) const {
  // Level is zero-based here: 0 is Level_1 in the file. An index out of range falls back to the
  // world's fog.
  if (m_bLoaded && level >= 0 && level < 3) return m_FogParameters[level];
  return VisWorld_cl::GetInstance().GetFogParameters();
}

void VFogHelper::SetFogParameters(const VFogParameters& fog, int level) {
  // The cast turns a negative level into a huge number, so one comparison rejects both ends of the
  // range.
  if ((unsigned)level < 3u) m_FogParameters[level] = fog;
}

void VFogHelper::OnSceneLoaded(const char* sceneFile) {
  LoadSceneFog(sceneFile);
  if (!m_bLoaded) {
    // Without a stored entry, the three levels start as copies of the world's fog.
    for (auto& f : m_FogParameters) f = VisWorld_cl::GetInstance().GetFogParameters();
    m_bLoaded = true;
  }
}

void VFogHelper::OnEditorFrame(const char* editorSceneFile) {
  if (m_bLoaded) return;
  LoadSceneFog(editorSceneFile);
  // Set even when no entry was found, so that the file isn't read again on every editor frame.
  m_bLoaded = true;
}
