/*
 * Builds a character from a single part in slot 1 and removes that part before the base class ends
 * the entity.
 */
#include "Characters/VDawnReaverCharacterEntity1.h"

#include "Base/VArchive.h"

#include "Characters/VPartsEntity.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_SERIAL(VDawnReaverCharacterEntity1, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

void VDawnReaverCharacterEntity1::InitFunction() {
  static const VDawnReaverPart_t parts[] = {
      {1, "Character\\Player\\PC_A\\PC_A_Parts_Default_Body_03.model", "PC_A_Parts_Default_Body_03.vTransition"}};
  VDawnReaverParts::CreateParts(this, parts, 1, m_Parts);
}

void VDawnReaverCharacterEntity1::DeInitFunction() {
  // Runs before the base de-init, so the parts go while their parent character is still whole.
  VDawnReaverParts::RemoveParts(m_Parts);
  VisBaseEntity_cl::DeInitFunction();
}
