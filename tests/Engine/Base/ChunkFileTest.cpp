/*
 * Checks the chunked binary format by writing small files, reading them back and comparing
 * results, errors and logged warnings. WriteSample builds one in-memory image with a nested chunk,
 * and the round-trip, skipping, damage and truncation tests share it, so their byte offsets and
 * sizes depend on its exact layout. Writers pair StartChunk with EndChunk and then Close; readers
 * pair OpenChunk with EndChunk. A reader running out of chunks is a normal end, whereas malformed
 * data puts the file into an error state. The last tests repeat the round trip on disk through the
 * data root.
 */
#include <gtest/gtest.h>

#include "Base/VChunkFile.h"
#include "BaseTestUtil.h"

namespace {
const CHUNKIDTYPE kCMFC = V_MAKE_FOURCC('C', 'M', 'F', 'C');
const CHUNKIDTYPE kOUTR = V_MAKE_FOURCC('O', 'U', 'T', 'R');
const CHUNKIDTYPE kINNR = V_MAKE_FOURCC('I', 'N', 'N', 'R');
const CHUNKIDTYPE kNEXT = V_MAKE_FOURCC('N', 'E', 'X', 'T');

// OUTR { int 7, INNR { string "hi", float 2.5 }, dword 0xABCD }, NEXT { bool, vec3 }
std::vector<uint8_t> WriteSample() {
  VChunkFile f;
  f.CreateInMemory();
  f.StartChunk(kOUTR);
  f.WriteInt(7);
  f.StartChunk(kINNR);
  f.WriteString("hi");
  f.WriteFloat(2.5f);
  f.EndChunk();
  f.WriteDWord(0xABCD);
  f.EndChunk();
  f.StartChunk(kNEXT);
  f.WriteBool(true);
  f.WriteVec3(hkvVec3(1, 2, 3));
  f.EndChunk();
  std::vector<uint8_t> b = f.GetBuffer();
  EXPECT_TRUE(f.Close());
  return b;
}

// Overwrites four existing bytes, lowest byte first as the format stores them. It never grows the
// vector, so at + 4 must not exceed its size.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}
}  // namespace

TEST(ChunkFile, HeaderIsIdThenLengthLittleEndian) {
  VChunkFile f;
  f.CreateInMemory();
  f.StartChunk(kCMFC);
  f.WriteInt(0x20140217);
  f.EndChunk();
  const std::vector<uint8_t> expected = {'C', 'M', 'F', 'C', 4, 0, 0, 0, 0x17, 0x02, 0x14, 0x20};
  EXPECT_EQ(f.GetBuffer(), expected);
  EXPECT_EQ(VChunkFile::ChunkIdToString(kCMFC), "CMFC");
  // The first character sits in the lowest byte, so writing the id little-endian spells it in
  // reading order.
  EXPECT_EQ(kCMFC, 0x43464D43u);
}

TEST(ChunkFile, NestedChunksRoundTrip) {
  std::vector<uint8_t> b = WriteSample();
  VChunkFile f;
  ASSERT_TRUE(f.OpenFromMemory(b.data(), b.size()));
  CHUNKIDTYPE id = 0;
  int len = 0;
  ASSERT_TRUE(f.OpenChunk(&id, &len));
  EXPECT_EQ(id, kOUTR);
  // Int 4, INNR header 8, string length 4, "hi" 2, float 4, dword 4: 26 bytes. A parent's length
  // includes the headers of its children but not its own.
  EXPECT_EQ(len, 4 + 8 + 4 + 2 + 4 + 4);
  int i = 0;
  EXPECT_TRUE(f.ReadInt(i));
  EXPECT_EQ(i, 7);
  ASSERT_TRUE(f.OpenChunk(&id, &len));
  EXPECT_EQ(id, kINNR);
  EXPECT_EQ(f.GetChunkDepth(), 2);
  VString s;
  float fl = 0;
  EXPECT_TRUE(f.ReadString(s));
  EXPECT_TRUE(f.ReadFloat(fl));
  EXPECT_EQ(s, "hi");
  EXPECT_EQ(fl, 2.5f);
  EXPECT_TRUE(f.IsEOF());
  EXPECT_FALSE(f.OpenChunk(&id, &len));  // nothing more inside INNR
  EXPECT_FALSE(f.IsInErrorState());
  EXPECT_TRUE(f.EndChunk());
  DWORD d = 0;
  EXPECT_TRUE(f.ReadDWord(d));
  EXPECT_EQ(d, 0xABCDu);
  EXPECT_TRUE(f.EndChunk());
  ASSERT_TRUE(f.OpenChunk(&id, &len));
  EXPECT_EQ(id, kNEXT);
  bool bo = false;
  hkvVec3 v;
  EXPECT_TRUE(f.ReadBool(bo));
  EXPECT_TRUE(f.ReadVec3(v));
  EXPECT_TRUE(bo);
  EXPECT_EQ(v, hkvVec3(1, 2, 3));
  EXPECT_TRUE(f.EndChunk());
  EXPECT_TRUE(f.IsEOF());
  EXPECT_FALSE(f.OpenChunk(&id, &len));
  EXPECT_FALSE(f.IsInErrorState());
  EXPECT_TRUE(f.Close());
}

