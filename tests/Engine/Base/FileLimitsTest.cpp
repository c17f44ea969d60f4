// Files of any size, special files, read-only files and paths too long to be found again:
// what the file layer and the readers built on it do with them.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include "Base/IVFileInStream.h"
#include "Support/TempDir.h"
#include "Base/IVFileOutStream.h"
#include "Base/VArchive.h"
#include "Base/VChunkFile.h"
#include "Base/VDiskFileOutStream.h"
#include "Base/VModelInfoXMLDocument.h"
#include "Base/XMLHelper.h"
#include "BaseTestUtil.h"
#include "Support/NoWait.h"

namespace {
constexpr int64_t kBound = VFileAccessManager::MAX_FILE_READ_SIZE;


// A host's own stream that claims a size it does not have.
class ClaimingStream : public IVFileInStream {
 public:
  explicit ClaimingStream(int64_t size) : m_iSize(size) {}
  size_t Read(void*, size_t) override { return 0; }
  bool SetPos(int64_t) override { return false; }
  int64_t GetPos() const override { return 0; }
  int64_t GetSize() const override { return m_iSize; }
  const char* GetFileName() const override { return "Claimed.bin"; }

 private:
  int64_t m_iSize;
};


mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class FileLimitsTest : public ScratchRootTest {
 protected:
  VFileAccessManager& fm = VFileAccessManager::GetInstance();
};
}  // namespace

// Every reader of a whole file refuses a file past the bound with a warning naming its
// size, before it takes any memory for it: a 2 TiB file no longer ends the program.
TEST_F(FileLimitsTest, FilesPastTheBoundAreRefusedByEveryWholeFileReader) {
  const std::string disk = m_Root + "/Huge.bin";
  struct Reader {
    const char* name;
    std::function<bool()> read;  // true when anything was read
  } readers[] = {
      {"ReadAll into bytes",
       [&] {
         std::vector<uint8_t> bytes{1};
         return fm.ReadAll("Huge.bin", bytes) || !bytes.empty();
       }},
      {"ReadAll into a text",
       [&] {
         std::string text = "x";
         return fm.ReadAll("huge.BIN", text) || !text.empty();
       }},
      {"ReadAll into a buffer",
       [&] {
         std::unique_ptr<char[]> data;
         size_t size = 7;
         return fm.ReadAll("Huge.bin", data, size) || data || size != 0;
       }},
      {"a file on disk",
       [&] {
         std::string text = "x";
         return VFileAccessManager::ReadDiskFile(disk.c_str(), text) || !text.empty();
       }},
      {"chunk file",
       [&] {
         VChunkFile file;
         return file.Open("Huge.bin");
       }},
      {"archive",
       [&] {
         VArchive archive;
         return archive.OpenForReading(fm.Open("Huge.bin"));
       }},
      {"XML document",
       [&] {
         TiXmlDocument doc;
         return XMLHelper::LoadDocument(doc, "Huge.bin");
       }},
      {"model information document",
       [&] {
         VModelInfoXMLDocument doc;
         return doc.LoadFile("Huge.bin");
       }},
  };
  for (const int64_t size : {kBound + 1, (int64_t)2 << 40}) {
    ASSERT_TRUE(MakeSparseFile(disk, size)) << size;
    const std::string warning = "File '" + disk + "' is not read: its " + std::to_string(size) + " bytes are more than the " +
                                std::to_string(kBound);
    for (const Reader& r : readers) {
      WarningCatcher log;
      EXPECT_FALSE(r.read()) << r.name << ", " << size << " bytes";
      EXPECT_TRUE(log.Contains(warning)) << r.name << ", " << size << " bytes\n" << log.All();
    }
  }
  // A host's own stream is held to the same bound.
  for (const int64_t size : {kBound + 1, INT64_MAX}) {
    WarningCatcher log;
    VArchive archive;
    EXPECT_FALSE(archive.OpenForReading(new ClaimingStream(size))) << size;
    VChunkFile file;
    EXPECT_FALSE(file.Open(new ClaimingStream(size))) << size;
    EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                            [](const std::string& l) { return l.find("File 'Claimed.bin' is not read") != std::string::npos; }),
              2)
        << log.All();
  }
}

