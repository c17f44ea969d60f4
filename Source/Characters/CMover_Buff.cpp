// The character's 50 buff slots: counts, the time tick, the clearing, the
// searches and the defense-disable bits. What a buff does is the host's.
#include <cmath>
#include <cstdint>

#include "Characters/CMover.h"

namespace {
// Bits 0, 1 and 4 (0x01 + 0x02 + 0x10 = 0x13). Once all three are set, UpdateDefenseDisableBuff
// can stop its search.
constexpr uint8_t ALL_DEFENSE_DISABLE_BITS = 0x13;
bool IsRankedResistType(unsigned char type) { return type >= 121 && type <= 124; }
}  // namespace

// Entry 0 of the counts is the total, and entry 1 + category counts one category. A category above
// CATEGORY_DEBUFF changes only the total, as it has no entry of its own.
void CMover::UpdateBuffCount(unsigned char category, int delta) {
  const bool counted = category <= tagBUFF_STATE::CATEGORY_DEBUFF;
  if (delta > 0) {
    m_iBuffCount[0] += delta;
    if (counted) m_iBuffCount[1 + category] += delta;
    return;
  }
  // Widened to 64 bits before the sign changes, since the lowest int has no positive counterpart.
  // A count stops at zero: 2 with a delta of -5 gives -3, stored as 0.
  const int64_t down = -(int64_t)delta;
  auto shrink = [down](int32_t& count) { count = (int32_t)(count - down < 0 ? 0 : count - down); };
  shrink(m_iBuffCount[0]);
  if (counted) shrink(m_iBuffCount[1 + category]);
}

void CMover::ProcessBuffStatus(float dt) {
  if (m_iBuffCount[0] == 0) return;
  // The slots are the character's own array: the overrides may change any of them, and
  // the tick reads each slot at its turn; the character is held throughout.
  const CallOut callOut(this);
  for (int slot = 0; slot < MAX_BUFF; ++slot) {
    // A time above 0 runs down, exactly 0 means no limit, and a slot below 0 is not touched at
    // all.
    const float left = m_BuffStatus[slot].m_fTime;
    if (left > 0.0f) {
      m_BuffStatus[slot].m_fTime = left - dt;
      ApplyBuffStatus((short)slot, dt);
      // The time is read again because ApplyBuffStatus may have changed it, for instance by
      // renewing the buff. With 0.5 left and a dt of 0.6 it stands at -0.1 and the slot is
      // cleared. Exactly 0 must be cleared too, or the next tick would take the buff for one
      // without time limit.
      if (m_BuffStatus[slot].m_fTime <= 0.0f) ClearBuffStatusBySlot((unsigned short)slot, true);
    } else if (left == 0.0f) {
      ApplyBuffStatus((short)slot, dt);  // a buff without time limit (empty slots too)
    }
  }
}

void CMover::AllBuffClear(unsigned char kind) {
  if (m_iBuffCount[0] == 0) return;
  const CallOut callOut(this);
  // The counts start again from zero and the slots that stay add themselves back in the loop.
  m_iBuffCount[0] = m_iBuffCount[1] = m_iBuffCount[2] = 0;
  for (int slot = 0; slot < MAX_BUFF; ++slot) {
    const tagBUFF_STATE& b = m_BuffStatus[slot];
    // Kind 0 clears every slot without asking IsClearBuff.
    if (kind != 0 && IsClearBuff(b.m_wBuffID, kind) == 0) {
      ++m_iBuffCount[0];
      if (b.m_byCategory <= tagBUFF_STATE::CATEGORY_DEBUFF) ++m_iBuffCount[1 + b.m_byCategory];
    } else {
      ClearBuffStatusBySlot((unsigned short)slot, false);
    }
  }
}

// Builds the mask anew from the running buffs, because two buffs may set the same bit and the end
// of one must not clear it for the other. UpdateDefenseType is called only when the mask has
// changed.
void CMover::UpdateDefenseDisableBuff() {
  const uint8_t old = m_byDefenseDisable;
  m_byDefenseDisable = 0;
  if (m_iBuffCount[0] > 0)
    for (int slot = 0; slot < MAX_BUFF && m_byDefenseDisable != ALL_DEFENSE_DISABLE_BITS; ++slot) {
      const tagBUFF_STATE& b = m_BuffStatus[slot];
      if (b.m_fTime > 0.0f && b.m_byEffectType == tagBUFF_STATE::EFFECT_DEFENSE_DISABLE) m_byDefenseDisable |= b.m_byEffectParam;
    }
  if (m_byDefenseDisable == old) return;
  const CallOut callOut(this);
  UpdateDefenseType();
}