TEST(ChunkFile, EndChunkSkipsUnreadDataAndOpenChunkFindsARequestedId) {
  std::vector<uint8_t> b = WriteSample();
  VChunkFile f;
  f.OpenFromMemory(b.data(), b.size());
  CHUNKIDTYPE id = 0;
  int len = 0;
  ASSERT_TRUE(f.OpenChunk(&id, &len, kNEXT));  // OUTR passed over
  EXPECT_EQ(id, kNEXT);
  EXPECT_TRUE(f.EndChunk());

  // The same object is opened again without a Close, which puts it back at the first chunk.
  f.OpenFromMemory(b.data(), b.size());
  ASSERT_TRUE(f.OpenChunk(&id, &len));
  EXPECT_TRUE(f.EndChunk());  // nothing read of OUTR
  EXPECT_TRUE(f.SkipChunk());  // NEXT passed over without entering
  EXPECT_TRUE(f.IsEOF());
  // Skipping at the end of the file returns false, yet the error state checked below stays clear.
  EXPECT_FALSE(f.SkipChunk());
  EXPECT_FALSE(f.OpenChunk(&id, &len, kINNR));  // only inside OUTR
  EXPECT_FALSE(f.IsInErrorState());
}

TEST(ChunkFile, ReadPastTheEndOfAChunkFailsWithZeros) {
  std::vector<uint8_t> b = WriteSample();
  WarningCatcher log;
  VChunkFile f;
  f.OpenFromMemory(b.data(), b.size());
  CHUNKIDTYPE id;
  int len;
  f.OpenChunk(&id, &len, kNEXT);
  // NEXT holds a one-byte bool and three four-byte floats, so 13 bytes consume it exactly and the
  // next read has nothing left.
  uint8_t skip[13];
  EXPECT_EQ(f.Read(skip, sizeof(skip)), 13u);
  int v = 55;
  EXPECT_FALSE(f.ReadInt(v));  // the chunk holds 13 bytes; the file has no more either
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(f.IsInErrorState());
  EXPECT_TRUE(f.IsEOF());
  EXPECT_TRUE(log.Contains("past the end of chunk 'NEXT'")) << log.All();
  // Close also reports the earlier failed read, so a caller can check once at the end.
  EXPECT_FALSE(f.Close());
}

TEST(ChunkFile, DamagedFilesGiveAClearErrorAndNoCrash) {
  const std::vector<uint8_t> good = WriteSample();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  // Offset 4 is OUTR's length, 16 INNR's and 20 the string's. INNR's data starts at 20 and OUTR
  // ends at 34, so a length of 100 exceeds the 14 bytes left. Cutting 21 bytes removes NEXT
  // entirely (55 - 21 = 34), and adding 3 back leaves part of its id. Cutting 5 leaves 8 of its 13
  // data bytes.
  const Case cases[] = {
      {"length larger than the file", [](std::vector<uint8_t>& b) { PutU32(b, 4, 0x7FFFFFF0); }, "claims 2147483632 bytes"},
      {"huge length", [](std::vector<uint8_t>& b) { PutU32(b, 4, 0xFFFFFFFF); }, "in the file"},
      {"nested chunk runs past its parent", [](std::vector<uint8_t>& b) { PutU32(b, 16, 100); }, "in its parent chunk"},
      {"string longer than its chunk", [](std::vector<uint8_t>& b) { PutU32(b, 20, 1000); }, "string of 1000 byte(s)"},
      {"truncated inside a header", [](std::vector<uint8_t>& b) { b.resize(b.size() - 21 + 3); }, "truncated chunk header"},
      {"truncated inside data", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }, "claims 13 bytes"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    WarningCatcher log;
    VChunkFile f;
    f.OpenFromMemory(b.data(), b.size());
    // Walk everything the way a reader would.
    CHUNKIDTYPE id;
    int len;
    int chunks = 0;
    // The limit of 10 ends the walk even if a damaged length kept yielding chunks. Results inside
    // the loop are ignored on purpose: reading on after a failure must not hide the error or log
    // another.
    while (f.OpenChunk(&id, &len) && chunks < 10) {
      ++chunks;
      int i;
      f.ReadInt(i);
      if (f.OpenChunk(&id, &len)) {
        VString s;
        f.ReadString(s);
        float fl;
        f.ReadFloat(fl);
        f.EndChunk();
      }
      f.EndChunk();
    }
    EXPECT_TRUE(f.IsInErrorState()) << c.what;
    EXPECT_TRUE(log.Contains(c.message)) << c.what << "\n" << log.All();
    EXPECT_TRUE(log.Contains("<memory>")) << c.what;
    // Only the first failure is logged, although the walk goes on calling the reader after it.
    EXPECT_EQ(log.Lines().size(), 1u) << c.what << "\n" << log.All();
  }
}

