// Trajectory sampling files: the chunk-file format, the record and the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Base/VChunkFile.h"
#include "Base/VFileAccessManager.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Support/TempDir.h"
#include "Vision/Vision.h"

namespace {
// The field order is also the order in the file, and the braced samples in the tests rely on it:
// key, position, then the quaternion with w last.
struct Sample {
  int key;
  float x, y, z, qx, qy, qz, qw;
};

// What a sampling file holds; a missing part is left out of the file.
struct SamplingFile {
  int16_t version = 3;
  bool header = true, track1 = true, track2 = true;
  // Any other value is written to the header as it stands, so a test can make the header disagree
  // with the tracks. A count of -2 itself cannot be written.
  int count1 = -2, count2 = -2;  // -2: the number of samples given
  std::vector<Sample> first, second;
};

// Nests the chunks as the loader expects them: SDFF holds the version, then HEAD with a name and
// the two counts, then TRK1 and TRK2. Each StartChunk needs its EndChunk, and the outer one closes
// last, before the buffer is taken.
std::vector<uint8_t> Bytes(const SamplingFile& f) {
  VChunkFile c;
  c.CreateInMemory();
  c.StartChunk(V_MAKE_FOURCC('S', 'D', 'F', 'F'));
  c.WriteShort(f.version);
  if (f.header) {
    c.StartChunk(V_MAKE_FOURCC('H', 'E', 'A', 'D'));
    c.WriteString("Swing trajectory");
    c.WriteInt(f.count1 == -2 ? (int)f.first.size() : f.count1);
    c.WriteInt(f.count2 == -2 ? (int)f.second.size() : f.count2);
    c.EndChunk();
  }
  // A track that is present but has no samples still gets its chunk, an empty one; only present ==
  // false leaves the chunk out. The digit n completes the tag, so '1' gives TRK1.
  auto track = [&](bool present, const std::vector<Sample>& samples, char n) {
    if (!present) return;
    c.StartChunk(V_MAKE_FOURCC('T', 'R', 'K', n));
    for (const Sample& s : samples) {
      c.WriteInt(s.key);
      const float v[7] = {s.x, s.y, s.z, s.qx, s.qy, s.qz, s.qw};
      c.WriteFloats(v, 7);
    }
    c.EndChunk();
  };
  track(f.track1, f.first, '1');
  track(f.track2, f.second, '2');
  c.EndChunk();
  // A copy, taken before Close, so the result does not depend on the chunk file.
  std::vector<uint8_t> bytes = c.GetBuffer();
  c.Close();
  return bytes;
}

// The cache is one global object that outlives each test, and several tests reuse a path such as
// swing.sdf. TearDown must therefore empty it, or a later test would get the record of an earlier
// one. The temporary directory is a member, so it is still there while TearDown runs.
class SamplingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
    ASSERT_TRUE(Vision::Init());
    // Tests that look at the warnings must see only their own.
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    Cache().ClearSamplingFiles();
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  static AnimationTriggerController& Cache() { return AnimationTriggerController::GlobalManager(); }
  // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
  // failed but runs on.
  void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(VFileAccessManager::GetInstance().WriteAll(rel.c_str(), bytes.data(), bytes.size()));
  }
  void Put(const std::string& rel, const SamplingFile& f) { Put(rel, Bytes(f)); }
  TempDir m_Dir;
};

const Sample kIdentity{11, 1, 2, 3, 0, 0, 0, 1};
// Half the angle goes into the quaternion: sin 45 and cos 45 degrees are both 0.7071068, which
// makes 90 degrees about z.
const Sample kQuarterTurn{12, 4, 5, 6, 0, 0, 0.7071068f, 0.7071068f};
}  // namespace

