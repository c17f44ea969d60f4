// What a test sets in the engine's singletons for its own length is put back however the
// test ends: an expectation that fails with ASSERT, or the host's exception going on from a
// call out to the test's body (the sweep's `throw`, docs/call-outs.md "Every test as a
// sweep"). A test declares the scope where it would set the state, before its first call
// out, and lets the scope end with the test instead of setting the state back at its end:
//
//   const EngineRunScope engine;          // stops the engine at the end if it started here
//   ASSERT_TRUE(Vision::Init());
//   const PluginScope plugins;            // the plug-ins loaded from here on unloaded at the end
//   const DataRootScope root(dir.Path()); // the root added, taken away at the end
//   const EditorScope editor(true, "Maps\\Ed.vscene");
//   const FrozenClockScope clock;         // the clock's freeze as found comes back
//   const ShaderProviderScope shaders;    // the shader provider emptied at the end
//
// The scopes end in the test program's own code (a destructor of the test's), where the
// sweep throws nothing; a stop that throws all the same is reported as the test's failure,
// never passed on from a destructor.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Vision.h"

// Stops the engine at the end when it did not run as the scope began (the test starts it).
class EngineRunScope {
 public:
  EngineRunScope() : m_bWasRunning(Vision::IsInitialized()) {}
  ~EngineRunScope() {
    if (m_bWasRunning || !Vision::IsInitialized()) return;
    try {
      Vision::DeInit();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "The engine's stop at the test's end threw: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "The engine's stop at the test's end threw";
    }
  }
  EngineRunScope(const EngineRunScope&) = delete;
  EngineRunScope& operator=(const EngineRunScope&) = delete;

 private:
  bool m_bWasRunning;
};

// Unloads at the end the engine plug-ins loaded since the scope began (the last first), as
// EngineRunScope stops the engine; declared after it, they go before the engine stops.
class PluginScope {
 public:
  PluginScope() : m_iFound(Vision::Plugins.GetPluginCount()) {}
  ~PluginScope() {
    while (Vision::Plugins.GetPluginCount() > m_iFound) {
      try {
        Vision::Plugins.UnloadEnginePlugin(Vision::Plugins.GetPlugin(Vision::Plugins.GetPluginCount() - 1));
      } catch (const std::exception& e) {
        ADD_FAILURE() << "A plug-in's unloading at the test's end threw: " << e.what();
      } catch (...) {
        ADD_FAILURE() << "A plug-in's unloading at the test's end threw";
      }
    }
  }
  PluginScope(const PluginScope&) = delete;
  PluginScope& operator=(const PluginScope&) = delete;

 private:
  int m_iFound;
};

// Adds a data root (a directory that outlives the scope: declare it after the TempDir) and
// takes it away at the end, unless it was a root already.
class DataRootScope {
 public:
  explicit DataRootScope(const std::string& path, bool bWritable = true) : m_sPath(path) {
    VFileAccessManager& files = VFileAccessManager::GetInstance();
    const int before = files.GetDataRootCount();
    m_bAdded = files.AddDataRoot(path.c_str(), bWritable) && files.GetDataRootCount() > before;
  }
  ~DataRootScope() {
    if (m_bAdded) VFileAccessManager::GetInstance().RemoveDataRoot(m_sPath.c_str());
  }
  DataRootScope(const DataRootScope&) = delete;
  DataRootScope& operator=(const DataRootScope&) = delete;

 private:
  std::string m_sPath;
  bool m_bAdded = false;
};

// Runs inside the editor (or not) with a scene open in it; the flag and the scene's name it
// found come back at the end.
class EditorScope {
 public:
  EditorScope(bool bInEditor, const char* szSceneFileName = nullptr)
      : m_bInEditor(Vision::Editor.IsInEditor()), m_sSceneFileName(Vision::Editor.GetSceneFileName()) {
    Vision::Editor.SetInEditor(bInEditor);
    if (szSceneFileName) Vision::Editor.SetSceneFileName(szSceneFileName);
  }
  ~EditorScope() {
    Vision::Editor.SetSceneFileName(m_sSceneFileName.c_str());
    Vision::Editor.SetInEditor(m_bInEditor);
  }
  EditorScope(const EditorScope&) = delete;
  EditorScope& operator=(const EditorScope&) = delete;

 private:
  bool m_bInEditor;
  std::string m_sSceneFileName;
};

// The engine clock frozen or not as the scope found it, at the end.
class FrozenClockScope {
 public:
  FrozenClockScope() : m_bFrozen(Vision::GetTimer()->IsFrozen()) {}
  ~FrozenClockScope() { Vision::GetTimer()->SetFrozen(m_bFrozen); }
  FrozenClockScope(const FrozenClockScope&) = delete;
  FrozenClockScope& operator=(const FrozenClockScope&) = delete;

 private:
  bool m_bFrozen;
};

// The shader provider emptied at the end: the libraries the test loaded or registered and
// a reader it installed (the provider holds none between tests).
class ShaderProviderScope {
 public:
  ShaderProviderScope() = default;
  ~ShaderProviderScope() { VisShaderProvider_cl::GetInstance().Reset(); }
  ShaderProviderScope(const ShaderProviderScope&) = delete;
  ShaderProviderScope& operator=(const ShaderProviderScope&) = delete;
};
