/*
 * Tests a fixed-size action record and the ring queue that keeps such records by value in time
 * order. A record is filled by appending raw values at its write cursor and read back through a
 * separate cursor held by the caller, with no type tags, so reads must follow the order of the
 * writes. The queue copies whole records into its slots, shifts later ones to make room and pops
 * from the head. Cases cover exact bytes, full records, forged fields, ties and wrap-around.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/VString.h"
#include "Characters/CActionBuffer.h"
#include "CharacterTestLog.h"

namespace {
// Copies only the bytes below the write cursor. The cursor is used unclamped, so it must lie
// within 0 to 512.
std::vector<uint8_t> Written(const tagACTION_BUFFER& r) { return std::vector<uint8_t>(r.m_Params, r.m_Params + r.m_sCursor); }

// Exposes the ring position so the wrap-around can be set up directly.
struct RingBuffer : CActionBuffer {
  // Moves no records, so call it while the queue is empty; slots run from 0 to 99.
  void SetHead(int h) { m_byHead = (uint8_t)h; }
};

tagACTION_BUFFER Rec(uint8_t kind, float time) { return tagACTION_BUFFER(kind, time); }
}  // namespace

// The offsets leave no room for padding: 1 byte of kind, two 2-byte counters and a 4-byte float
// put the parameters at 9, and 512 bytes of them put the trigger at 521.
TEST(ActionRecord, FieldOffsetsAndSizeAreFixed) {
  EXPECT_EQ(offsetof(tagACTION_BUFFER, m_byKind), 0u);
  EXPECT_EQ(offsetof(tagACTION_BUFFER, m_sCursor), 1u);
  EXPECT_EQ(offsetof(tagACTION_BUFFER, m_sCapacity), 3u);
  EXPECT_EQ(offsetof(tagACTION_BUFFER, m_fTime), 5u);
  EXPECT_EQ(offsetof(tagACTION_BUFFER, m_Params), 9u);
  EXPECT_EQ(offsetof(tagACTION_BUFFER, m_pTrigger), 521u);
}

TEST(ActionRecord, ConstructionSetAndReset) {
  tagACTION_BUFFER r;
  // The unary plus passes a copy of the field. EXPECT_EQ takes its arguments by reference, and
  // fields at odd offsets, such as the float at 5, are not aligned for that.
  EXPECT_EQ(+(r.m_byKind), 0);
  EXPECT_EQ(+(r.m_sCursor), 0);
  EXPECT_EQ(+(r.m_sCapacity), 512);
  EXPECT_EQ(+(r.m_fTime), 0.0f);
  EXPECT_EQ(+(r.m_pTrigger), nullptr);
  r.Set(14, 1.25f);
  r.AddValue((int32_t)5);
  r.m_pTrigger = reinterpret_cast<ActionTrigger*>(&r);
  EXPECT_EQ(+(r.m_byKind), 14);
  EXPECT_EQ(+(r.m_fTime), 1.25f);
  r.Reset();
  EXPECT_EQ(+(r.m_byKind), 0);
  EXPECT_EQ(+(r.m_sCursor), 0);
  EXPECT_EQ(+(r.m_pTrigger), nullptr);
  for (uint8_t b : r.m_Params) ASSERT_EQ(b, 0);
}

// Values lie back to back in little-endian order, without padding or type tags. For example,
// -1000.0f is 0xC47A0000 and is stored as 00 00 7a c4.
TEST(ActionRecord, ValueBytesPerKind) {
  tagACTION_BUFFER r(1, 0.0f);
  r.AddValue((int16_t)-2);       // fe ff
  r.AddValue((int32_t)0);        // 00 00 00 00
  r.AddValue((uint8_t)1);        // 01
  r.AddValue((int8_t)-1);        // ff
  r.AddValue(-1000.0f);          // 00 00 7a c4
  r.AddValue((uint32_t)0x11223344u);
  r.AddValue((uint16_t)0xBEEF);
  std::vector<uint8_t> expect = {0xfe, 0xff, 0, 0, 0, 0, 0x01, 0xff, 0x00, 0x00, 0x7a, 0xc4, 0x44, 0x33, 0x22, 0x11, 0xef, 0xbe};
  EXPECT_EQ(Written(r), expect);

  const void* p = &r;
  // The pointer's own value is stored, not what it points to. It starts at byte 18, right after
  // the values above, and takes as many bytes as the platform's pointers do.
  r.AddValue(p);
  EXPECT_EQ(+(r.m_sCursor), (int)expect.size() + (int)sizeof(void*));
  void* back = nullptr;
  int rc = (int)expect.size();
  ASSERT_TRUE(r.GetValue(rc, back));
  EXPECT_EQ(back, p);
}

// A string is a 2-byte length followed by its characters, with no terminator. An empty string
// still writes a zero length, but null writes nothing, so a reader expecting a string there would
// take the next value's bytes for its length.
TEST(ActionRecord, StringBytes) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {{"abc", {3, 0, 'a', 'b', 'c'}}, {"", {0, 0}}, {nullptr, {}}};
  for (const Case& c : cases) {
    tagACTION_BUFFER r;
    tagACTION_BUFFER& chained = r.AddString(c.text);
    EXPECT_EQ(&chained, &r);
    EXPECT_EQ(Written(r), c.bytes) << (c.text ? c.text : "(null)");
  }
}

TEST(ActionRecord, ReaderWalksValuesInOrder) {
  tagACTION_BUFFER r(7, 0.5f);
  r.AddValue((int32_t)0);
  r.AddString("DR_Project").AddString("attack_01").AddString("");
  r.AddValue((uint8_t)1);
  int rc = 0;
  int32_t i = -1;
  VString a, b, c;
  uint8_t once = 0;
  ASSERT_TRUE(r.GetValue(rc, i));
  ASSERT_TRUE(r.GetString(rc, a));
  ASSERT_TRUE(r.GetString(rc, b));
  ASSERT_TRUE(r.GetString(rc, c));
  ASSERT_TRUE(r.GetValue(rc, once));
  EXPECT_EQ(i, 0);
  EXPECT_STREQ(a, "DR_Project");
  EXPECT_STREQ(b, "attack_01");
  EXPECT_STREQ(c, "");
  EXPECT_EQ(once, 1);
  // The reader ends exactly at the write cursor: 4 + (2 + 10) + (2 + 9) + 2 + 1 = 30 bytes.
  EXPECT_EQ(rc, +(r.m_sCursor));
  // Past the written part: refused, cursor unchanged.
  float f = 3.0f;
  EXPECT_FALSE(r.GetValue(rc, f));
  EXPECT_EQ(f, 3.0f);
  EXPECT_EQ(rc, +(r.m_sCursor));
}

TEST(ActionRecord, ReaderNeverPassesTheWrittenPartEvenWithForgedFields) {
  tagACTION_BUFFER r;
  r.AddValue((uint16_t)600);  // a forged string length
  int rc = 0;
  VString s;
  // The length itself can be read, but 600 characters do not follow it. The read cursor must then
  // go back to 0 and not stay behind the length.
  EXPECT_FALSE(r.GetString(rc, s));
  EXPECT_EQ(rc, 0);
  r.m_sCursor = 30000;  // corrupted cursor: clamped to the area
  r.m_sCapacity = 30000;
  // Capacity is forged too, so the limit has to come from the real size of the parameter area.
  EXPECT_EQ(r.GetWrittenSize(), 512);
  r.m_sCursor = -5;
  EXPECT_EQ(r.GetWrittenSize(), 0);
  int32_t v;
  rc = 0;
  EXPECT_FALSE(r.GetValue(rc, v));
}

TEST(ActionRecord, AppendPastCapacityIsRefusedWhole) {
  tagACTION_BUFFER r;
  for (int i = 0; i < 127; ++i) ASSERT_TRUE(r.AddValue((int32_t)i));
  ASSERT_EQ(+(r.m_sCursor), 508);
  ASSERT_TRUE(r.AddValue((int16_t)1));
  // Emptied first so that the message found below can only come from the refused append.
  ClearLog();
  EXPECT_FALSE(r.AddValue((int32_t)0x7777));  // 2 bytes left: no partial write
  EXPECT_EQ(+(r.m_sCursor), 510);
  EXPECT_EQ(r.m_Params[510], 0);
  EXPECT_EQ(r.m_Params[511], 0);
  EXPECT_TRUE(LogContains("tagACTION_BUFFER::AddValue"));
  EXPECT_TRUE(r.AddValue((int16_t)2));
  EXPECT_FALSE(r.AddValue((uint8_t)1));
  EXPECT_EQ(+(r.m_sCursor), 512);
}

TEST(ActionRecord, LongStringIsCutToFit) {
  tagACTION_BUFFER r;
  // Of the 12 bytes left, the length takes 2, so 10 of the 16 characters fit. The stored length is
  // that of the cut text, which keeps the record readable.
  for (int i = 0; i < 125; ++i) r.AddValue((int32_t)i);  // 500 bytes, 12 left
  ClearLog();
  r.AddString("0123456789ABCDEF");
  EXPECT_EQ(+(r.m_sCursor), 512);
  int rc = 500;
  VString s;
  ASSERT_TRUE(r.GetString(rc, s));
  EXPECT_STREQ(s, "0123456789");
  EXPECT_TRUE(LogContains("cut"));
  // One byte left would not even hold the length: nothing written.
  tagACTION_BUFFER q;
  for (int i = 0; i < 511; ++i) q.AddValue((uint8_t)0xAA);
  q.AddString("x");
  EXPECT_EQ(+(q.m_sCursor), 511);
  EXPECT_EQ(q.m_Params[511], 0);
}

// Clear sets the capacity to 0, while a constructed record has 512. A cleared slot therefore takes
// no values until Add copies a whole record over it.
TEST(ActionRecord, ClearedRecordWithCapacityZeroRefusesWrites) {
  CActionBuffer q;
  q.Clear();
  tagACTION_BUFFER& slot = q.GetSlot(0);
  EXPECT_EQ(+(slot.m_sCapacity), 0);
  EXPECT_FALSE(slot.AddValue((uint8_t)1));
  slot.AddString("abc");
  EXPECT_EQ(+(slot.m_sCursor), 0);
}

TEST(ActionQueue, FirstAddGoesToHead) {
  CActionBuffer q;
  EXPECT_EQ(q.Add(Rec(1, 0.3f)), 1);
  EXPECT_EQ(q.GetCount(), 1);
  EXPECT_EQ(q.GetHead(), 0);
  EXPECT_EQ(+(q.GetSlot(0).m_fTime), 0.3f);
}

TEST(ActionQueue, TimeOrderWithTiesInArrivalOrder) {
  CActionBuffer q;
  q.Add(Rec(1, 0.5f));
  q.Add(Rec(2, 0.2f));
  q.Add(Rec(3, 0.5f));
  q.Add(Rec(4, 0.0f));
  // NaN sorts behind every number, and the later 0.2 must still find its place ahead of it, after
  // the earlier 0.2.
  q.Add(Rec(5, std::nanf("")));
  q.Add(Rec(6, 0.2f));
  std::vector<int> kinds;
  for (int p = 0; p < q.GetCount(); ++p) kinds.push_back(+(q.GetAt(p)->m_byKind));
  EXPECT_EQ(kinds, (std::vector<int>{4, 2, 6, 1, 3, 5}));
  EXPECT_EQ(q.GetAt(6), nullptr);
}

TEST(ActionQueue, RecordCopiedWholeIncludingParametersAndTrigger) {
  CActionBuffer q;
  tagACTION_BUFFER r(20, 1.0f);
  r.AddValue((int32_t)0);
  r.AddString("fx");
  // A made-up address is enough, since the pointer is only copied and compared, never followed.
  r.m_pTrigger = reinterpret_cast<ActionTrigger*>(0x1234);
  q.Add(r);
  q.Add(Rec(1, 0.5f));  // shifts r one slot back
  const tagACTION_BUFFER* moved = q.GetAt(1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(memcmp(moved, &r, sizeof r), 0);
}

TEST(ActionQueue, InsertionShiftsAcrossTheWrap) {
  RingBuffer q;
  q.SetHead(95);
  // Record i lands in slot (95 + i) % 100, so kind 14 is in slot 99 and kind 15 in slot 0.
  for (int i = 0; i < 10; ++i) q.Add(Rec((uint8_t)(10 + i), (float)i));  // slots 95..99, 0..4
  EXPECT_EQ(+(q.GetSlot(99).m_byKind), 14);
  EXPECT_EQ(+(q.GetSlot(0).m_byKind), 15);
  // Kinds 14 to 19 each move back one slot, ending in slots 0 to 5. The move must run from the
  // last record backwards, or a record would be overwritten before it was copied.
  q.Add(Rec(99, 3.5f));  // between times 3 and 4: goes to slot 99
  EXPECT_EQ(q.GetCount(), 11);
  EXPECT_EQ(+(q.GetSlot(99).m_byKind), 99);
  EXPECT_EQ(+(q.GetSlot(0).m_byKind), 14);  // moved across the wrap
  EXPECT_EQ(+(q.GetSlot(5).m_byKind), 19);
  for (int p = 1; p < q.GetCount(); ++p) EXPECT_LE(+(q.GetAt(p - 1)->m_fTime), +(q.GetAt(p)->m_fTime));
  tagACTION_BUFFER out;
  ASSERT_TRUE(q.PopFront(&out));
  EXPECT_EQ(+(out.m_byKind), 10);
  // Popping advances the head from 95 to 96.
  EXPECT_EQ(q.GetHead(), 96);
}

TEST(ActionQueue, FullQueueRefusesAndStaysUnchanged) {
  CActionBuffer q;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q.Add(Rec(1, (float)(i % 7))), 1);
  std::vector<uint8_t> before((const uint8_t*)&q, (const uint8_t*)&q + sizeof q);
  // Time 0.0 belongs near the front, so a queue that shifted records before testing for room would
  // show up in the byte comparison.
  EXPECT_EQ(q.Add(Rec(2, 0.0f)), 0);
  std::vector<uint8_t> after((const uint8_t*)&q, (const uint8_t*)&q + sizeof q);
  EXPECT_EQ(before, after);
  EXPECT_EQ(q.GetCount(), 100);
}

TEST(ActionQueue, ClearZeroesEverything) {
  RingBuffer q;
  // Starting at 40 shows that Clear also resets the head: the next record goes to slot 0.
  q.SetHead(40);
  q.Add(Rec(3, 1.0f));
  q.Clear();
  EXPECT_EQ(q.GetHead(), 0);
  EXPECT_EQ(q.GetCount(), 0);
  for (int s = 0; s < 100; ++s) ASSERT_EQ(+(q.GetSlot(s).m_sCapacity), 0);
  q.Add(Rec(3, 1.0f));
  EXPECT_EQ(+(q.GetSlot(0).m_sCapacity), 512);  // a whole record overwrote the slot
  EXPECT_EQ(+(q.GetSlot(1).m_sCapacity), 0);
}
