// The character's buff slots: counts, the time tick, clearing, the searches
// and the defense-disable bits, with the host's operations recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Characters/CMover.h"

namespace {
// Stands in for the host side of a character: the overrides log what CMover asks for instead of
// carrying out buff effects. The cases then compare that log with the slots and counters CMover
// keeps itself.
class BuffMover : public CMover {
 public:
  // Only logs the call, so the slot's time is left alone here. std::to_string writes six decimals,
  // which is why a tick of 0.5 is expected as "0.500000".
  void ApplyBuffStatus(short slot, float dt) override { m_Calls.push_back("apply " + std::to_string(slot) + " " + std::to_string(dt)); }
  void ClearBuffStatusBySlot(unsigned short slot, bool timeOut) override {
    m_Calls.push_back("clear " + std::to_string(slot) + (timeOut ? " time" : " all"));
    // Empties the record but does not touch the counters, so any drop in the counts after a clear
    // is CMover's own work. The slot is used as an index unchecked and must be within the array.
    m_BuffStatus[slot] = tagBUFF_STATE();
  }
  // Answers 0, meaning keep, for the one ID a case has chosen, and 1 for the rest.
  int IsClearBuff(unsigned short id, unsigned char) override { return id == m_wKeptID ? 0 : 1; }
  void UpdateDefenseType() override { ++m_iDefenseUpdates; }

  // Fills a slot the way the host does.
  tagBUFF_STATE& Put(int slot, unsigned short id, float time, unsigned char type = 0, unsigned char param = 0, unsigned char category = 0) {
    tagBUFF_STATE& b = m_BuffStatus[slot];
    b.m_wBuffID = id;
    b.m_fTime = time;
    b.m_byEffectType = type;
    b.m_byEffectParam = param;
    b.m_byCategory = category;
    // Slots and counters are separate state: without this step the buff would sit in its slot
    // while ProcessBuffStatus and AllBuffClear still saw a count of zero. Filling the same slot
    // twice counts twice.
    UpdateBuffCount(category, 1);
    return b;
  }
  // Filters the log by how an entry begins, keeping call order. End a slot number with a space:
  // "apply 1 " matches slot 1 alone, while "apply 1" would also take in slots 10 to 19.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : m_Calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

  std::vector<std::string> m_Calls;
  unsigned short m_wKeptID = 0;
  int m_iDefenseUpdates = 0;
};

// One row of the parameterized suite. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct BuffCase {
  const char* name;
  std::function<void(BuffMover&)> run;
};

class Buffs : public ::testing::TestWithParam<BuffCase> {};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BuffCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const BuffCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

TEST_P(Buffs, Case) {
  // A new mover for each case, so no slots, counts or logged calls carry over.
  VSmartPtr<BuffMover> m = new BuffMover();
  GetParam().run(*m);
}

