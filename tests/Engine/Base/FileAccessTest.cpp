#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "Base/IVFileInStream.h"
#include "Support/TempDir.h"
#include "Base/IVFileOutStream.h"
#include "Base/VDiskFileOutStream.h"
#include "Base/VPathHelper.h"
#include "BaseTestUtil.h"

TEST(PathHelper, Helpers) {
  EXPECT_EQ(VPathHelper::GetExtension("Models\\Hero.Model"), "Model");
  EXPECT_EQ(VPathHelper::GetExtension("dir.v2\\file"), "");
  EXPECT_TRUE(VPathHelper::HasExtension("a\\b.VBATCH", ".vbatch"));
  EXPECT_FALSE(VPathHelper::HasExtension("a\\b", ""));
  EXPECT_EQ(VPathHelper::AddExtension("Level1", "vbatch"), "Level1.vbatch");
  EXPECT_EQ(VPathHelper::AddExtension("Level1.VBATCH", "vbatch"), "Level1.VBATCH");
  EXPECT_EQ(VPathHelper::AddExtension("Level1.xml", ".vbatch"), "Level1.xml.vbatch");
  EXPECT_EQ(VPathHelper::ReplaceExtension("a\\b.xml", "lua"), "a\\b.lua");
  EXPECT_EQ(VPathHelper::ReplaceExtension("a.d\\b", "lua"), "a.d\\b.lua");
  EXPECT_EQ(VPathHelper::RemoveExtension("a\\b.xml"), "a\\b");
  EXPECT_EQ(VPathHelper::GetFilename("a\\b/c.xml"), "c.xml");
  EXPECT_EQ(VPathHelper::GetFilenameNoExt("a\\b/c.xml"), "c");
  EXPECT_EQ(VPathHelper::GetFileDir("a\\b/c.xml"), "a\\b");
  EXPECT_EQ(VPathHelper::GetFileDir("c.xml"), "");
  EXPECT_EQ(VPathHelper::CombineDirAndFile("Camera", "Intro.cam", true), "Camera\\Intro.cam");
  EXPECT_EQ(VPathHelper::CombineDirAndFile("Camera/", "\\Intro.cam"), "Camera/Intro.cam");
  EXPECT_EQ(VPathHelper::CombineDirAndFile("", "x"), "x");
  EXPECT_TRUE(VPathHelper::ComparePaths("Data\\\\Maps\\A.xml", "data/maps/a.XML"));
  EXPECT_FALSE(VPathHelper::ComparePaths("Data\\Maps\\A.xml", "Data\\Maps\\A.xm"));
  EXPECT_TRUE(VPathHelper::IsAbsolutePath("C:\\x"));
  EXPECT_TRUE(VPathHelper::IsAbsolutePath("/etc"));
  EXPECT_FALSE(VPathHelper::IsAbsolutePath("x\\y"));

  struct Case {
    const char* in;
    bool ok;
    const char* out;
  };
  const Case cases[] = {
      {"a\\b\\..\\c\\.\\d", true, "a/c/d"}, {"a//b/", true, "a/b"}, {"..\\x", false, ""},
      {"a\\..\\..\\x", false, ""},          {"/a/../b", true, "/b"}, {"/..", false, ""},
  };
  for (const Case& c : cases) {
    VString out("untouched");
    EXPECT_EQ(VPathHelper::NormalizePath(c.in, out), c.ok) << c.in;
    if (c.ok) EXPECT_EQ(out, c.out) << c.in;
    else EXPECT_EQ(out, "untouched");
  }
}

class FileAccessTest : public ScratchRootTest {
 protected:
  VFileAccessManager& fm = VFileAccessManager::GetInstance();
  std::string Read(const char* path) {
    std::vector<uint8_t> b;
    if (!fm.ReadAll(path, b)) return "<missing>";
    return std::string(b.begin(), b.end());
  }
};

