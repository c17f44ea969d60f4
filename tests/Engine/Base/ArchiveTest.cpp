#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "Base/VArchive.h"
#include "Base/VOnExit.h"
#include "Base/VTypedObject.h"
#include "Base/VFileAccessManager.h"
#include "BaseTestUtil.h"

// Named (not anonymous): the class macros define functions a test may not call.
namespace archive_test {
std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back((uint8_t)x);
  return v;
}

// A serial class: a name, a value and a link to another object.
class CArchiveNode : public VTypedObject {
 public:
  V_DECLARE_SERIAL(CArchiveNode, )
  CArchiveNode() { Alive().insert(this); }
  ~CArchiveNode() override { Alive().erase(this); }
  // The nodes alive: a link does not own its node (links make cycles), so the test lets go
  // of what it read, and of what a reading that threw left, itself.
  static std::set<CArchiveNode*>& Alive() {
    static std::set<CArchiveNode*> alive;
    return alive;
  }
  VString m_sName;
  int m_iValue = 0;
  CArchiveNode* m_pLink = nullptr;
  void Serialize(VArchive& ar) override {
    if (ar.IsLoading()) {
      ar >> m_sName >> m_iValue;
      m_pLink = static_cast<CArchiveNode*>(ar.ReadObject(V_RUNTIME_CLASS(CArchiveNode)));
    } else {
      ar << m_sName << m_iValue;
      ar.WriteObject(m_pLink);
    }
  }
};
V_IMPLEMENT_SERIAL(CArchiveNode, VTypedObject, 0, nullptr)

// Reads far more than it wrote: must not reach the data after it.
class CGreedyNode : public VTypedObject {
 public:
  V_DECLARE_SERIAL(CGreedyNode, )
  int m_iRead[4] = {1, 1, 1, 1};
  void Serialize(VArchive& ar) override {
    if (ar.IsLoading())
      for (int& v : m_iRead) ar >> v;
    else
      ar << (int32_t)7;
  }
};
V_IMPLEMENT_SERIAL(CGreedyNode, VTypedObject, 0, nullptr)

// Its reading throws (a host's class): it counts the nodes alive.
class CThrowingNode : public VTypedObject {
 public:
  V_DECLARE_SERIAL(CThrowingNode, )
  CThrowingNode() { ++s_iAlive; }
  ~CThrowingNode() override { --s_iAlive; }
  static inline int s_iAlive = 0;
  void Serialize(VArchive& ar) override {
    if (!ar.IsLoading()) {
      ar << (int32_t)5;
      return;
    }
    int32_t v = 0;
    ar >> v;
    throw std::runtime_error("reading failed");
  }
};
V_IMPLEMENT_SERIAL(CThrowingNode, VTypedObject, 0, nullptr)

// Holds an object of any class; counts the holders alive.
class CAnyHolder : public VTypedObject {
 public:
  V_DECLARE_SERIAL(CAnyHolder, )
  CAnyHolder() { ++s_iAlive; }
  ~CAnyHolder() override { --s_iAlive; }
  static inline int s_iAlive = 0;
  VTypedObject* m_pHeld = nullptr;
  void Serialize(VArchive& ar) override {
    if (ar.IsLoading()) m_pHeld = ar.ReadObject();
    else ar.WriteObject(m_pHeld);
  }
};
V_IMPLEMENT_SERIAL(CAnyHolder, VTypedObject, 0, nullptr)
}  // namespace archive_test
using namespace archive_test;

TEST(Archive, RoundTripsEveryValueType) {
  VArchive out;
  ASSERT_TRUE(out.OpenForWriting());
  EXPECT_TRUE(out.IsSaving());
  out << true << false << (int8_t)-5 << (uint8_t)250 << (int16_t)-1234 << (uint16_t)60000 << (int32_t)-123456789
      << (uint32_t)4000000000u << (int64_t)-1234567890123ll << (uint64_t)18000000000000000000ull << 1.25f << -2.5e100
      << VString("h\xc3\xa4llo") << VString("") << hkvVec3(1, -2, 3.5f) << hkvVec4(1, 2, 3, 4) << hkvQuat(0.5f, -0.5f, 0.25f, 0.75f)
      << VColorRef(1, 2, 3, 4) << 'x';
  std::vector<uint8_t> data = out.GetBuffer();
  EXPECT_TRUE(out.Close());

  VArchive in;
  ASSERT_TRUE(in.OpenForReading(data.data(), data.size()));
  EXPECT_TRUE(in.IsLoading());
  bool b1 = false, b2 = true;
  int8_t i8; uint8_t u8; int16_t i16; uint16_t u16; int32_t i32; uint32_t u32; int64_t i64; uint64_t u64;
  float f; double d; VString s1, s2; hkvVec3 v3; hkvVec4 v4; hkvQuat q; VColorRef c; char ch;
  in >> b1 >> b2 >> i8 >> u8 >> i16 >> u16 >> i32 >> u32 >> i64 >> u64 >> f >> d >> s1 >> s2 >> v3 >> v4 >> q >> c >> ch;
  EXPECT_FALSE(in.IsInErrorState());
  EXPECT_EQ(in.GetBytesLeft(), 0u);
  EXPECT_TRUE(b1);
  EXPECT_FALSE(b2);
  EXPECT_EQ(i8, -5);
  EXPECT_EQ(u8, 250);
  EXPECT_EQ(i16, -1234);
  EXPECT_EQ(u16, 60000);
  EXPECT_EQ(i32, -123456789);
  EXPECT_EQ(u32, 4000000000u);
  EXPECT_EQ(i64, -1234567890123ll);
  EXPECT_EQ(u64, 18000000000000000000ull);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(d, -2.5e100);
  EXPECT_EQ(s1, "h\xc3\xa4llo");
  EXPECT_TRUE(s2.IsEmpty());
  EXPECT_EQ(v3, hkvVec3(1, -2, 3.5f));
  EXPECT_EQ(v4, hkvVec4(1, 2, 3, 4));
  EXPECT_TRUE(q.x == 0.5f && q.y == -0.5f && q.z == 0.25f && q.w == 0.75f);
  EXPECT_EQ(c, VColorRef(1, 2, 3, 4));
  EXPECT_EQ(ch, 'x');
}

