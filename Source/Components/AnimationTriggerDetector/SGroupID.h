// One group of attack judgements of an animation: how many judgements it has,
// which of them (from 0) produces a record, and which was met last.
#pragma once

#include <cstdint>

struct SGroupID {
  int32_t m_iGroup = 0;
  int32_t m_iCount = 0;
  int32_t m_iChosen = 0;
  int32_t m_iSeen = -1;
};