TEST_F(FileAccessTest, BackslashesAndLetterCaseAreMapped) {
  PutFile("Scripts/Level/Boss.lua", "boss");
  EXPECT_EQ(Read("Scripts\\Level\\Boss.lua"), "boss");
  EXPECT_EQ(Read("SCRIPTS\\level\\boss.LUA"), "boss");
  EXPECT_EQ(Read(".\\Scripts\\x\\..\\Level\\Boss.lua"), "boss");
  EXPECT_TRUE(fm.Exists("scripts/level/BOSS.lua"));
  EXPECT_FALSE(fm.Exists("scripts/level/other.lua"));
  EXPECT_EQ(Read("Scripts\\Level\\Other.lua"), "<missing>");
  VString disk;
  ASSERT_TRUE(fm.ResolvePath("scripts\\LEVEL\\boss.lua", disk));
  EXPECT_EQ(disk, (m_Root + "/Scripts/Level/Boss.lua").c_str());
  // The exact name wins over a case variant.
  PutFile("Scripts/Level/boss.lua", "lower");
  EXPECT_EQ(Read("Scripts\\Level\\boss.lua"), "lower");
  EXPECT_EQ(Read("Scripts\\Level\\Boss.lua"), "boss");
}

TEST_F(FileAccessTest, PathsCannotLeaveTheirRoot) {
  PutFile("inside.txt", "in");
  const char* refused[] = {"..\\..\\etc\\passwd", "../inside.txt", "a\\..\\..\\x", "/etc/passwd", "C:\\Windows\\win.ini",
                           "\\\\server\\share\\x"};
  for (const char* p : refused) {
    WarningCatcher log;
    EXPECT_FALSE(fm.Exists(p)) << p;
    EXPECT_EQ(fm.Open(p), nullptr) << p;
    EXPECT_EQ(fm.Create(p), nullptr) << p;
    EXPECT_FALSE(fm.Remove(p)) << p;
    EXPECT_TRUE(log.Contains("File access refused")) << p << "\n" << log.All();
  }
  // An absolute path inside a root is fine.
  EXPECT_EQ(Read((m_Root + "/inside.txt").c_str()), "in");
}

TEST_F(FileAccessTest, SymbolicLinksOutOfTheRootAreRefused) {
  ASSERT_EQ(symlink("/etc", (m_Root + "/Escape").c_str()), 0);
  WarningCatcher log;
  EXPECT_FALSE(fm.Exists("Escape\\passwd"));
  EXPECT_TRUE(log.Contains("leaves its data root"));
}

TEST_F(FileAccessTest, RootsAreSearchedInOrderAndWritesGoToTheFirstWritableRoot) {
  char tmpl[] = "/tmp/qv_base2_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string second = tmpl;
  std::filesystem::create_directories(second + "/Data");
  std::ofstream(second + "/Data/Only2.txt") << "two";
  std::ofstream(second + "/Data/Both.txt") << "second";
  PutFile("Data/Both.txt", "first");

  fm.ClearDataRoots();
  ASSERT_TRUE(fm.AddDataRoot(second.c_str(), false));  // read-only, searched first
  ASSERT_TRUE(fm.AddDataRoot(m_Root.c_str(), true));
  EXPECT_EQ(fm.GetDataRootCount(), 2);
  EXPECT_EQ(Read("data\\both.txt"), "second");
  EXPECT_EQ(Read("data\\only2.txt"), "two");
  ASSERT_TRUE(fm.WriteAll("Data\\New.txt", "new", 3));
  EXPECT_EQ(GetFile("Data/New.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(second + "/Data/New.txt"));
  EXPECT_TRUE(fm.RemoveDataRoot(second.c_str()));
  EXPECT_EQ(Read("data\\both.txt"), "first");
  EXPECT_FALSE(fm.AddDataRoot((second + "/missing").c_str()));
  std::filesystem::remove_all(second);
}

TEST_F(FileAccessTest, CreateMakesMissingDirectoriesAndReusesCaseVariants) {
  PutFile("Saves/old.txt", "x");
  IVFileOutStream* out = fm.Create("SAVES\\Slot\\Deep\\File.bin");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Write("abc", 3), 3u);
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(GetFile("Saves/Slot/Deep/File.bin"), "abc");  // under the existing "Saves"
  EXPECT_FALSE(std::filesystem::exists(m_Root + "/SAVES"));
  // Writing a case variant of an existing file overwrites it.
  ASSERT_TRUE(fm.WriteAll("saves\\OLD.TXT", "y", 1));
  EXPECT_EQ(GetFile("Saves/old.txt"), "y");

  IVFileInStream* in = fm.Open("saves\\slot\\deep\\file.bin");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetSize(), 3);
  char buf[8] = {};
  EXPECT_EQ(in->Read(buf, sizeof(buf)), 3u);
  EXPECT_TRUE(in->IsEOF());
  EXPECT_TRUE(in->SetPos(1));
  EXPECT_EQ(in->Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 'b');
  EXPECT_FALSE(in->SetPos(10));
  in->Close();

  EXPECT_TRUE(fm.Remove("Saves\\Slot\\Deep\\FILE.BIN"));
  EXPECT_FALSE(fm.Exists("Saves\\Slot\\Deep\\File.bin"));
  EXPECT_FALSE(fm.Remove("Saves\\Slot"));  // directories are not removed
}

