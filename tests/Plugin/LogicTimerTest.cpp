/*
 * Feeds a LogicTimer time steps by hand and checks the state each Update returns. SetTimer arms it
 * with a limit, Update adds the step, and reaching the limit reports expiry and switches the timer
 * off. The elapsed time survives expiry and re-arming, until Disable(true) clears it.
 */
#include <gtest/gtest.h>

#include "Plugin/LogicTimer.h"

TEST(LogicTimer, CountsDownAndReportsExpiryOnce) {
  LogicTimer t;
  EXPECT_EQ(t.Update(1.0f), TIMER_DISABLED);  // disabled at start: nothing changes
  EXPECT_EQ(t.GetTimer(), 0.0f);
  t.SetTimer(1.0f, true);
  EXPECT_EQ(t.Update(0.6f), TIMER_RUNNING);
  EXPECT_EQ(t.Update(0.4f), TIMER_EXPIRED);  // 1.0 is not below the limit
  EXPECT_FALSE(t.IsEnable());
  // Expiry switched the timer off, so this step is not added and the elapsed time stays 0.6 + 0.4
  // = 1.0.
  EXPECT_EQ(t.Update(0.1f), TIMER_DISABLED);
  EXPECT_FLOAT_EQ(t.GetTimer(), 1.0f);
}

TEST(LogicTimer, ReArmingKeepsTheElapsedTime) {
  struct Case {
    float newLimit;
    bool resetFirst;
    TimerResult_e expected;
  } cases[] = {
      {2.0f, false, TIMER_EXPIRED},  // elapsed 1.0 + 1.5 >= 2.0
      {3.0f, false, TIMER_RUNNING},  // 2.5 < 3.0
      {2.0f, true, TIMER_RUNNING},   // reset: 1.5 < 2.0
  };
  for (const Case& c : cases) {
    LogicTimer t;
    t.SetTimer(1.0f, true);
    ASSERT_EQ(t.Update(1.0f), TIMER_EXPIRED);
    // Has to come before SetTimer: Disable(true) also zeroes the limit and switches the timer off,
    // which would undo the arming.
    if (c.resetFirst) t.Disable(true);
    t.SetTimer(c.newLimit, true);
    EXPECT_EQ(t.Update(1.5f), c.expected) << c.newLimit << " " << c.resetFirst;
  }
}

TEST(LogicTimer, ZeroLimitExpiresOnFirstUpdateEvenWithZeroStep) {
  LogicTimer t;
  t.SetTimer(0.0f, true);
  EXPECT_EQ(t.Update(0.0f), TIMER_EXPIRED);
}

TEST(LogicTimer, IsExpiredOnlyLooks) {
  LogicTimer t;
  EXPECT_EQ(t.IsExpired(), TIMER_DISABLED);
  t.SetTimer(1.0f, true);
  ASSERT_EQ(t.Update(2.0f), TIMER_EXPIRED);
  // A disabled timer answers TIMER_DISABLED, so it is switched on again, with elapsed 2.0 and
  // limit 1.0 intact.
  t.Enable();
  EXPECT_EQ(t.IsExpired(), TIMER_EXPIRED);
  EXPECT_TRUE(t.IsEnable());  // looking does not disable
  t.Disable(false);
  EXPECT_FLOAT_EQ(t.GetTimer(), 2.0f);
  EXPECT_FLOAT_EQ(t.GetMaxTimer(), 1.0f);
  t.Disable(true);
  EXPECT_EQ(t.GetTimer(), 0.0f);
  EXPECT_EQ(t.GetMaxTimer(), 0.0f);
}

TEST(LogicTimer, FlagsTextsAndCustomData) {
  LogicTimer a, b;
  EXPECT_STREQ(a.GetUserString(), "");
  EXPECT_FALSE(a.IsParameterFlagSet(VTIMER_FLAG_NONE));
  a.SetParameterFlag(VTIMER_FLAG_1);
  a.SetParameterFlag(VTIMER_FLAG_3);
  EXPECT_TRUE(a.IsParameterFlagSet(VTIMER_FLAG_3));
  a.RemoveParameterFlag(VTIMER_FLAG_3);
  EXPECT_FALSE(a.IsParameterFlagSet(VTIMER_FLAG_3));
  EXPECT_FALSE(a.IsParameterFlagSet(VTIMER_FLAG_NONE));
  b.CopyParameterFlag(&a);
  EXPECT_EQ(b.GetParameterFlags(), (uint32_t)VTIMER_FLAG_1);
  // Replaces the whole set: the copied VTIMER_FLAG_1 is gone, where SetParameterFlag would have
  // kept it.
  b.ResetParameterFlag(VTIMER_FLAG_2);
  EXPECT_EQ(b.GetParameterFlags(), (uint32_t)VTIMER_FLAG_2);

  int payload = 7;
  a.SetCustomData(&payload);
  b.CopyCustomData(&a);
  EXPECT_EQ(b.GetCustomData(), &payload);
  a.SetUserString("trap");
  a.SetUserStringW(u"함정");
  a.SetID(12);
  EXPECT_STREQ(a.GetUserString(), "trap");
  // The std::u16string makes this compare the text, not pointers; EXPECT_STREQ takes no char16_t
  // strings.
  EXPECT_EQ(std::u16string(a.GetUserStringW()), u"함정");
  EXPECT_EQ(a.GetID(), 12);
}