// A FIFO, the name of a file that the program reads or writes, is never waited on:
// it is refused at once whether or not anything is at its other end.
TEST_F(FileLimitsTest, AFifoOfTheNameIsNeverWaitedOn) {
  const std::string fifo = m_Root + "/Pipe.xml";
  ASSERT_TRUE(MakeFifo(fifo));
  ExpectReturnsWithoutWaiting([&] {
    std::vector<uint8_t> bytes;
    NO_WAIT_CHECK(!fm.ReadAll("Pipe.xml", bytes));
    NO_WAIT_CHECK(fm.Open("PIPE.xml") == nullptr);
    std::string text;
    NO_WAIT_CHECK(!VFileAccessManager::ReadDiskFile(fifo.c_str(), text));
    TiXmlDocument doc;
    NO_WAIT_CHECK(!XMLHelper::LoadDocument(doc, "Pipe.xml"));
    NO_WAIT_CHECK(VDiskFileOutStream::Append(fifo.c_str()) == nullptr);
    NO_WAIT_CHECK(!fm.WriteAll("Pipe.xml", "x", 1));
    NO_WAIT_CHECK(VDiskFileOutStream::Create(fifo.c_str()) == nullptr);
  });
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
  EXPECT_EQ(Tree(m_Root), std::vector<std::string>{"Pipe.xml"});
}

// A plain file that the writing user could not open for writing is not replaced: the
// file layer's exclusive write refuses it with the warning of any refused write, and
// appending refuses it too. The rule is the file's write bits (none at all: refused, also
// for root, who may otherwise write anything) and the system's answer for the user.
TEST_F(FileLimitsTest, AFileItsOwnerMadeReadOnlyIsNeverReplaced) {
  const std::string disk = m_Root + "/Doc.txt";
  struct Case {
    mode_t mode;
    bool replaced;
  } cases[] = {{0444, false}, {0400, false}, {0440, false}, {0555, false}, {0644, true}, {0600, true}, {0660, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    PutFile("Doc.txt", "old");
    ASSERT_EQ(chmod(disk.c_str(), c.mode), 0);
    {
      WarningCatcher log;
      EXPECT_EQ(fm.WriteAll("doc.TXT", "new", 3), c.replaced);
      EXPECT_EQ(log.Contains("Cannot create 'doc.TXT'"), !c.replaced) << log.All();
    }
    EXPECT_EQ(GetFile("Doc.txt"), c.replaced ? "new" : "old");
    EXPECT_EQ(ModeOf(disk) & 07777, c.mode);
    // The logs' own ways of writing: a new file by its disk path, and appending.
    IVFileOutStream* out = VDiskFileOutStream::Create(disk.c_str());
    EXPECT_EQ(out != nullptr, c.replaced);
    if (out) {
      EXPECT_TRUE(out->Close());
    }
    IVFileOutStream* append = VDiskFileOutStream::Append(disk.c_str());
    EXPECT_EQ(append != nullptr, c.replaced);
    if (append) {
      EXPECT_TRUE(append->Close());
    }
    EXPECT_EQ(Tree(m_Root), std::vector<std::string>{"Doc.txt"});  // nothing temporary stays
    ASSERT_EQ(chmod(disk.c_str(), 0644), 0);
    std::filesystem::remove(disk);
  }
  // A file made read-only while its replacement is being written keeps its place.
  PutFile("Doc.txt", "old");
  IVFileOutStream* out = fm.Create("Doc.txt");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Write("new", 3), 3u);
  ASSERT_EQ(chmod(disk.c_str(), 0444), 0);
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(GetFile("Doc.txt"), "old");
  EXPECT_EQ(Tree(m_Root), std::vector<std::string>{"Doc.txt"});
}

// A file is found again by its path on disk, which must fit in PATH_MAX bytes: a file
// whose path would not fit is not created (no folder either), so that nothing is
// reported written that Exists and ReadAll could not find.
TEST_F(FileLimitsTest, AFileThatCouldNotBeFoundAgainIsNotCreated) {
  // A data path whose path on disk is 'total' bytes long: folders of 200 bytes, then the file.
  const auto pathOfLength = [&](size_t total) {
    const size_t length = total - m_Root.size() - 1;
    std::string rel;
    while (length - rel.size() > 201) rel += std::string(200, 'd') + "\\";
    return rel + std::string(length - rel.size(), 'f');
  };
  struct Case {
    size_t length;
    bool created;
  } cases[] = {{PATH_MAX - 1, true}, {PATH_MAX, false}, {5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = pathOfLength(c.length);
    WarningCatcher log;
    VString disk;
    EXPECT_EQ(fm.ResolveCreatePath(path.c_str(), disk), c.created);
    EXPECT_EQ(fm.WriteAll(path.c_str(), "x", 1), c.created);
    if (c.created) {
      EXPECT_EQ(disk.str().size(), c.length);
      EXPECT_TRUE(fm.Exists(path.c_str()));
      std::string text;
      EXPECT_TRUE(fm.ReadAll(path.c_str(), text));
      EXPECT_EQ(text, "x");
      std::filesystem::remove_all(m_Root + "/" + std::string(200, 'd'));
    } else {
      EXPECT_TRUE(log.Contains("Cannot create '" + path + "': its path on disk is longer than")) << log.All();
      EXPECT_FALSE(fm.Exists(path.c_str()));
      EXPECT_TRUE(Tree(m_Root).empty());
    }
  }
}