TEST(Archive, WritesLittleEndianBytes) {
  struct Case {
    const char* what;
    std::function<void(VArchive&)> write;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"int32", [](VArchive& a) { a << (int32_t)0x12345678; }, Bytes({0x78, 0x56, 0x34, 0x12})},
      {"negative int16", [](VArchive& a) { a << (int16_t)-2; }, Bytes({0xFE, 0xFF})},
      {"uint64", [](VArchive& a) { a << (uint64_t)0x0102030405060708ull; }, Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {"float 1.0", [](VArchive& a) { a << 1.0f; }, Bytes({0x00, 0x00, 0x80, 0x3F})},
      {"double -2.0", [](VArchive& a) { a << -2.0; }, Bytes({0, 0, 0, 0, 0, 0, 0x00, 0xC0})},
      {"bool", [](VArchive& a) { a << true; }, Bytes({1})},
      {"string", [](VArchive& a) { a << VString("ab"); }, Bytes({2, 0, 0, 0, 'a', 'b'})},
      {"colour", [](VArchive& a) { a << VColorRef(10, 20, 30, 40); }, Bytes({10, 20, 30, 40})},
      {"null object", [](VArchive& a) { a.WriteObject(nullptr); }, Bytes({0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    VArchive a;
    a.OpenForWriting();
    c.write(a);
    EXPECT_EQ(a.GetBuffer(), c.bytes) << c.what;
  }
}

TEST(Archive, ReadPastTheEndSetsErrorAndYieldsZeros) {
  const uint8_t data[] = {0x11, 0x22, 0x33};
  WarningCatcher log;
  VArchive a;
  a.OpenForReading(data, sizeof(data));
  int32_t v = 99;
  a >> v;
  EXPECT_TRUE(a.IsInErrorState());
  EXPECT_EQ(v, 0);
  float f = 5;
  a >> f;
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(log.Lines().size(), 1u) << log.All();  // one warning, not one per read
  EXPECT_TRUE(log.Contains("past the end"));
  EXPECT_FALSE(a.Close());
}

TEST(Archive, StringLongerThanTheDataIsRefused) {
  const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  WarningCatcher log;
  VArchive a;
  a.OpenForReading(data, sizeof(data));
  VString s("keep?");
  a >> s;
  EXPECT_TRUE(a.IsInErrorState());
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Archive, ReadStringBinaryKeepsWhatFitsAndSkipsTheRest) {
  VArchive out;
  out.OpenForWriting();
  out.WriteStringBinary("abcdefgh");
  out << (int32_t)42;
  VArchive in;
  in.OpenForReading(out.GetBuffer().data(), out.GetBuffer().size());
  char buf[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(in.ReadStringBinary(buf, sizeof(buf)), 4);
  EXPECT_STREQ(buf, "abcd");
  int32_t after = 0;
  in >> after;
  EXPECT_EQ(after, 42);
  EXPECT_FALSE(in.IsInErrorState());
}

TEST(Archive, ObjectsRoundTripThroughTheTypeRegistryWithSharedReferences) {
  CArchiveNode a, b;
  a.m_sName = "a";
  a.m_iValue = 1;
  a.m_pLink = &b;
  b.m_sName = "b";
  b.m_iValue = 2;
  b.m_pLink = &a;  // a cycle
  VArchive out;
  out.OpenForWriting();
  out << &a;
  out.WriteObject(&b);  // written again: stored as a reference
  out << (int32_t)0x5151;

  VArchive in;
  in.OpenForReading(out.GetBuffer().data(), out.GetBuffer().size());
  // The nodes read go however the test ends: a host's exception as the outer node's
  // reading ends takes that node along, but not the node it had read and linked.
  const VOnExit freeRead([&] {
    const std::set<CArchiveNode*> alive = CArchiveNode::Alive();
    for (CArchiveNode* n : alive)
      if (n != &a && n != &b) delete n;
  });
  CArchiveNode* ra = nullptr;
  in >> ra;  // the archive reader of V_IMPLEMENT_SERIAL
  CArchiveNode* rb = static_cast<CArchiveNode*>(in.ReadObject(V_RUNTIME_CLASS(CArchiveNode)));
  int32_t tail = 0;
  in >> tail;
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_FALSE(in.IsInErrorState());
  EXPECT_EQ(ra->m_sName, "a");
  EXPECT_EQ(ra->m_iValue, 1);
  EXPECT_EQ(ra->m_pLink, rb);
  EXPECT_EQ(rb->m_pLink, ra);
  EXPECT_EQ(rb->m_sName, "b");
  EXPECT_EQ(tail, 0x5151);
  delete ra;
  delete rb;
}

TEST(Archive, UnknownOrUnexpectedClassIsSkippedWithAWarning) {
  CGreedyNode g;
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(&g);
  out << (int32_t)77;
  std::vector<uint8_t> bytes = out.GetBuffer();

  {  // expected another class: skipped, the data after it is still read
    WarningCatcher log;
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    EXPECT_EQ(in.ReadObject(V_RUNTIME_CLASS(CArchiveNode)), nullptr);
    int32_t tail = 0;
    in >> tail;
    EXPECT_EQ(tail, 77);
    EXPECT_FALSE(in.IsInErrorState());
    EXPECT_TRUE(log.Contains("CGreedyNode"));
  }
  {  // unknown class name: rename it in the bytes ("CGreedyNode" -> "XGreedyNode")
    std::vector<uint8_t> renamed = bytes;
    renamed[8] = 'X';
    WarningCatcher log;
    VArchive in;
    in.OpenForReading(renamed.data(), renamed.size());
    EXPECT_EQ(in.ReadObject(), nullptr);
    int32_t tail = 0;
    in >> tail;
    EXPECT_EQ(tail, 77);
    EXPECT_TRUE(log.Contains("unknown class 'XGreedyNode'"));
  }
}

TEST(Archive, AnObjectCannotReadPastItsOwnData) {
  CGreedyNode g;
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(&g);
  out << (int32_t)77;
  WarningCatcher log;
  VArchive in;
  in.OpenForReading(out.GetBuffer().data(), out.GetBuffer().size());
  VTypedObject* obj = in.ReadObject();
  ASSERT_NE(obj, nullptr);
  CGreedyNode* r = static_cast<CGreedyNode*>(obj);
  EXPECT_EQ(r->m_iRead[0], 7);
  EXPECT_EQ(r->m_iRead[1], 0);  // not the 77 that follows the object
  EXPECT_TRUE(in.IsInErrorState());
  delete obj;
}

TEST(Archive, TruncatedObjectDataFailsCleanly) {
  CArchiveNode a;
  a.m_sName = "abcdef";
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(&a);
  const std::vector<uint8_t>& full = out.GetBuffer();
  for (size_t n = 0; n < full.size(); ++n) {
    WarningCatcher log;
    VArchive in;
    in.OpenForReading(full.data(), n);
    VTypedObject* obj = in.ReadObject();
    EXPECT_TRUE(in.IsInErrorState()) << n;
    delete obj;
  }
}

class ArchiveFileTest : public ScratchRootTest {};

TEST_F(ArchiveFileTest, WritesAndReadsAFileThroughTheFileLayer) {
  VArchive out;
  ASSERT_TRUE(out.OpenForWriting(VFileAccessManager::GetInstance().Create("Saves\\Slot1.bin")));
  out << (int32_t)5 << VString("five");
  ASSERT_TRUE(out.Close());
  VArchive in;
  ASSERT_TRUE(in.OpenForReading(VFileAccessManager::GetInstance().Open("saves/slot1.BIN")));
  int32_t v = 0;
  VString s;
  in >> v >> s;
  EXPECT_EQ(v, 5);
  EXPECT_EQ(s, "five");
  EXPECT_TRUE(in.Close());
}

// An object whose reading throws inside another's (its Serialize is a host's code): the
// exception goes on to the caller of the read; both objects, nobody's yet, go (nothing leaks),
// and the archive reads on at its own level, after the outer object's data.
TEST(Archive, AnObjectWhoseReadingThrowsGoesAndTheArchiveReadsOn) {
  CThrowingNode inner;
  CAnyHolder outer;
  outer.m_pHeld = &inner;
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(&outer);
  out << (int32_t)77;
  const int nodes = CThrowingNode::s_iAlive, holders = CAnyHolder::s_iAlive;
  VArchive in;
  in.OpenForReading(out.GetBuffer().data(), out.GetBuffer().size());
  EXPECT_THROW(in.ReadObject(), std::runtime_error);
  EXPECT_EQ(CThrowingNode::s_iAlive, nodes);
  EXPECT_EQ(CAnyHolder::s_iAlive, holders);
  int32_t tail = 0;
  in >> tail;
  EXPECT_EQ(tail, 77);
  EXPECT_FALSE(in.IsInErrorState());
}
