/*
 * Builds a character from two parts, in slots 2 and 3, and removes them at de-init.
 */
#include "Characters/VDawnReaverCharacterEntity3.h"

#include "Base/VArchive.h"

#include "Characters/VPartsEntity.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_SERIAL(VDawnReaverCharacterEntity3, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

void VDawnReaverCharacterEntity3::InitFunction() {
  static const VDawnReaverPart_t parts[] = {{2, "test\\Face01.model", "Face01.vTransition"},
                                            {3, "test\\Costume02.model", "Costume02.vTransition"}};
  // Slots, not table positions, index m_Parts: slot 2 fills m_Parts[1], and m_Parts[0] is left
  // alone.
  VDawnReaverParts::CreateParts(this, parts, 2, m_Parts);
}

void VDawnReaverCharacterEntity3::DeInitFunction() {
  VDawnReaverParts::RemoveParts(m_Parts);
  VisBaseEntity_cl::DeInitFunction();
}
