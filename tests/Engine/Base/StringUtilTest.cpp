/*
 * Checks the number handling of VStringUtil: writing floats as text, and reading floats, integers
 * and lists of them from C strings. Expected answers come from fixed tables, from std::from_chars
 * as an independent reader of plain decimals, and from the single-float reader, which serves as
 * the reference for the list reader. An error shared by the single and the list reader would pass
 * that last comparison, so the tables also pin both down separately. Where a refusal must write
 * nothing, the output holds a known value beforehand. Generated inputs start from fixed seeds, and
 * the tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/VStringUtil.h"

TEST(VStringUtil, NumbersReadAndWrite) {
  // The text is pinned exactly: a whole value keeps a ".0", and 0.1f gives "0.1" without the
  // further digits of its stored value. The row for -0.0f checks the sign through the text, since
  // the float comparison below treats -0.0 and 0.0 as equal.
  struct { float value; const char* text; } floats[] = {
      {1.0f, "1.0"}, {0.1f, "0.1"}, {-2.5f, "-2.5"}, {300000.5f, "300000.5"}, {1e20f, "1e+20"}, {0.0f, "0.0"}, {-0.0f, "-0.0"}};
  for (const auto& c : floats) {
    EXPECT_STREQ(VStringUtil::FormatFloat(c.value), c.text);
    // Starts at a value that is in no row, so a reader that returns true without writing is
    // caught, even for the zero rows.
    float back = 7;
    ASSERT_TRUE(VStringUtil::ParseFloat(c.text, back));
    EXPECT_EQ(back, c.value);
  }
  // Only the round trip matters here, not the exact text. The first three are the largest float,
  // the smallest denormal and the smallest normal one, where too few written digits or a wrong
  // range check would lose the value.
  for (float v : {3.4028235e38f, 1.4e-45f, 1.17549435e-38f, 123456.789f, -1e-7f}) {
    float back = 0;
    ASSERT_TRUE(VStringUtil::ParseFloat(VStringUtil::FormatFloat(v), back)) << v;
    EXPECT_EQ(back, v);
  }
  int i = 0;
  EXPECT_TRUE(VStringUtil::ParseInt(" -2147483648 ", i));
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest int cannot be
  // written as one negated int literal.
  EXPECT_EQ(i, -2147483647 - 1);
  // One past the largest int must be refused, not wrapped or clamped.
  EXPECT_FALSE(VStringUtil::ParseInt("2147483648", i));
  EXPECT_FALSE(VStringUtil::ParseInt("", i));
  EXPECT_FALSE(VStringUtil::ParseInt("1.5", i));
  EXPECT_TRUE(VStringUtil::ParseInt("+12", i));
  EXPECT_EQ(i, 12);
  unsigned int u = 0;
  EXPECT_TRUE(VStringUtil::ParseUInt("4294967295", u));
  EXPECT_EQ(u, 4294967295u);
  // A minus sign must be refused; strtoul would accept this text and wrap it to a huge value.
  EXPECT_FALSE(VStringUtil::ParseUInt("-1", u));
  EXPECT_FALSE(VStringUtil::ParseUInt("4294967296", u));
  float v[3];
  // Each character of the separator string separates on its own, and blanks around a part are
  // ignored.
  EXPECT_TRUE(VStringUtil::ParseFloatList("1, 2 ,3", ",/", v, 3));
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_TRUE(VStringUtil::ParseFloatList("4/5/6", ",/", v, 3));
  EXPECT_EQ(v[2], 6.0f);
  // The 6 left in v[2] by the list above is the marker. "1,2,3,4" is the telling case: a reader
  // that stored parts before counting them would have put 3 there.
  for (const char* bad : {"1,2", "1,2,3,4", ",,", "1,,3", "a,b,c", ""}) {
    EXPECT_FALSE(VStringUtil::ParseFloatList(bad, ",/", v, 3)) << bad;
    EXPECT_EQ(v[2], 6.0f) << bad;  // untouched
  }
  int c[4] = {};
  EXPECT_TRUE(VStringUtil::ParseIntList(" 1, +2,3 ,-4", ",", c, 4));
  EXPECT_EQ(c[3], -4);
  EXPECT_FALSE(VStringUtil::ParseIntList("1,2,3,x", ",", c, 4));
}

// A number that is not finite is told apart from a text that is no number; a number
// too small for a float is zero.
TEST(VStringUtil, FloatRefusalsAreToldApart) {
  // Refused rows carry 7, the starting value below, as their expected value. Underflow is no
  // refusal: "1e-50" is accepted as zero, while "1e39" overflows and counts as not finite.
  struct { const char* text; VStringUtil::NumberResult result; float value; } cases[] = {
      {"2.5", VStringUtil::NUMBER_OK, 2.5f},           {" -1e-50 ", VStringUtil::NUMBER_OK, -0.0f},
      {"1e-50", VStringUtil::NUMBER_OK, 0.0f},         {"inf", VStringUtil::NUMBER_NOT_FINITE, 7.0f},
      {"-Infinity", VStringUtil::NUMBER_NOT_FINITE, 7.0f}, {"nan", VStringUtil::NUMBER_NOT_FINITE, 7.0f},
      {"1e39", VStringUtil::NUMBER_NOT_FINITE, 7.0f},  {"1e400", VStringUtil::NUMBER_NOT_FINITE, 7.0f},
      {"1.#INF", VStringUtil::NUMBER_NOT_FINITE, 7.0f}, {"-1.#QNAN", VStringUtil::NUMBER_NOT_FINITE, 7.0f},
      {"abc", VStringUtil::NUMBER_INVALID, 7.0f},      {"1.5x", VStringUtil::NUMBER_INVALID, 7.0f},
      {"", VStringUtil::NUMBER_INVALID, 7.0f},         {"+", VStringUtil::NUMBER_INVALID, 7.0f},
  };
  for (const auto& c : cases) {
    float value = 7.0f;
    EXPECT_EQ(VStringUtil::ParseFloatChecked(c.text, value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    // -0.0 == 0.0 holds, so only the sign bit shows that " -1e-50 " kept its minus on becoming
    // zero.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
  float v[3] = {7, 7, 7};
  EXPECT_EQ(VStringUtil::ParseFloatListChecked("1,nan,3", ",", v, 3), VStringUtil::NUMBER_NOT_FINITE);
  // An invalid part outranks one that is not finite, even when it comes later, so the reader
  // cannot stop at "nan". A wrong number of parts is invalid too.
  EXPECT_EQ(VStringUtil::ParseFloatListChecked("1,nan,x", ",", v, 3), VStringUtil::NUMBER_INVALID);
  EXPECT_EQ(VStringUtil::ParseFloatListChecked("1,2", ",", v, 3), VStringUtil::NUMBER_INVALID);
  // The leading "1" was readable in all three lists, yet nothing may be stored until the whole
  // list is accepted.
  EXPECT_EQ(v[0], 7.0f);
}

// Plain decimals are read on a short road; every one must be the float from_chars reads,
// bit for bit, at the edges of that road (2^24, nine digits, ten decimals) and past them.
TEST(VStringUtil, PlainDecimalsReadAsFromChars) {
  std::vector<std::string> texts = {"0",         "-0",        "0.0",        "-0.0",        "16777216",   "16777217",
                                    "16777215.0", "1677721.7", "-1677721.9", "0.000000001", "0.0000000001", "123456789",
                                    "999999999", "1234567890", "00000001.5", "1.",          ".5",          "-.5",
                                    "1.5e3",     "0.1",       "0.3",        "2.675",       "8388609.5",   "-9.999999"};
  // Every whole value near the edge with every number of decimals.
  uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    // The first half spreads over 0 to 19999999; the second stays within 16772216 to 16782215,
    // around 2^24, above which a float can no longer hold every whole number.
    const uint32_t whole = i < 10000 ? state % 20000000u : (1u << 24) - 5000u + (state % 10000u);
    const size_t decimals = (state >> 24) % 11;
    char digits[32];
    // Pads with zeros to at least one digit more than the decimals, so a digit always stands
    // before the point: whole 5 with 3 decimals gives "0005", which is split below into "0.005".
    snprintf(digits, sizeof(digits), "%0*u", (int)decimals + 1, whole);
    std::string text = (state & 0x100) ? "-" : "";
    const size_t length = strlen(digits);
    text.append(digits, length - decimals);
    if (decimals) text.append(".").append(digits + length - decimals, decimals);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    float expected = 0.0f, value = 0.0f;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::general);
    // from_chars stops quietly at the first character it cannot use, so a text counts as readable
    // only if it was consumed to its end. It also takes no leading blank or plus sign, so the
    // texts above must contain neither.
    const bool readable = r.ec == std::errc() && r.ptr == text.data() + text.size();
    ASSERT_EQ(VStringUtil::ParseFloat(text.c_str(), value), readable) << text;
    if (!readable) continue;
    uint32_t a, b;
    // Comparing the bits tells -0.0 from 0.0, which == would not.
    memcpy(&a, &expected, 4);
    memcpy(&b, &value, 4);
    EXPECT_EQ(a, b) << text;
  }
}

// Lists of plain decimals are read in one pass; every list must read as its parts read
// one by one (the same answer, the same floats, nothing written on a refusal).
TEST(VStringUtil, FloatListsReadAsTheirParts) {
  // The sizes of these three tables are repeated as the literals 20, 5 and 6 in the draws below; a
  // new entry needs its literal raised or it is not picked.
  const char* pieces[] = {"1",    "-2.5", "0",  "16777217", "0.0000000001", "1.",  ".5", "-", "",  " 3",  "4 ",
                          "+5",   "1e3",  "nan", "7-1",     "--1",          "1.2.3", "x", "99999999.9", "-0"};
  const char* separatorSets[] = {",/", ",", "-", ".", " "};
  const char* joins[] = {",", "/", "-", ".", " ", ",,"};
  uint32_t state = 99;
  // Callers shift the result right by 8 because the low bits of such a generator repeat quickly;
  // the lowest one simply alternates.
  auto next = [&state]() { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    const int count = 1 + (int)(next() >> 8) % 4;
    const char* separators = separatorSets[(next() >> 8) % 5];
    std::string text;
    // Now and then one piece too many or too few is written, to provoke a wrong part count. With
    // count 1 this can be no piece at all, which leaves an empty text.
    const int written = count + (int)((next() >> 8) % 7 == 0) - (int)((next() >> 8) % 7 == 0);
    for (int p = 0; p < written; ++p) {
      // Seven times in eight the join is the set's first separator; otherwise it is any join,
      // which may not separate in this set or may add an empty part.
      if (p) text += (next() >> 8) % 8 ? separators[0] == ' ' ? " " : std::string(1, separators[0]) : joins[(next() >> 8) % 6];
      text += pieces[(next() >> 8) % 20];
    }
    // The reading part by part.
    std::vector<std::string> parts(1);
    // Empty parts are kept, so there is one part more than there are separators. Pieces can be cut
    // as well: with "-" as separator, "-2.5" becomes an empty part and "2.5".
    for (char ch : text) {
      if (strchr(separators, ch)) parts.emplace_back();
      else parts.back() += ch;
    }
    VStringUtil::NumberResult expected = VStringUtil::NUMBER_OK;
    float expectedValues[4] = {7, 7, 7, 7};
    if ((int)parts.size() != count) {
      expected = VStringUtil::NUMBER_INVALID;
    } else {
      // Goes on after a part that is not finite, because a later invalid one must still win, and
      // stops at the first invalid part.
      for (int p = 0; p < count && expected != VStringUtil::NUMBER_INVALID; ++p) {
        const VStringUtil::NumberResult r = VStringUtil::ParseFloatChecked(parts[(size_t)p].c_str(), expectedValues[p]);
        if (r != VStringUtil::NUMBER_OK) expected = r;
      }
      // Parts before the refused one have already been stored here, so they are reset to match a
      // list reader that writes nothing.
      if (expected != VStringUtil::NUMBER_OK) std::fill(expectedValues, expectedValues + 4, 7.0f);
    }
    float values[4] = {7, 7, 7, 7};
    ASSERT_EQ(VStringUtil::ParseFloatListChecked(text.c_str(), separators, values, count), expected)
        << "'" << text << "' by '" << separators << "'";
    // Compares all four floats, so slots beyond count must still hold 7 and the sign of zero
    // counts.
    EXPECT_EQ(memcmp(values, expectedValues, sizeof(values)), 0) << "'" << text << "'";
  }
}

// Plain decimals take a short road that needs no length; every text, on that road or
// beside it, reads as before: the same answer and the same float bits (7.0 untouched).
TEST(VStringUtil, FloatTextsAtTheEdgesKeepTheirReadings) {
  // NUMBER_OK 0, NUMBER_INVALID 1, NUMBER_NOT_FINITE 2.
  struct { const char* text; int result; uint32_t bits; } singles[] = {
    {"+1.5", 0, 0x3FC00000u},
    {"-1.5", 0, 0xBFC00000u},
    {"+-1", 1, 0x40E00000u},
    {"-+1", 1, 0x40E00000u},
    {"--1", 1, 0x40E00000u},
    {"++1", 1, 0x40E00000u},
    {"+", 1, 0x40E00000u},
    {"-", 1, 0x40E00000u},
    {"1e3", 0, 0x447A0000u},
    {"1E3", 0, 0x447A0000u},
    {"1e-3", 0, 0x3A83126Fu},
    {"1.5e+2", 0, 0x43160000u},
    {"1e", 1, 0x40E00000u},
    {"e5", 1, 0x40E00000u},
    {"123456789", 0, 0x4CEB79A3u},
    {"1234567890", 0, 0x4E932C06u},
    {"0.1234567891", 0, 0x3DFCD6EAu},
    {"0.12345678", 0, 0x3DFCD6E9u},
    {"16777216", 0, 0x4B800000u},
    {"16777217", 0, 0x4B800000u},
    {"16777216.0", 0, 0x4B800000u},
    {"1677721.6", 0, 0x49CCCCCDu},
    {"167772155", 0, 0x4D200000u},
    {"0000000001", 0, 0x3F800000u},
    {"00000000001", 0, 0x3F800000u},
    {"0.00000000001", 0, 0x2D2FEBFFu},
    {"0.1", 0, 0x3DCCCCCDu},
    {"0.3", 0, 0x3E99999Au},
    {"2.675", 0, 0x402B3333u},
    {"8388608.5", 0, 0x4B000000u},
    {"-8388607.5", 0, 0xCAFFFFFFu},
    {"3.4028235e38", 0, 0x7F7FFFFFu},
    {"3.4028236e38", 2, 0x40E00000u},
    {"3.40282357e38", 2, 0x40E00000u},
    {"1e38", 0, 0x7E967699u},
    {"1e39", 2, 0x40E00000u},
    {"1e-45", 0, 0x00000001u},
    {"1e-46", 0, 0x00000000u},
    {"7e-46", 0, 0x00000000u},
    {"1.4e-45", 0, 0x00000001u},
    {"-1e-50", 0, 0x80000000u},
    {"1e400", 2, 0x40E00000u},
    {"-1e400", 2, 0x40E00000u},
    {"nan", 2, 0x40E00000u},
    {"NaN", 2, 0x40E00000u},
    {"-nan", 2, 0x40E00000u},
    {"inf", 2, 0x40E00000u},
    {"-inf", 2, 0x40E00000u},
    {"Infinity", 2, 0x40E00000u},
    {"1.#INF", 2, 0x40E00000u},
    {"-1.#QNAN", 2, 0x40E00000u},
    {"infx", 2, 0x40E00000u},
    {" 1.5", 0, 0x3FC00000u},
    {"1.5 ", 0, 0x3FC00000u},
    {"\t-2\n", 0, 0xC0000000u},
    {" ", 1, 0x40E00000u},
    {"", 1, 0x40E00000u},
    {"1 .5", 1, 0x40E00000u},
    {"1. 5", 1, 0x40E00000u},
    {".5", 0, 0x3F000000u},
    {"1.", 0, 0x3F800000u},
    {"-.5", 0, 0xBF000000u},
    {"-0", 0, 0x80000000u},
    {"-0.0", 0, 0x80000000u},
    {"+0", 0, 0x00000000u},
    {"0x10", 1, 0x40E00000u},
    {"1,5", 1, 0x40E00000u},
    {"1.5.3", 1, 0x40E00000u},
    {"12abc", 1, 0x40E00000u},
    {"99999999.9", 0, 0x4CBEBC20u},
    {"999999999", 0, 0x4E6E6B28u},
    {"9999999999", 0, 0x501502F9u},
    {"-16777216", 0, 0xCB800000u},
    {"-16777217", 0, 0xCB800000u},
    {"0.000000001", 0, 0x3089705Fu},
    {"1.0000000001", 0, 0x3F800000u},
  };
  for (const auto& c : singles) {
    float value = 7.0f;
    // The table holds results as plain numbers, so renumbering the NumberResult enumerators would
    // break these rows.
    EXPECT_EQ((int)VStringUtil::ParseFloatChecked(c.text, value), c.result) << "'" << c.text << "'";
    uint32_t bits;
    memcpy(&bits, &value, 4);
    // 0x40E00000 is 7.0f, the marker of a refusal. Accepted rows pin the rounding: "16777217" lies
    // halfway between two floats and goes to the even one, 0x4B800000, which is 16777216.
    EXPECT_EQ(bits, c.bits) << "'" << c.text << "'";
  }
  // Each row is read as three parts split at "," or "/", which may be mixed. "1,2,3," fails
  // because its last comma opens a fourth, empty part, and "1;2;3" because it is a single part.
  struct { const char* text; int result; uint32_t bits[3]; } lists[] = {
    {"1,2,3", 0, {0x3F800000u, 0x40000000u, 0x40400000u}},
    {"1/2/3", 0, {0x3F800000u, 0x40000000u, 0x40400000u}},
    {"1, 2 ,3", 0, {0x3F800000u, 0x40000000u, 0x40400000u}},
    {" 1,2,3 ", 0, {0x3F800000u, 0x40000000u, 0x40400000u}},
    {"1,,3", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"1,2", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"1,2,3,", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"1.5-2,3,4", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"-1.5,-0,+3", 0, {0xBFC00000u, 0x80000000u, 0x40400000u}},
    {"1e3,2,3", 0, {0x447A0000u, 0x40000000u, 0x40400000u}},
    {"nan,1,2", 2, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"1,2,x", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"16777217,0.1,2.675", 0, {0x4B800000u, 0x3DCCCCCDu, 0x402B3333u}},
    {"1,2,3 ", 0, {0x3F800000u, 0x40000000u, 0x40400000u}},
    {"", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {",,", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"1/2,3", 0, {0x3F800000u, 0x40000000u, 0x40400000u}},
    {"-.5,1.,2", 0, {0xBF000000u, 0x3F800000u, 0x40000000u}},
    {"1;2;3", 1, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"1,2,inf", 2, {0x40E00000u, 0x40E00000u, 0x40E00000u}},
    {"0.1234567891,1,2", 0, {0x3DFCD6EAu, 0x3F800000u, 0x40000000u}},
    {"123456789,-123456789,0", 0, {0x4CEB79A3u, 0xCCEB79A3u, 0x00000000u}},
  };
  for (const auto& c : lists) {
    float values[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_EQ((int)VStringUtil::ParseFloatListChecked(c.text, ",/", values, 3), c.result) << "'" << c.text << "'";
    uint32_t bits[3];
    memcpy(bits, values, sizeof(bits));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits[i], c.bits[i]) << "'" << c.text << "' part " << i;
  }
  float value = 7.0f;
  // A null text is answered like an unreadable one, with the output left alone.
  EXPECT_EQ(VStringUtil::ParseFloatChecked(nullptr, value), VStringUtil::NUMBER_INVALID);
  EXPECT_EQ(value, 7.0f);
}
