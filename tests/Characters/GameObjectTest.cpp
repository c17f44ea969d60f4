/*
 * Checks the identity, status bits and two names of a bare CGameObject through its setters and
 * getters. Each test builds its own object, but the log is shared, so the length test clears it
 * before looking for lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "Characters/CGameObject.h"
#include "CharacterTestLog.h"

TEST(GameObject, NewObjectHasDefaults) {
  CGameObject o;
  EXPECT_EQ(o.GetType(), 255);
  EXPECT_EQ(o.GetID(), 0u);
  EXPECT_EQ(o.GetSector(), 0);
  EXPECT_EQ(o.GetStatus(), 0u);
  EXPECT_STREQ(o.GetName(), "");
  EXPECT_EQ(o.GetNameW()[0], 0);
}

TEST(GameObject, AccessorsStoreValues) {
  CGameObject o;
  o.SetID(0xFFFFFFFFu);
  o.SetSector(-7);
  o.SetType(2);
  EXPECT_EQ(o.GetID(), 0xFFFFFFFFu);
  EXPECT_EQ(o.GetSector(), -7);
  EXPECT_EQ(o.GetType(), 2);
}

TEST(GameObject, StatusBits) {
  CGameObject o;
  EXPECT_EQ(o.IsStatus(0), 0);
  o.SetStatus(0x400);
  EXPECT_EQ(o.IsStatus(0x1 | 0x400), 1);  // any bit of the mask
  EXPECT_EQ(o.IsStatus(0x1 | 0x2), 0);
  EXPECT_EQ(o.IsStatus(0), 0);
  o.SetStatus(0x400);  // already set: no change
  EXPECT_EQ(o.GetStatus(), 0x400u);
  o.SetStatus(0x40000 | 0x4);
  // The status is 0x40404 here; clearing 0x5 removes 0x4, and the unset 0x1 makes no difference.
  o.ClearStatus(0x4 | 0x1);
  EXPECT_EQ(o.GetStatus(), 0x40400u);  // bits outside the mask kept
  o.ResetStatus();
  EXPECT_EQ(o.GetStatus(), 0u);
}

TEST(GameObject, NamesAreIndependent) {
  CGameObject o;
  o.SetName("Knight");
  EXPECT_STREQ(o.GetName(), "Knight");
  EXPECT_EQ(o.GetNameW()[0], 0);
  o.SetNameW(u"기사");
  EXPECT_EQ(std::u16string(o.GetNameW()), u"기사");
  EXPECT_STREQ(o.GetName(), "Knight");
  // Null empties the stored name instead of keeping "Knight".
  o.SetName(nullptr);
  EXPECT_STREQ(o.GetName(), "");
}

TEST(GameObject, LongNamesAreCutAtFortyWithALogLine) {
  struct Guarded {
    CGameObject o;
    char after[16];
  } g;
  // The array follows the object, so a name written past the object's end would change these
  // bytes.
  memset(g.after, 0x5A, sizeof g.after);
  ClearLog();
  // Forty characters fit whole without a log line, so the limit doesn't count the terminator.
  std::string exact(40, 'a');
  g.o.SetName(exact.c_str());
  EXPECT_EQ(std::string(g.o.GetName()), exact);
  EXPECT_TRUE(LoggedLines().empty());

  std::string longName(100, 'b');
  g.o.SetName(longName.c_str());
  EXPECT_EQ(std::string(g.o.GetName()), std::string(40, 'b'));
  EXPECT_TRUE(LogContains("CGameObject::SetName"));

  std::u16string longW(60, u'가');
  g.o.SetNameW(longW.c_str());
  EXPECT_EQ(std::u16string(g.o.GetNameW()), std::u16string(40, u'가'));
  for (char c : g.after) EXPECT_EQ(c, 0x5A);
}

TEST(GameObject, WideNameCutDoesNotSplitASurrogatePair) {
  CGameObject o;
  // A plain cut at 40 units would keep 39 x's and half the pair; the whole pair is dropped,
  // leaving 39.
  std::u16string s(39, u'x');
  s += u"\U0001F600";  // pair at positions 39 and 40
  s += u"yy";
  o.SetNameW(s.c_str());
  EXPECT_EQ(std::u16string(o.GetNameW()), std::u16string(39, u'x'));
}
