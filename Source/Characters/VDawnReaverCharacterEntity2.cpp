/*
 * Builds a character from five parts, one in each slot, and removes them again at de-init.
 */
#include "Characters/VDawnReaverCharacterEntity2.h"

#include "Base/VArchive.h"

#include "Characters/VPartsEntity.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_SERIAL(VDawnReaverCharacterEntity2, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

void VDawnReaverCharacterEntity2::InitFunction() {
  static const VDawnReaverPart_t parts[] = {{1, "test\\Hair.model", "hair.vTransition"},
                                            {2, "test\\Face01.model", "Face02.vTransition"},
                                            {3, "test\\Costume02.model", "Costume02.vTransition"},
                                            {4, "test\\Hands.model", "Hands.vTransition"},
                                            {5, "test\\Shoes.model", "Shoes.vTransition"}};
  // The count must match the table. Parts are made in table order and the first failure stops the
  // rest: if slot 3 does not load, slots 4 and 5 are never tried.
  VDawnReaverParts::CreateParts(this, parts, 5, m_Parts);
}

void VDawnReaverCharacterEntity2::DeInitFunction() {
  VDawnReaverParts::RemoveParts(m_Parts);
  VisBaseEntity_cl::DeInitFunction();
}