TEST_F(FileAccessTest, NoWritableRootMeansNoCreate) {
  fm.ClearDataRoots();
  fm.AddDataRoot(m_Root.c_str(), false);
  WarningCatcher log;
  EXPECT_EQ(fm.Create("x.txt"), nullptr);
  EXPECT_TRUE(log.Contains("no writable data root"));
}

TEST_F(FileAccessTest, ReadAllIntoTextKeepsEveryByte) {
  PutFile("Maps/A.vbatch", std::string("<a/>\0tail", 9));
  std::string text = "old";
  ASSERT_TRUE(fm.ReadAll("maps\\a.VBATCH", text));
  EXPECT_EQ(text, std::string("<a/>\0tail", 9));
  EXPECT_FALSE(fm.ReadAll("Maps\\Missing.vbatch", text));
}

TEST_F(FileAccessTest, ReadAllIntoABufferKeepsEveryByteAndTerminates) {
  PutFile("Maps/A.vbatch", std::string("<a/>\0tail", 9));
  PutFile("Maps/Empty.vbatch", "");
  std::unique_ptr<char[]> data(new char[4]);
  size_t size = 99;
  ASSERT_TRUE(fm.ReadAll("maps\\a.VBATCH", data, size));
  ASSERT_EQ(size, 9u);
  EXPECT_EQ(std::string(data.get(), size), std::string("<a/>\0tail", 9));
  EXPECT_EQ(data[size], '\0');
  ASSERT_TRUE(fm.ReadAll("Maps\\Empty.vbatch", data, size));
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(data);
  EXPECT_EQ(data[0], '\0');
  // A missing file or a directory: nothing kept from before.
  for (const char* path : {"Maps\\Missing.vbatch", "Maps"}) {
    size = 99;
    EXPECT_FALSE(fm.ReadAll(path, data, size)) << path;
    EXPECT_FALSE(data) << path;
    EXPECT_EQ(size, 0u) << path;
  }
}

TEST_F(FileAccessTest, LookupScopeKeepsAnswersUntilSomethingChanges) {
  PutFile("System/Box.model", "box");
  VString disk;
  {
    VFileAccessManager::LookupCacheScope scope;
    EXPECT_TRUE(fm.ResolvePath("system\\BOX.model", disk));
    EXPECT_EQ(disk, (m_Root + "/System/Box.model").c_str());
    EXPECT_FALSE(fm.Exists("System\\Point.model"));
    // A file that appears behind the manager's back is not seen while the scope lasts...
    PutFile("System/Point.model", "point");
    EXPECT_FALSE(fm.Exists("System\\Point.model"));
    // ...but a file written through the manager is, and so is one it removes.
    // (Each asked twice in a row: the answer found last is kept at hand.)
    ASSERT_TRUE(fm.WriteAll("System\\Written.model", "w", 1));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(fm.Exists("System\\Written.model")) << i;
    EXPECT_TRUE(fm.Exists("System\\Point.model"));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(fm.Exists("System\\Written.model")) << i;
    ASSERT_TRUE(fm.Remove("System\\Written.model"));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(fm.Exists("System\\Written.model")) << i;
    // Nested scopes share the answers; a refusal is logged every time.
    VFileAccessManager::LookupCacheScope inner;
    for (int i = 0; i < 2; ++i) {
      WarningCatcher log;
      EXPECT_FALSE(fm.Exists("..\\outside"));
      EXPECT_TRUE(log.Contains("File access refused")) << i;
    }
  }
  // Without a scope every question goes to the disk.
  std::filesystem::remove(std::filesystem::path(m_Root) / "System/Box.model");
  EXPECT_FALSE(fm.Exists("System\\Box.model"));
}

