/*
 * Keeps three fog levels for the current scene, reads them from an XML file, writes them back and
 * answers them by level. After a scene load the levels come from the matching file entry or, with
 * nothing loaded, from the world's own fog; in the editor a per-frame callback tries the file
 * until m_bLoaded is set. That flag also decides whether GetFogParameters answers the stored
 * levels or the world's values. Loading and saving share ExchangeLevel, so both use the same
 * element names.
 */
#include "Renderer/Fog/VFogHelper.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"
#include "Vision/Renderer/VisWorld_cl.h"
#include "Vision/Vision.h"

VFogHelper* VFogHelper::ms_this = nullptr;

namespace {
const char* const kFogFile = "scripts\\scenefog.xml";

// Reads the fog file through the engine's file layer: 0 absent, 1 parsed with a
// root element, -1 unreadable (the file layer warns about a file that does not parse).
int OpenFogDocument(TiXmlDocument& doc) {
  if (!VFileAccessManager::GetInstance().Exists(kFogFile)) return 0;
  if (!XMLHelper::LoadDocument(doc, kFogFile) || !doc.RootElement()) return -1;
  return 1;
}

void ExchangeInt(TiXmlElement* e, const char* name, int& v, bool bSave) { XMLHelper::Exchange_Int(e, name, v, bSave); }
void ExchangeFloat(TiXmlElement* e, const char* name, float& v, bool bSave) { XMLHelper::Exchange_Float(e, name, v, bSave); }
void ExchangeColor(TiXmlElement* e, const char* name, VColorRef& v, bool bSave) { XMLHelper::Exchange_Color(e, name, v, bSave); }
void ExchangeBool(TiXmlElement* e, const char* name, bool& v, bool bSave) { XMLHelper::Exchange_Bool(e, name, v, bSave); }

// The bare file name of a path: no folder, no extension.
std::string BareName(const char* path) {
  std::string s = path ? path : "";
  size_t slash = s.find_last_of("\\/:");
  // The folder is cut before the extension, so a dot in a folder name is not taken for the
  // extension: "a.b\town" gives "town". Only the last dot counts, so "maps\town.v1.scene" gives
  // "town.v1".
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
  // InsertEndChild adds a copy and returns it, so the pointer handed out belongs to the document
  // and outlives the local element.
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
  // Covers an instance destroyed by other means than RemoveInstance, which would leave the static
  // pointer dangling.
  if (ms_this == this) ms_this = nullptr;
}

void VFogHelper::RemoveInstance() {
  VFogHelper* p = ms_this;
  // Cleared before the delete, so code reached from the destructor no longer finds the dying
  // instance here.
  ms_this = nullptr;
  delete p;
}

void VFogHelper::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  // The sender identifies the event and with it the real type of the data object; the cast below
  // is valid only after this comparison.
  if (pData->m_pSender == &Vision::Callbacks.OnSceneLoadFinished) {
    OnSceneLoaded(static_cast<VisSceneLoadedDataObject_cl*>(pData)->m_szSceneFileName);
  } else if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    if (Vision::Editor.IsInEditor()) OnEditorFrame(Vision::Editor.GetSceneFileName());
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    OnWorldDeInit();
  }
}

// Three tests, from strict to loose: equal names, the scene name contained in the entry, equal
// bare names. Scene "town" matches entry "maps\town.scene" by the second, and scene
// "maps\town.scene" matches entry "town" by the third. Upper and lower case count as different.
bool VFogHelper::CheckScene(const char* sceneName, const char* entryName) {
  const std::string scene = sceneName ? sceneName : "";
  const std::string entry = entryName ? entryName : "";
  if (scene == entry) return true;
  // An empty scene name is kept out, since an empty string is found in every entry and would match
  // the first one.
  if (!scene.empty() && entry.find(scene) != std::string::npos) return true;
  return BareName(scene.c_str()) == BareName(entry.c_str());
}