void CMover::SetBuffTime(short slot, float time, unsigned char count) {
  // NaN is refused because it fails both comparisons in ProcessBuffStatus: the buff would neither
  // act nor run out.
  if (!IsBuffSlot(slot) || std::isnan(time)) return;
  m_BuffStatus[slot].m_fTime = time;
  m_BuffStatus[slot].m_byStackCount = count;
}

void CMover::SetBuffEffectShow(short slot, bool show) {
  if (IsBuffSlot(slot)) m_BuffStatus[slot].m_byEffectShow = show ? 1 : 0;
}

int CMover::GetEmptyBuffSlot() const {
  for (int slot = 0; slot < MAX_BUFF; ++slot)
    if (m_BuffStatus[slot].m_wBuffID == 0) return slot;
  return 0;
}

int CMover::FindBuffStatus(unsigned short id, uint32_t owner) const {
  for (int slot = 0; slot < MAX_BUFF; ++slot) {
    const tagBUFF_STATE& b = m_BuffStatus[slot];
    // For effects kept per caster the owner must match as well, so the same buff from two casters
    // takes two slots. For other effects the id is enough.
    if (b.m_wBuffID == id && (b.m_byEffectType != tagBUFF_STATE::EFFECT_PER_CASTER || b.m_dwOwnerID == owner)) return slot;
  }
  return -1;
}

int CMover::FindBuffByGroupID(unsigned short group) const {
  for (int slot = 0; slot < MAX_BUFF; ++slot)
    if (m_BuffStatus[slot].m_wGroupID == group) return slot;
  return -1;
}

int CMover::FindBuffByOwnerID(uint32_t owner) const {
  for (int slot = 0; slot < MAX_BUFF; ++slot)
    if (m_BuffStatus[slot].m_dwOwnerID == owner) return slot;
  return -1;
}

int CMover::FindBuffByChangeCondition(unsigned short condition) const {
  for (int slot = 0; slot < MAX_BUFF; ++slot)
    if (m_BuffStatus[slot].m_wChangeCondition == condition) return slot;
  return -1;
}

int CMover::FindBuffByEffectType(unsigned char type) const {
  // The types 121 to 124 stand for one another: asking for 122 also finds a buff of type 124.
  // Other types must match exactly.
  const bool ranked = IsRankedResistType(type);
  for (int slot = 0; slot < MAX_BUFF; ++slot) {
    const tagBUFF_STATE& b = m_BuffStatus[slot];
    if (b.m_wBuffID == 0) continue;
    if (ranked ? IsRankedResistType(b.m_byEffectType) : b.m_byEffectType == type) return slot;
  }
  return -1;
}

int CMover::IsHaveImunityInvincibleBuff(unsigned short id) const {
  // The buff with the given id is left out, so it does not count as its own immunity.
  for (const tagBUFF_STATE& b : m_BuffStatus)
    if (b.m_wBuffID != 0 && b.m_wBuffID != id && b.m_byEffectType == tagBUFF_STATE::EFFECT_IMMUNITY && b.m_byEffectParam == 1) return 1;
  return 0;
}

int CMover::CheckPassDebuff(unsigned short id) const {
  for (const tagBUFF_STATE& b : m_BuffStatus) {
    if (b.m_wBuffID == 0 || b.m_byEffectType != tagBUFF_STATE::EFFECT_DEBUFF_PASS) continue;
    for (float v : b.m_fEffectValue) {
      // Only values that are whole numbers of some size name a buff.
      if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f) continue;
      // The fraction is cut off and the low 16 bits are compared, so 305.9 names buff 305 and
      // 70000 names 4464 (70000 - 65536). The range test above is needed because converting a
      // float that does not fit int32_t is undefined.
      if ((uint16_t)(int32_t)v == id) return 1;
    }
  }
  return 0;
}

unsigned char CMover::GetBuffCategory(unsigned char type) {
  if (type >= 111 && type <= 114) return 1;
  if (type >= 121 && type <= 124) return 2;
  if (type == 131 || type == 132) return 3;
  if (type == 133) return 1;
  return 0;
}

// The three ranges join without a gap: 111 to 114 give 49 to 52, 121 to 126 give 53 to 58, and 131
// and 132 give 59 and 60. Changing one offset would make two types share an index or leave a hole.
// Other types give -1.
int CMover::GetResistStatIndexByBuff(unsigned char type) {
  if (type >= 111 && type <= 114) return type - 62;
  if (type >= 121 && type <= 126) return type - 68;
  if (type == 131 || type == 132) return type - 72;
  return -1;
}