TEST_F(FileAccessTest, LookupScopeForgetsAnswersWhenTheRootsChange) {
  VFileAccessManager::LookupCacheScope scope;
  EXPECT_FALSE(fm.Exists("Other.txt"));
  char tmpl[] = "/tmp/qv_base3_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::ofstream(std::string(tmpl) + "/Other.txt") << "x";
  ASSERT_TRUE(fm.AddDataRoot(tmpl));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(fm.Exists("Other.txt")) << i;
  ASSERT_TRUE(fm.RemoveDataRoot(tmpl));
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(fm.Exists("Other.txt")) << i;
  std::filesystem::remove_all(tmpl);
}

namespace {
// A folder outside the data root, for links that lead out of it.
struct OutsideDir {
  OutsideDir() {
    char tmpl[] = "/tmp/qv_outside_XXXXXX";
    m_Path = mkdtemp(tmpl);
  }
  ~OutsideDir() { std::filesystem::remove_all(m_Path); }
  std::string m_Path;
};

bool IsLink(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// Where a file is to be created, the path is checked before any folder is made: a
// refused path makes nothing, inside the root or out of it.
TEST_F(FileAccessTest, ARefusedPathToCreateMakesNoFolderAnywhere) {
  OutsideDir outside;
  std::filesystem::create_directories(outside.m_Path + "/Kept");
  ASSERT_EQ(symlink(outside.m_Path.c_str(), (m_Root + "/Out").c_str()), 0);
  ASSERT_EQ(symlink((outside.m_Path + "/Missing").c_str(), (m_Root + "/Dangling").c_str()), 0);
  std::filesystem::create_directories(m_Root + "/Shots");
  const std::string outsideAbsolute = outside.m_Path + "/New/A.png";
  const char* refused[] = {
      "Out\\New\\Deep\\A.png",   // through a linked folder that leads out
      "Out\\A.png",
      "Out\\Kept\\A.png",
      "Dangling\\New\\A.png",      // through a link to nothing
      "Shots\\..\\..\\New\\A.png",  // ".." climbing out
      "..\\New\\A.png",
      outsideAbsolute.c_str(),        // an absolute path outside every root
      "/New/A.png",
  };
  const std::vector<std::string> rootBefore = Tree(m_Root);
  for (const char* path : refused) {
    WarningCatcher log;
    VString disk("untouched");
    EXPECT_FALSE(fm.ResolveCreatePath(path, disk)) << path;
    EXPECT_EQ(disk, "untouched") << path;
    EXPECT_EQ(fm.Create(path), nullptr) << path;
    EXPECT_FALSE(fm.WriteAll(path, "x", 1)) << path;
    EXPECT_TRUE(log.Contains("File access refused")) << path << "\n" << log.All();
  }
  EXPECT_EQ(Tree(outside.m_Path), std::vector<std::string>{"Kept"});
  EXPECT_EQ(Tree(m_Root), rootBefore);
  EXPECT_FALSE(std::filesystem::exists("/New"));
}

// Folders are made one by one from the root; a linked folder that stays inside the
// root is taken where it leads, and an absolute path inside the root is fine.
TEST_F(FileAccessTest, FoldersToCreateAreMadeInsideTheRoot) {
  std::filesystem::create_directories(m_Root + "/Real");
  ASSERT_EQ(symlink("Real", (m_Root + "/Alias").c_str()), 0);
  VString disk;
  ASSERT_TRUE(fm.ResolveCreatePath("Alias\\Day\\A.png", disk));
  EXPECT_EQ(disk, (m_Root + "/Real/Day/A.png").c_str());
  EXPECT_TRUE(std::filesystem::is_directory(m_Root + "/Real/Day"));
  EXPECT_FALSE(std::filesystem::exists(disk.AsChar()));  // the file itself is not made
  ASSERT_TRUE(fm.WriteAll((m_Root + "/Abs/Deep/B.txt").c_str(), "b", 1));
  EXPECT_EQ(GetFile("Abs/Deep/B.txt"), "b");
  ASSERT_TRUE(fm.WriteAll("ALIAS\\day\\C.txt", "c", 1));
  EXPECT_EQ(GetFile("Real/Day/C.txt"), "c");
  EXPECT_TRUE(IsLink(m_Root + "/Alias"));
  // A folder of the name that is a file cannot be created.
  PutFile("Plain", "p");
  WarningCatcher log;
  EXPECT_FALSE(fm.ResolveCreatePath("Plain\\A.png", disk));
  EXPECT_TRUE(log.Contains("Cannot create directory")) << log.All();
}

// A new file is written under a fresh name and takes its name whole at Close: a link
// of its name is replaced, not followed; a failed or abandoned write leaves the earlier
// file as it was; nothing temporary stays.
TEST_F(FileAccessTest, NewFilesTakeTheirNameWholeAndFollowNoLink) {
  PutFile("Target.txt", "target");
  ASSERT_EQ(symlink("Target.txt", (m_Root + "/Linked.txt").c_str()), 0);
  ASSERT_TRUE(fm.WriteAll("Linked.txt", "new", 3));
  EXPECT_FALSE(IsLink(m_Root + "/Linked.txt"));
  EXPECT_EQ(GetFile("Linked.txt"), "new");
  EXPECT_EQ(GetFile("Target.txt"), "target");

  PutFile("Old.txt", "old");
  IVFileOutStream* out = fm.Create("Old.txt");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Write("partial", 7), 7u);
  EXPECT_TRUE(out->Flush());
  EXPECT_EQ(GetFile("Old.txt"), "old");  // not in place before Close
  delete out;                            // given up
  EXPECT_EQ(GetFile("Old.txt"), "old");
  out = fm.Create("Old.txt");
  ASSERT_NE(out, nullptr);
  out->Write("whole", 5);
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(GetFile("Old.txt"), "whole");
  EXPECT_EQ(Tree(m_Root), (std::vector<std::string>{"Linked.txt", "Old.txt", "Target.txt"}));
}

// The temporary name of a new file is made exclusively: names planted in the folder
// (links among them) are passed over, never opened.
TEST_F(FileAccessTest, PlantedTemporaryNamesAreNeverOpened) {
  OutsideDir outside;
  const std::string precious = outside.m_Path + "/precious.txt";
  std::ofstream(precious) << "precious";
  // The next temporary names, found from a stream given up at once.
  auto* probe = static_cast<VDiskFileOutStream*>(fm.Create("Shot.png"));
  ASSERT_NE(probe, nullptr);
  const std::string taken = probe->GetTemporaryName();
  delete probe;
  const size_t dash = taken.rfind('-');
  ASSERT_NE(dash, std::string::npos);
  const unsigned next = (unsigned)std::stoul(taken.substr(dash + 1)) + 1;
  for (unsigned i = 0; i < 8; ++i) {
    const std::string name = m_Root + "/" + taken.substr(0, dash + 1) + std::to_string(next + i);
    ASSERT_EQ(symlink(precious.c_str(), name.c_str()), 0);
  }
  ASSERT_TRUE(fm.WriteAll("Shot.png", "png", 3));
  EXPECT_EQ(GetFile("Shot.png"), "png");
  std::ifstream in(precious);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_EQ(Tree(m_Root).size(), 9u);  // the eight planted names and the file
}

// Appending (logs) writes into a plain file or makes it; a link of the name is not followed.
TEST_F(FileAccessTest, AppendingFollowsNoLink) {
  OutsideDir outside;
  const std::string precious = outside.m_Path + "/precious.txt";
  std::ofstream(precious) << "precious";
  ASSERT_EQ(symlink(precious.c_str(), (m_Root + "/Log.txt").c_str()), 0);
  EXPECT_EQ(VDiskFileOutStream::Append((m_Root + "/Log.txt").c_str()), nullptr);
  std::ifstream in(precious);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  for (const char* line : {"a", "b"}) {
    IVFileOutStream* out = VDiskFileOutStream::Append((m_Root + "/Plain.log").c_str());
    ASSERT_NE(out, nullptr);
    out->Write(line, 1);
    EXPECT_TRUE(out->Close());
  }
  EXPECT_EQ(GetFile("Plain.log"), "ab");
}
