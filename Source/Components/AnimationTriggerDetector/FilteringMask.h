// The filter state of a character's animation change and the test of an item's
// filter words against it, shared by the animation-trigger detection, the
// sound-event tables and the character particle events.
//
// Masks from the values of a sequence change (skill level a, charge step b,
// combat type c, divergence value d, bit set e, index f):
// - mask 1: bit a-1 (a > 0), bit b+24 (b >= 0), bit c+16 (c >= 0);
// - mask 2: for d > 0 with d mod 100 = m in 1..3: bit m-1 below 200, bit m+15 from 200;
// - mask 3: e itself (e > 0) and bit f+7 (f > 0).
// Every shift count is taken modulo 32.
#pragma once

#include <cstdint>

#include "Base/VBase.h"

// Packs the six filter values into the three masks.
V_EXPORT void MakeFilteringMask(int a, int b, int c, int d, int e, int f, uint32_t& mask1, uint32_t& mask2, uint32_t& mask3);
// True when an item with the words w1..w3 is filtered out by the masks m1..m3.
V_EXPORT bool CheckFiltering(uint32_t m1, uint32_t m2, uint32_t m3, uint32_t w1, uint32_t w2, uint32_t w3);
// The filter words W1 and W2 of an item written in the old form: skill level L with
// its condition C (1: [L, L], 2 or 3: [L+1, 10], 4: [1, L-1], each level i setting
// bit i-1), combat type T (bit T+16), charge level G (bit G+24), each -1 when absent,
// and the divergence text "1:v;2:w;..." (bits v-1 and w+15 over the range of the
// values seen of each type; empty or "-1" for none).
V_EXPORT void ConvertOldFilter(int skillLevel, int skillCondition, int chargeLevel, int combatType, const char* divergence, uint32_t& w1,
                               uint32_t& w2);
// 1 << (n mod 32): a shift whatever the count.
inline uint32_t FilterBit(int n) { return 1u << ((unsigned)n & 31u); }