TEST(ChunkFile, EveryTruncationOfAValidFileIsHandled) {
  const std::vector<uint8_t> good = WriteSample();
  for (size_t n = 0; n < good.size(); ++n) {
    WarningCatcher log;
    VChunkFile f;
    f.OpenFromMemory(good.data(), n);
    CHUNKIDTYPE id;
    int len;
    while (f.OpenChunk(&id, &len)) f.EndChunk();
    // Zero bytes is an empty file, which just has no chunks. Other cuts fall inside a header or
    // its data: n = 37 leaves 3 bytes of NEXT's header, n = 50 leaves 8 of its 13 data bytes.
    EXPECT_EQ(f.IsInErrorState(), n != 0 && n != 34) << n;  // 34: the file ends right after OUTR
  }
}

TEST(ChunkFile, CloseEndsChunksLeftOpenAndReportsIt) {
  WarningCatcher log;
  VChunkFile f;
  f.CreateInMemory();
  f.StartChunk(kOUTR);
  f.StartChunk(kINNR);
  f.WriteInt(1);
  EXPECT_FALSE(f.Close());
  EXPECT_TRUE(log.Contains("still open"));
  VChunkFile r;
  std::vector<uint8_t> b = f.GetBuffer();
  r.OpenFromMemory(b.data(), b.size());
  CHUNKIDTYPE id;
  int len;
  ASSERT_TRUE(r.OpenChunk(&id, &len));
  // INNR's 8-byte header plus its 4-byte int.
  EXPECT_EQ(len, 12);  // the lengths were still filled in
}

TEST(ChunkFile, MisuseIsAnErrorNotACrash) {
  WarningCatcher log;
  VChunkFile f;
  f.CreateInMemory();
  EXPECT_FALSE(f.EndChunk());
  int v = 3;
  EXPECT_FALSE(f.ReadInt(v));
  // A failed read overwrites the output with zero, so the earlier 3 does not survive.
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(f.IsInErrorState());
}

class ChunkFileDiskTest : public ScratchRootTest {};

TEST_F(ChunkFileDiskTest, WritesThroughTheFileLayerAndReadsWithAnyCase) {
  VChunkFile w;
  ASSERT_TRUE(w.Create("CutScene\\Intro.cut"));
  w.StartChunk(kCMFC);
  w.WriteInt(0x20140217);
  w.WriteString("Camera\\Intro.cam");
  w.EndChunk();
  ASSERT_TRUE(w.Close());
  // Chunk header 8, int 4, string length 4 and 16 characters; no terminator is stored.
  EXPECT_EQ(GetFile("CutScene/Intro.cut").size(), 8u + 4 + 4 + 16);

  VChunkFile r;
  ASSERT_TRUE(r.Open("cutscene\\INTRO.CUT"));
  CHUNKIDTYPE id;
  int len;
  ASSERT_TRUE(r.OpenChunk(&id, &len, V_CHUNKID_ANY));
  int version = 0;
  // Too small for the 16-character path: seven characters and the terminator fit. ReadString still
  // succeeds with the shortened text, and EndChunk and Close report no error afterwards.
  char path[8];
  EXPECT_TRUE(r.ReadInt(version));
  EXPECT_TRUE(r.ReadString(path, sizeof(path)));
  EXPECT_EQ(version, 0x20140217);
  EXPECT_STREQ(path, "Camera\\");
  EXPECT_TRUE(r.EndChunk());
  EXPECT_TRUE(r.Close());
}

TEST_F(ChunkFileDiskTest, MissingFileFailsWithAWarning) {
  WarningCatcher log;
  VChunkFile r;
  EXPECT_FALSE(r.Open("nothing.cut"));
  EXPECT_TRUE(log.Contains("nothing.cut"));
}