INSTANTIATE_TEST_SUITE_P(
    Character, Buffs,
    ::testing::Values(
        BuffCase{"CountsGrowAndShrinkNotBelowZero",
                 [](BuffMover& m) {
                   m.UpdateBuffCount(1, 2);
                   m.UpdateBuffCount(0, 1);
                   m.UpdateBuffCount(7, 1);  // another category: only the count of all
                   EXPECT_EQ(m.GetAllBuffCnt(), 4);
                   EXPECT_EQ(m.GetBuffCnt(), 1);
                   EXPECT_EQ(m.GetDebuffCnt(), 2);
                   // The two counters are held at zero separately: debuffs go from 2 - 3 to 0,
                   // while the count of all goes from 4 to 1.
                   m.UpdateBuffCount(1, -3);
                   EXPECT_EQ(m.GetDebuffCnt(), 0);
                   EXPECT_EQ(m.GetAllBuffCnt(), 1);
                   // The most negative step must also end at zero. Negating it to compare sizes
                   // would overflow, so the sum has to be formed without that.
                   m.UpdateBuffCount(0, INT32_MIN);
                   EXPECT_EQ(m.GetAllBuffCnt(), 0);
                   EXPECT_EQ(m.GetBuffCnt(), 0);
                 }},
        BuffCase{"ATimedBuffIsAppliedThenClearedWhenItsTimeRunsOut",
                 [](BuffMover& m) {
                   m.Put(3, 10, 0.4f);
                   m.ProcessBuffStatus(0.5f);
                   // The apply receives the whole tick of 0.5, not the 0.4 that was left. The slot
                   // number is in the prefix because empty slots are applied as well.
                   EXPECT_EQ(m.Calls("apply 3 "), (std::vector<std::string>{"apply 3 0.500000"}));
                   EXPECT_EQ(m.Calls("clear"), (std::vector<std::string>{"clear 3 time"}));
                 }},
        BuffCase{"ABuffWithoutTimeLimitIsAppliedEveryTickAndNeverCleared",
                 [](BuffMover& m) {
                   m.Put(0, 10, 0.0f);
                   m.Put(1, 11, -1.0f);  // a negative time: nothing
                   for (int i = 0; i < 3; ++i) m.ProcessBuffStatus(0.1f);
                   EXPECT_EQ(m.Calls("apply 0 ").size(), 3u);
                   EXPECT_TRUE(m.Calls("apply 1 ").empty());
                   EXPECT_TRUE(m.Calls("clear").empty());
                   // 50 slots less slot 1 with its negative time leaves 49 applies a tick, over
                   // three ticks.
                   EXPECT_EQ(m.Calls("apply").size(), 3u * 49u);  // empty slots have time 0 too
                   // IsBuff goes by the time left, not by the ID, so a buff without time limit
                   // answers 0.
                   EXPECT_EQ(m.IsBuff(0), 0);
                 }},
        BuffCase{"NothingTicksWithoutBuffs",
                 [](BuffMover& m) {
                   m.GetBuffStatus(2)->m_fTime = 1.0f;  // set without counting
                   m.ProcessBuffStatus(0.5f);
                   m.AllBuffClear(0);
                   EXPECT_TRUE(m.m_Calls.empty());
                   EXPECT_EQ(m.IsBuff(2), 1);
                 }},
        BuffCase{"AllBuffClearClearsEverySlotOrKeepsWhatTheHostKeeps",
                 [](BuffMover& m) {
                   m.Put(4, 20, 5.0f, 0, 0, 1);
                   m.Put(6, 21, 5.0f, 0, 0, 0);
                   m.AllBuffClear(0);
                   EXPECT_EQ(m.Calls("clear").size(), 50u);  // empty slots included
                   EXPECT_EQ(m.Calls("clear")[4], "clear 4 all");
                   EXPECT_EQ(m.GetAllBuffCnt(), 0);
                   // Drops the 50 clears of the first half, which would otherwise be added to the
                   // count below.
                   m.m_Calls.clear();
                   m.Put(4, 20, 5.0f, 0, 0, 1);
                   m.Put(6, 21, 5.0f, 0, 0, 0);
                   m.m_wKeptID = 21;
                   // Mode 2 lets IsClearBuff decide, so slot 6 with ID 21 is passed over and 49
                   // clears remain. Its category is 0, hence one buff and no debuff afterwards.
                   m.AllBuffClear(2);
                   EXPECT_EQ(m.Calls("clear").size(), 49u);
                   EXPECT_EQ(m.GetBuffStatus(6)->m_wBuffID, 21);
                   EXPECT_EQ(m.GetAllBuffCnt(), 1);
                   EXPECT_EQ(m.GetBuffCnt(), 1);
                   EXPECT_EQ(m.GetDebuffCnt(), 0);
                 }},
        BuffCase{"DefenseDisableBitsFromLiveBuffs",
                 [](BuffMover& m) {
                   m.Put(1, 30, 2.0f, tagBUFF_STATE::EFFECT_DEFENSE_DISABLE, 0x01);
                   m.Put(2, 31, 0.0f, tagBUFF_STATE::EFFECT_DEFENSE_DISABLE, 0x10);  // no time: not counted
                   m.Put(3, 32, 2.0f, tagBUFF_STATE::EFFECT_DEFENSE_DISABLE, 0x02);
                   m.UpdateDefenseDisableBuff();
                   // Slots 1 and 3 combine as 0x01 | 0x02 = 0x03; the 0x10 of slot 2 stays out.
                   EXPECT_EQ(m.GetDefenseDisable(), 0x03);
                   EXPECT_EQ(m.m_iDefenseUpdates, 1);
                   m.UpdateDefenseDisableBuff();  // unchanged: no update
                   EXPECT_EQ(m.m_iDefenseUpdates, 1);
                   m.Put(0, 33, 2.0f, tagBUFF_STATE::EFFECT_DEFENSE_DISABLE, 0x13);
                   m.UpdateDefenseDisableBuff();
                   EXPECT_EQ(m.GetDefenseDisable(), 0x13);
                   EXPECT_EQ(m.m_iDefenseUpdates, 2);
                   // Takes the count to zero while the slots keep their IDs and times, so the
                   // result below depends on the count alone.
                   m.UpdateBuffCount(0, -100);
                   m.UpdateDefenseDisableBuff();  // no buffs counted: no bits
                   EXPECT_EQ(m.GetDefenseDisable(), 0);
                 }},
        BuffCase{"EmptySlotAndSearches",
                 [](BuffMover& m) {
                   EXPECT_EQ(m.GetEmptyBuffSlot(), 0);
                   m.Put(0, 40, 1.0f).m_wGroupID = 7;
                   EXPECT_EQ(m.GetEmptyBuffSlot(), 1);
                   m.Put(5, 41, 1.0f, tagBUFF_STATE::EFFECT_PER_CASTER).m_dwOwnerID = 900;
                   m.Put(6, 41, 1.0f, tagBUFF_STATE::EFFECT_PER_CASTER).m_dwOwnerID = 901;
                   m.Put(7, 42, 1.0f).m_wChangeCondition = 3;
                   EXPECT_EQ(m.FindBuffStatus(41, 901), 6);  // per caster: the owner counts
                   EXPECT_EQ(m.FindBuffStatus(41, 5), -1);
                   EXPECT_EQ(m.FindBuffStatus(40, 5), 0);  // otherwise any owner
                   EXPECT_EQ(m.FindBuffStatus(99, 0), -1);
                   EXPECT_EQ(m.FindBuffByGroupID(7), 0);
                   // Slot 0 has group 7, so the first record whose group is 0 is the unused slot
                   // 1.
                   EXPECT_EQ(m.FindBuffByGroupID(0), 1);  // empty slots included
                   EXPECT_EQ(m.FindBuffByOwnerID(901), 6);
                   EXPECT_EQ(m.FindBuffByOwnerID(12345), -1);
                   EXPECT_EQ(m.FindBuffByChangeCondition(3), 7);
                   for (int s = 0; s < CMover::MAX_BUFF; ++s) m.GetBuffStatus(s)->m_wBuffID = (unsigned short)(s + 1);
                   // A full table gives the same answer as a free slot 0, so the result alone does
                   // not tell the two apart.
                   EXPECT_EQ(m.GetEmptyBuffSlot(), 0);  // all used
                 }},
        BuffCase{"EffectTypeSearchGroupsTheRankedResists",
                 [](BuffMover& m) {
                   m.Put(2, 50, 1.0f, 124);
                   m.Put(3, 51, 1.0f, 112);
                   // Only the type is written and the ID stays unset; the search for 112 must
                   // therefore pass slot 1 and reach slot 3.
                   m.GetBuffStatus(1)->m_byEffectType = 112;  // an empty slot is never found
                   // 122 finds the buff of type 124, as these count as one group. 111 does not
                   // find 112 further down, so sharing a category is not enough.
                   EXPECT_EQ(m.FindBuffByEffectType(122), 2);
                   EXPECT_EQ(m.FindBuffByEffectType(112), 3);
                   EXPECT_EQ(m.FindBuffByEffectType(111), -1);
                   EXPECT_EQ(m.FindBuffByEffectType(125), -1);
                 }},
        BuffCase{"ImmunityAndDebuffPass",
                 [](BuffMover& m) {
                   m.Put(0, 60, 1.0f, tagBUFF_STATE::EFFECT_IMMUNITY, 1);
                   EXPECT_EQ(m.IsHaveImunityInvincibleBuff(60), 0);  // the same buff does not count
                   EXPECT_EQ(m.IsHaveImunityInvincibleBuff(61), 1);
                   tagBUFF_STATE& pass = m.Put(1, 62, 1.0f, tagBUFF_STATE::EFFECT_DEBUFF_PASS);
                   pass.m_fEffectValue[0] = 3.0f;
                   pass.m_fEffectValue[1] = 7.9f;
                   pass.m_fEffectValue[2] = NAN;
                   // Effect values are compared as whole numbers with the fraction cut off, so 7.9
                   // matches 7 and not 8.
                   EXPECT_EQ(m.CheckPassDebuff(7), 1);
                   EXPECT_EQ(m.CheckPassDebuff(3), 1);
                   EXPECT_EQ(m.CheckPassDebuff(8), 0);
                   // The NaN in the third value must not turn into 0 and match here.
                   EXPECT_EQ(m.CheckPassDebuff(0), 0);
                   pass.m_fEffectValue[2] = 65536.0f + 9.0f;  // as a 16-bit value: 9
                   EXPECT_EQ(m.CheckPassDebuff(9), 1);
                   pass.m_fEffectValue[2] = 1e20f;  // not a whole number of any size
                   EXPECT_EQ(m.CheckPassDebuff(9), 0);
                 }},
        BuffCase{"CategoriesAndResistIndices",
                 [](BuffMover&) {
                   // Both functions are static, so the mover goes unused. The rows sit at the
                   // edges of the type ranges; the indices run on from 49 to 60 across the gaps
                   // between them, and -1 means no resist stat. Type 133 has a category but no
                   // index.
                   struct {
                     int type, category, index;
                   } rows[] = {{110, 0, -1}, {111, 1, 49}, {114, 1, 52}, {121, 2, 53}, {124, 2, 56}, {125, 0, 57}, {126, 0, 58},
                               {127, 0, -1}, {131, 3, 59}, {132, 3, 60},  {133, 1, -1}, {0, 0, -1},   {255, 0, -1}};
                   for (auto& r : rows) {
                     EXPECT_EQ(CMover::GetBuffCategory((unsigned char)r.type), r.category) << r.type;
                     EXPECT_EQ(CMover::GetResistStatIndexByBuff((unsigned char)r.type), r.index) << r.type;
                   }
                 }},
        BuffCase{"SlotsOutsideTheRangeAnswerNothingAndChangeNothing",
                 [](BuffMover& m) {
                   // One below the first slot, one past the last, and one far outside.
                   for (int slot : {-1, 50, 1000}) {
                     EXPECT_EQ(m.GetBuffStatus(slot), nullptr);
                     EXPECT_EQ(m.IsBuff(slot), 0);
                     EXPECT_EQ(m.GetBuffStatusCount(slot), 0);
                     m.SetBuffTime((short)slot, 5.0f, 3);
                     m.SetBuffEffectShow((short)slot, false);
                   }
                   m.SetBuffTime(4, 2.5f, 3);
                   m.SetBuffEffectShow(4, false);
                   // The slot has no ID, yet the time just set is enough for IsBuff.
                   EXPECT_EQ(m.IsBuff(4), 1);
                   EXPECT_EQ(m.GetBuffStatusCount(4), 3);
                   EXPECT_EQ(m.GetBuffStatus(4)->m_byEffectShow, 0);
                   m.SetBuffTime(4, NAN, 1);  // refused
                   EXPECT_FLOAT_EQ(m.GetBuffStatus(4)->m_fTime, 2.5f);
                   // Without an argument the call gives the start of the slot array.
                   EXPECT_EQ(m.GetBuffStatus(), m.GetBuffStatus(0));
                 }}),
    [](const ::testing::TestParamInfo<BuffCase>& info) { return std::string(info.param.name); });
