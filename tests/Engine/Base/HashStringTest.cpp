/*
 * Pins text hashes to fixed values and checks that hash string objects agree with the static hash
 * function.
 */
#include <gtest/gtest.h>

#include "Base/VHashString.h"

TEST(HashString, HashesAreStableAndTellTextsApart) {
  // The constant exceeds INT_MAX, so the cast turns it into a negative int.
  EXPECT_EQ(VHashString::GetHash(""), (int)0x811C9DC5u);
  EXPECT_EQ(VHashString::GetHash(nullptr), VHashString::GetHash(""));
  EXPECT_EQ(VHashString::GetHash("a"), (int)0xE40C292Cu);
  EXPECT_EQ(VHashString::GetHash("hit7"), VHashString::GetHash("hit7"));
  EXPECT_NE(VHashString::GetHash("hit7"), VHashString::GetHash("Hit7"));  // letter case counts
  // Same characters, swapped order: a plain sum of them would collide here.
  EXPECT_NE(VHashString::GetHash("hit17"), VHashString::GetHash("hit71"));
  VHashString s("Hero_7_Default");
  EXPECT_STREQ(s.AsChar(), "Hero_7_Default");
  EXPECT_EQ(s.GetHash(), VHashString::GetHash("Hero_7_Default"));
  EXPECT_EQ(VHashString().GetHash(), VHashString::GetHash(""));
  EXPECT_TRUE(VHashString("x") == VHashString("x"));
}
