// A test character of the editor that assembles itself from body parts
// (VPartsEntity children) at fixed test model files.
#pragma once

#include "Characters/VDawnReaverPartsTable.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT VDawnReaverCharacterEntity3 : public VisBaseEntity_cl {
 public:
  void InitFunction() override;
  // The parts go with the character.
  void DeInitFunction() override;
  // A part by slot (1 to 5); null when it was not made or has gone.
  VPartsEntity* GetPart(int iSlot) const { return iSlot >= 1 && iSlot <= VDawnReaverParts::SLOT_COUNT ? m_Parts[iSlot - 1].Get() : nullptr; }
  V_DECLARE_SERIAL(VDawnReaverCharacterEntity3, V_EXPORT)

 private:
  VWeakRef<VPartsEntity> m_Parts[VDawnReaverParts::SLOT_COUNT];
};