void VFogHelper::ExchangeLevel(TiXmlElement* e, int index, bool bSave) {
  VFogParameters& f = m_FogParameters[index];
  // The modes travel through int locals because ExchangeInt needs an int reference. On a load they
  // start at 0 and not at the mode held so far, and they are copied back only after a load.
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
  // An absent and an unreadable file both end here, with the levels and m_bLoaded untouched.
  if (OpenFogDocument(doc) != 1) return false;
  std::string name;
  for (TiXmlElement* scene = doc.RootElement()->FirstChildElement("Scene"); scene; scene = scene->NextSiblingElement("Scene")) {
    VString entryName;
    if (XMLHelper::Exchange_VString(scene, "Name", entryName, false)) name = entryName.AsChar();
    if (!CheckScene(sceneName, name.c_str())) continue;
    // The file counts levels from 1 and the array from 0, so "Level_1" fills index 0 and "Level_3"
    // index 2.
    for (int k = 1; k <= 3; ++k) {
      char levelName[24];
      snprintf(levelName, sizeof(levelName), "Level_%d", k);
      // A level the entry lacks keeps what it held.
      if (TiXmlElement* level = scene->FirstChildElement(levelName)) ExchangeLevel(level, k - 1, false);
    }
    // The first matching entry wins, even when it holds none of the levels.
    m_bLoaded = true;
    return true;
  }
  return false;
}

void VFogHelper::SaveSceneFog(const char* sceneName) {
  TiXmlDocument doc;
  const int state = OpenFogDocument(doc);
  // An unreadable file is left alone; going on would replace its contents, other scenes included,
  // with a new document.
  if (state < 0) return;
  auto fillScene = [this](TiXmlElement* scene) {
    TiXmlElement* previous = nullptr;
    for (int k = 1; k <= 3; ++k) {
      char levelName[24];
      snprintf(levelName, sizeof(levelName), "Level_%d", k);
      // Looks behind the previous level, then in the whole scene, and appends only when both fail.
      // With just "Level_2" present, "Level_1" is appended after it, "Level_2" is found by the
      // second search and "Level_3" is appended, giving the order 2, 1, 3. Loading finds levels by
      // name, so the order does not matter.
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
      // Names must be equal here, unlike in CheckScene, so saving "town" does not overwrite an
      // entry called "oldtown" but adds its own.
      if (n && std::string(n) == (sceneName ? sceneName : "")) match = scene;
    }
    fillScene(match ? match : AddScene(root, sceneName));
  }
  XMLHelper::SaveDocument(doc, kFogFile);
}

const VFogParameters& VFogHelper::GetFogParameters(int level) const {
  // Before anything is loaded, or for a level outside 0 to 2, the world's current fog is answered,
  // so the caller gets a usable reference for any level.
  if (m_bLoaded && level >= 0 && level < 3) return m_FogParameters[level];
  return VisWorld_cl::GetInstance().GetFogParameters();
}

void VFogHelper::SetFogParameters(const VFogParameters& fog, int level) {
  // The cast turns a negative level into a huge number, so one comparison rejects both ends.
  // m_bLoaded is not set here: values stored earlier are answered only once it is.
  if ((unsigned)level < 3u) m_FogParameters[level] = fog;
}

void VFogHelper::OnSceneLoaded(const char* sceneFile) {
  LoadSceneFog(sceneFile);
  // Tests the flag and not the load's result, so the world's fog is copied into all three levels
  // only if nothing has been loaded so far.
  if (!m_bLoaded) {
    for (auto& f : m_FogParameters) f = VisWorld_cl::GetInstance().GetFogParameters();
    m_bLoaded = true;
  }
}

void VFogHelper::OnEditorFrame(const char* editorSceneFile) {
  if (m_bLoaded) return;
  LoadSceneFog(editorSceneFile);
  // Set even when no entry was found, or the file would be opened again on every editor frame.
  m_bLoaded = true;
}
