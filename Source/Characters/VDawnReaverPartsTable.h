// The parts a test character assembles itself from: for each part its slot (1 to
// 5), model file and transition file.
#pragma once

#include "Vision/VWeakRef.h"

class VisBaseEntity_cl;
class VPartsEntity;

struct VDawnReaverPart_t {
  int m_iSlot;
  const char* m_szModel;
  const char* m_szTransition;
};

namespace VDawnReaverParts {
constexpr int SLOT_COUNT = 5;
// Makes the parts in order at the character's place and attaches each to it; a part
// whose model does not load ends the set-up. Slots hold the parts weakly.
void CreateParts(VisBaseEntity_cl* pCharacter, const VDawnReaverPart_t* pParts, int iCount, VWeakRef<VPartsEntity>* pSlots);
// Removes the parts still in the slots and empties them (the character's de-init).
void RemoveParts(VWeakRef<VPartsEntity>* pSlots);
}  // namespace VDawnReaverParts
