// Scene fog: three fog parameter sets for the current scene, one per terrain
// visibility level, read from "scripts\scenefog.xml" when a scene has loaded
// and written back by editor tools. One instance at a time.
#pragma once

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Vision/Renderer/VFogParameters.h"

class TiXmlElement;

class VFogHelper : public IVisCallbackHandler_cl {
 public:
  VFogHelper();
  ~VFogHelper() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  static VFogHelper* GetInstance() { return ms_this; }
  static void SetInstance(VFogHelper* p) { ms_this = p; }
  static void RemoveInstance();

  bool LoadSceneFog(const char* sceneName);
  void SaveSceneFog(const char* sceneName);
  bool CheckScene(const char* sceneName, const char* entryName);

  // The set of a visibility level once loaded; otherwise (or for a level outside 0..2) the world's fog.
  const VFogParameters& GetFogParameters(int level) const;
  void SetFogParameters(const VFogParameters& fog, int level);
  bool IsLoaded() const { return m_bLoaded; }

  // Reactions to the engine's callbacks.
  void OnSceneLoaded(const char* sceneFile);
  void OnEditorFrame(const char* editorSceneFile);
  void OnWorldDeInit() { m_bLoaded = false; }

  static VFogHelper* ms_this;

 private:
  void ExchangeLevel(TiXmlElement* level, int index, bool bSave);

  VFogParameters m_FogParameters[3];
  bool m_bLoaded = false;
};
