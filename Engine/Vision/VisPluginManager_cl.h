// Loads engine plug-ins: shared objects that export GetEnginePlugin.
#pragma once

#include <string>
#include <vector>

#include "Vision/IVisPlugin.h"

class VFirstThrow;

class VISION_APIFUNC VisPluginManager_cl {
 public:
  VisPluginManager_cl() = default;
  ~VisPluginManager_cl();
  VisPluginManager_cl(const VisPluginManager_cl&) = delete;
  VisPluginManager_cl& operator=(const VisPluginManager_cl&) = delete;

  // Opens the shared object, asks its entry function (GetEnginePlugin unless
  // another name is given) for the plug-in object and calls OnInitEnginePlugin.
  // A file loaded already gives its plug-in again without a second init. On any
  // failure (file, entry, null plug-in) the library is closed again, null is
  // returned, a warning goes out and GetLastError tells why. An OnInitEnginePlugin
  // that throws leaves the plug-in not loaded and the exception goes on; the library
  // stays mapped, as the exception may be of one of its classes.
  IVisPlugin_cl* LoadEnginePlugin(const char* szFileName, const char* szEntryName = "GetEnginePlugin");
  // Carries out the level changes still waiting and waits for the worker's tasks, calls
  // OnDeInitEnginePlugin, disposes the entities of the library's classes that are still in
  // the game and takes its components off every object (with a warning each), and closes
  // the library unless an object of its classes still lives (then a warning names them and
  // it stays mapped until the process ends); false when it was not loaded here, or refused
  // (from inside a call out). Carried out whole whatever a callee throws once the de-initialisation
  // began (a throw of a waiting change too); a throw where it would begin leaves the
  // plug-in loaded. The first exception goes on once done.
  bool UnloadEnginePlugin(IVisPlugin_cl* pPlugin);
  bool UnloadEnginePlugin(const char* szPluginName);
  // Unloads every plug-in, the last loaded first, whatever a callee throws (one whose
  // unload is interrupted as it begins is asked again, at most VNoThrow::MAX_RUNS times);
  // the first exception goes on once done. A refusal ends it. Once an exception is on its
  // way, the libraries unloaded after it stay mapped until the process ends: it may be of
  // one of their classes.
  void UnloadAllEnginePlugins();

  int GetPluginCount() const { return (int)m_Plugins.size(); }
  IVisPlugin_cl* GetPlugin(int i) const { return i >= 0 && i < (int)m_Plugins.size() ? m_Plugins[(size_t)i].pPlugin : nullptr; }
  IVisPlugin_cl* FindPlugin(const char* szPluginName) const;
  const char* GetLastError() const { return m_sLastError.c_str(); }

 private:
  struct Loaded {
    std::string sFile;
    void* hLibrary;
    IVisPlugin_cl* pPlugin;
    const void* pImage;  // where the library is loaded (found through its entry function)
  };
  bool Fail(const std::string& text);
  // What the engine can take away of a library's classes goes, in rounds while any of it is
  // left (a callee may make more meanwhile), each round's and each wait's exception kept by
  // the keeper; the worker's tasks end before each count. Answers whether none is left.
  bool TakeAwayOfLibrary(const char* szWhat, const void* pImage, VFirstThrow& throws);
  // One round: the entities of the library's classes in the game go, and its components come
  // off every object that carries them.
  void DisposeEntitiesOfLibrary(const void* pImage);
  // How many objects of the library's classes a round takes away: its entities in the game and
  // its components on objects (not those on an object being disposed of or destroyed).
  static int CountTakenByARound(const void* pImage);
  // How many objects of the library's classes live, wherever they are held (Base/VLiveObjects.h;
  // the class of the first in *pFirst), but for those in the library's own static storage:
  // those go with it.
  static int CountLeftOfLibrary(const void* pImage, std::string* pFirst = nullptr);
  std::vector<Loaded> m_Plugins;
  std::string m_sLastError;
  // An exception kept by UnloadAllEnginePlugins is on its way to the host: no library is
  // closed meanwhile.
  bool m_bExceptionOnItsWay = false;
};
