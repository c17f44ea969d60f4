// Where the engine's loaders that take a name of their own (scene files, script files,
// plug-ins) read from, and what they do with huge and special files of the name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "Support/EngineScopes.h"
#include "Support/NoWait.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VisSceneFile_cl.h"
#include "Vision/Vision.h"

namespace {
const char kScene[] = "<?xml version=\"1.0\"?><scene><entity class=\"VisBaseEntity_cl\" key=\"Read\"/></scene>";

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The base library's warnings while it lives.
class BaseWarnings {
 public:
  BaseWarnings() : m_old(VBaseLog::SetHandler(&Catch)) { Lines().clear(); }
  ~BaseWarnings() { VBaseLog::SetHandler(m_old); }
  bool Contains(const std::string& part) const {
    for (const std::string& l : Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> s_lines;
    return s_lines;
  }
  static void Catch(const char* text) { Lines().push_back(text); }
  VBaseLog::WarningHandler m_old;
};
}  // namespace

// A scene named by a data path is read through the data roots only: a path the file layer
// refuses because it leaves its root, or does not find, is not read from the working
// folder. A scene named by its absolute path is read from disk, as documented.
TEST(SceneFileSources, APathTheFileLayerRefusesIsNotReadFromTheWorkingFolder) {
  TempDir top;
  std::filesystem::create_directories(top.File("Data"));
  std::filesystem::create_directories(top.File("Work"));
  Put(top.File("Secret.vscene"), kScene);
  Put(top.File("Work/Loose.vscene"), kScene);
  Put(top.File("Data/Level.vscene"), kScene);
  ScopedCwd cwd(top.File("Work"));
  const DataRootScope root(top.File("Data"), false);
  struct Case {
    std::string file;
    bool read;
  } cases[] = {
      {"..\\Secret.vscene", false},   // leaves the data root: refused
      {"../Secret.vscene", false},
      {"Loose.vscene", false},        // not in the data root, only in the working folder
      {"LEVEL.vscene", true},         // in the data root
      {top.File("Secret.vscene"), true},  // an absolute path on disk
  };
  for (const Case& c : cases) {
    VisSceneDesc_t scene;
    VString error;
    EXPECT_EQ(VisSceneFile_cl::Load(c.file.c_str(), scene, error), c.read) << c.file;
    EXPECT_EQ(scene.entities.size(), c.read ? 1u : 0u) << c.file;
    if (!c.read) { EXPECT_NE(std::string(error.AsChar()).find("cannot open"), std::string::npos) << c.file << ": " << error.AsChar(); }
  }
}

// A scene or script file named on disk that is larger than a file read whole may be is
// refused with the file layer's warning; the program goes on.
TEST(SceneFileSources, HugeFilesNamedOnDiskAreRefused) {
  TempDir dir;
  const std::string scene = dir.File("Huge.vscene"), script = dir.File("Huge.lua");
  for (const std::string& file : {scene, script}) ASSERT_TRUE(MakeSparseFile(file, (int64_t)2 << 40));
  BaseWarnings warnings;
  VisSceneDesc_t desc;
  VString error;
  EXPECT_FALSE(VisSceneFile_cl::Load(scene.c_str(), desc, error));
  EXPECT_TRUE(warnings.Contains("File '" + scene + "' is not read"));
  VScriptResourceManager sm;
  ASSERT_TRUE(sm.InitScripting());
  EXPECT_FALSE(sm.RunScriptFile(script.c_str()));
  EXPECT_TRUE(warnings.Contains("File '" + script + "' is not read"));
  sm.DeInitScripting();
}

// A FIFO named as a scene, a script or a plug-in is refused at once, with nothing at its
// other end.
TEST(SceneFileSources, AFifoNamedOnDiskIsNeverWaitedOn) {
  TempDir dir;
  const std::string fifo = dir.File("Pipe");
  ASSERT_TRUE(MakeFifo(fifo));
  ExpectReturnsWithoutWaiting([&] {
    VisSceneDesc_t scene;
    VString error;
    NO_WAIT_CHECK(!VisSceneFile_cl::Load(fifo.c_str(), scene, error));
    VScriptResourceManager sm;
    NO_WAIT_CHECK(sm.InitScripting());
    NO_WAIT_CHECK(!sm.RunScriptFile(fifo.c_str()));
    NO_WAIT_CHECK(Vision::Plugins.LoadEnginePlugin(fifo.c_str()) == nullptr);
    NO_WAIT_CHECK(std::string(Vision::Plugins.GetLastError()).find("not a plain file") != std::string::npos);
  });
}

// A script file is run as Lua's own file loader runs it: a first line starting with '#'
// is skipped and the line numbers of its messages stay those of the file.
TEST(SceneFileSources, ScriptFilesKeepTheirLineNumbers) {
  TempDir dir;
  const std::string script = dir.File("Lines.lua");
  Put(script, "#!/usr/bin/env lua\nlocal x = 1\nerror('on line three')\n");
  VScriptResourceManager sm;
  ASSERT_TRUE(sm.InitScripting());
  Vision::Error.ClearRecords();
  EXPECT_FALSE(sm.RunScriptFile(script.c_str()));
  ASSERT_FALSE(Vision::Error.GetWarnings().empty());
  EXPECT_NE(Vision::Error.GetWarnings().back().find(script + ":3: on line three"), std::string::npos)
      << Vision::Error.GetWarnings().back();
  sm.DeInitScripting();
  Vision::Error.ClearRecords();
}