TEST_F(SamplingFiles, TracksHoldTheirSamplesInFileOrder) {
  SamplingFile f;
  f.first = {kIdentity, kQuarterTurn, {13, 7, 8, 9, 0, 0, 0, 1}};
  Put("Chars/Hero/swing.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("Chars/Hero/swing.sdf"));
  const AnimationSamplingDataFile* r = Cache().GetCurrentFile();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->m_sVersion, 3);
  EXPECT_STREQ(r->m_sName, "Chars/Hero/swing.sdf");  // the path, not the name in the header
  ASSERT_EQ(r->m_FirstTrackPositions.size(), 3u);
  ASSERT_EQ(r->m_FirstTrackRotations.size(), 3u);
  // The second track's chunk is in the file with a count of 0, so its lists stay empty.
  EXPECT_TRUE(r->m_SecondTrackPositions.empty());
  EXPECT_TRUE(r->m_SecondTrackRotations.empty());
  EXPECT_TRUE(r->m_FirstTrackPositions[0].isEqual(hkvVec3(1, 2, 3), 0.0f));
  EXPECT_TRUE(r->m_FirstTrackPositions[2].isEqual(hkvVec3(7, 8, 9), 0.0f));
  EXPECT_TRUE(r->m_FirstTrackRotations[0].isEqual(hkvMat3(), 1e-6f));
  // A quarter turn about z: the first column is (0, 1, 0).
  EXPECT_TRUE(r->m_FirstTrackRotations[1].getColumn(0).isEqual(hkvVec3(0, 1, 0), 1e-5f));
  EXPECT_TRUE(r->m_FirstTrackRotations[1].getColumn(1).isEqual(hkvVec3(-1, 0, 0), 1e-5f));
}

TEST_F(SamplingFiles, TheQuaternionIsTakenAsStored) {
  // Not normalised first: (0, 0, 1, 1) is no rotation matrix (normalised it would be a quarter turn).
  SamplingFile f;
  f.second = {{0, 0, 0, 0, 0, 0, 1, 1}};
  Put("a.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("a.sdf"));
  const hkvMat3& m = Cache().GetCurrentFile()->m_SecondTrackRotations.at(0);
  // With z = w = 1 the first column is (1 - 2zz, 2zw, 0) = (-1, 2, 0). Normalising first would
  // give (0, 1, 0).
  EXPECT_TRUE(m.getColumn(0).isEqual(hkvVec3(-1, 2, 0), 1e-6f));
  SamplingFile g;
  g.first = {{0, 0, 0, 0, 1, 0, 0, 0}};  // half a turn about x
  Put("b.sdf", g);
  ASSERT_TRUE(Cache().LoadSamplingFile("b.sdf"));
  const hkvMat3& h = Cache().GetCurrentFile()->m_FirstTrackRotations.at(0);
  EXPECT_TRUE(h.getColumn(1).isEqual(hkvVec3(0, -1, 0), 1e-6f));
  EXPECT_TRUE(h.getColumn(2).isEqual(hkvVec3(0, 0, -1), 1e-6f));
}

// The number read is limited by both the header's count and what the chunk holds. A count of 0 or
// less reads nothing even if samples are there, and a count without its chunk reads nothing
// either.
TEST_F(SamplingFiles, CountsAndMissingChunks) {
  struct Case {
    const char* what;
    SamplingFile file;
    size_t first, second;
  };
  SamplingFile noHeader;
  noHeader.header = false;
  noHeader.first = {kIdentity};
  SamplingFile zeroCount;
  zeroCount.first = {kIdentity, kIdentity};
  zeroCount.count1 = 0;
  SamplingFile negative;
  negative.second = {kIdentity};
  negative.count2 = -7;
  SamplingFile fewer;
  fewer.first = {kIdentity, kIdentity, kIdentity};
  // Three samples are written but the header says two, so the third is left unread.
  fewer.count1 = 2;
  SamplingFile noSecondTrack;
  noSecondTrack.first = {kIdentity};
  // The header still counts this sample, as it takes the list's size; only the chunk is left out.
  noSecondTrack.second = {kIdentity};
  noSecondTrack.track2 = false;
  SamplingFile noTracks;
  noTracks.count1 = 4;
  noTracks.track1 = noTracks.track2 = false;
  const Case cases[] = {
      {"no header: both counts -1", noHeader, 0, 0},
      {"count 0", zeroCount, 0, 0},
      {"negative count", negative, 0, 0},
      {"fewer than the chunk holds", fewer, 2, 0},
      {"second track missing", noSecondTrack, 1, 0},
      {"no tracks", noTracks, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case needs its own path, because a path already in the cache would return the earlier
    // record.
    const std::string path = "case" + std::to_string(n++) + ".sdf";
    Put(path, c.file);
    ASSERT_TRUE(Cache().LoadSamplingFile(path.c_str())) << c.what;
    const AnimationSamplingDataFile* r = Cache().GetCurrentFile();
    EXPECT_EQ(r->m_FirstTrackPositions.size(), c.first) << c.what;
    EXPECT_EQ(r->m_FirstTrackRotations.size(), c.first) << c.what;
    EXPECT_EQ(r->m_SecondTrackPositions.size(), c.second) << c.what;
    EXPECT_STREQ(r->m_sName, path.c_str());
  }
}

TEST_F(SamplingFiles, EachFileIsReadOnceWhateverTheLetterCase) {
  SamplingFile f;
  f.first = {kIdentity};
  Put("Chars/swing.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("Chars/swing.sdf"));
  AnimationSamplingDataFile* first = Cache().GetCurrentFile();
  // The file changes on disk; the cache keeps what it read.
  f.first = {kIdentity, kIdentity};
  Put("Chars/swing.sdf", f);
  SamplingFile other;
  Put("other.sdf", other);
  // Makes another record the current one, so the next load has to select the cached record again
  // and not merely leave it in place.
  ASSERT_TRUE(Cache().LoadSamplingFile("other.sdf"));
  ASSERT_TRUE(Cache().LoadSamplingFile("CHARS/SWING.SDF"));
  EXPECT_EQ(Cache().GetCurrentFile(), first);
  EXPECT_EQ(first->m_FirstTrackPositions.size(), 1u);
  // Two entries, not three: both spellings of the swing path share one.
  EXPECT_EQ(Cache().GetFileCount(), 2);
}

TEST_F(SamplingFiles, ClearingEmptiesTheCacheAndTheNextLoadReadsAgain) {
  SamplingFile f;
  f.first = {kIdentity};
  Put("swing.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("swing.sdf"));
  Cache().ClearSamplingFiles();
  EXPECT_EQ(Cache().GetFileCount(), 0);
  EXPECT_EQ(Cache().GetCurrentFile(), nullptr);  // never a record that went
  f.first = {kIdentity, kIdentity};
  Put("swing.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("swing.sdf"));
  EXPECT_EQ(Cache().GetCurrentFile()->m_FirstTrackPositions.size(), 2u);
}

// A failed load changes nothing: the current record and the file count stay as they were. The
// failure is not remembered either, so the same path loads once the file exists.
TEST_F(SamplingFiles, AMissingFileIsTriedAgainWithoutAMessage) {
  SamplingFile f;
  f.first = {kIdentity};
  Put("swing.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("swing.sdf"));
  AnimationSamplingDataFile* current = Cache().GetCurrentFile();
  EXPECT_FALSE(Cache().LoadSamplingFile("missing.sdf"));
  EXPECT_EQ(Cache().GetCurrentFile(), current);
  EXPECT_EQ(Cache().GetFileCount(), 1);
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());
  Put("missing.sdf", f);
  EXPECT_TRUE(Cache().LoadSamplingFile("missing.sdf"));
  EXPECT_EQ(Cache().GetFileCount(), 2);
}

TEST_F(SamplingFiles, AFileWithoutItsOuterChunkGetsItsOwnEmptyRecord) {
  SamplingFile f;
  f.first = {kIdentity};
  Put("swing.sdf", f);
  Put("empty.sdf", std::vector<uint8_t>{});
  Put("short.sdf", std::vector<uint8_t>{1, 2, 3});
  // Loaded first so that there is a current record which a load without an outer chunk could
  // wrongly leave in place.
  ASSERT_TRUE(Cache().LoadSamplingFile("swing.sdf"));
  AnimationSamplingDataFile* swing = Cache().GetCurrentFile();
  for (const char* path : {"empty.sdf", "short.sdf"}) {
    // The load succeeds even for a file of no bytes: existing is enough for an entry, unlike the
    // missing file, which returns false.
    ASSERT_TRUE(Cache().LoadSamplingFile(path)) << path;
    AnimationSamplingDataFile* r = Cache().GetCurrentFile();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, swing) << "the record of another file";
    EXPECT_STREQ(r->m_sName, path);
    EXPECT_TRUE(r->m_FirstTrackPositions.empty());
    EXPECT_TRUE(r->m_SecondTrackPositions.empty());
  }
  EXPECT_EQ(Cache().GetFileCount(), 3);
  // Each record belongs to one entry: clearing frees each once (the sanitizer would tell).
  Cache().ClearSamplingFiles();
  EXPECT_EQ(Cache().GetFileCount(), 0);
}

// The counts must be cut down to what the chunk can hold before they size anything. Room for
// 2000000000 positions of three floats would take 24 GB, and 0x7FFFFFFF times the size of a sample
// does not fit in an int.
TEST_F(SamplingFiles, AHugeCountInAShortFileReadsOnlyTheWholeSamples) {
  SamplingFile f;
  f.first = {kIdentity, kQuarterTurn};
  f.count1 = 2000000000;
  f.second = {kIdentity};
  f.count2 = 0x7FFFFFFF;
  Put("huge.sdf", f);
  ASSERT_TRUE(Cache().LoadSamplingFile("huge.sdf"));
  EXPECT_EQ(Cache().GetCurrentFile()->m_FirstTrackPositions.size(), 2u);
  EXPECT_EQ(Cache().GetCurrentFile()->m_SecondTrackPositions.size(), 1u);
}

TEST_F(SamplingFiles, TruncatedAndCorruptedFilesLoadWhatIsWhole) {
  SamplingFile f;
  f.first = {kIdentity, kQuarterTurn, kIdentity};
  f.second = {kIdentity, kIdentity};
  const std::vector<uint8_t> whole = Bytes(f);
  // Every truncation, and a few corrupted bytes at every place: a record or false, never more samples than written.
  for (size_t len = 0; len < whole.size(); ++len) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + (long)len);
    const std::string path = "cut" + std::to_string(len) + ".sdf";
    Put(path, cut);
    ASSERT_TRUE(Cache().LoadSamplingFile(path.c_str())) << len;
    const AnimationSamplingDataFile* r = Cache().GetCurrentFile();
    EXPECT_LE(r->m_FirstTrackPositions.size(), 3u);
    EXPECT_LE(r->m_SecondTrackPositions.size(), 2u);
    // A sample cut in the middle must not leave a position without its rotation.
    EXPECT_EQ(r->m_FirstTrackPositions.size(), r->m_FirstTrackRotations.size());
  }
  // Each copy has a single byte set to 0xFF, at every third offset, so tags, lengths, counts and
  // sample data can be hit. The values read may be wrong, but positions and rotations must still
  // pair up.
  for (size_t at = 0; at < whole.size(); at += 3) {
    std::vector<uint8_t> bad = whole;
    bad[at] = 0xFF;
    const std::string path = "bad" + std::to_string(at) + ".sdf";
    Put(path, bad);
    ASSERT_TRUE(Cache().LoadSamplingFile(path.c_str())) << at;
    EXPECT_EQ(Cache().GetCurrentFile()->m_SecondTrackPositions.size(), Cache().GetCurrentFile()->m_SecondTrackRotations.size());
  }
  // A damaged chunk is reported in the log, naming the file.
  bool named = false;
  // The log has gathered warnings from all the loads above, so it is searched for one name:
  // cut20.sdf, the copy that ends after 20 bytes.
  for (const std::string& w : Vision::Error.GetWarnings()) named = named || w.find("cut20.sdf") != std::string::npos;
  EXPECT_TRUE(named);
}
