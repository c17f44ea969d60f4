#include "Characters/VDawnReaverPartsTable.h"

#include "Characters/VPartsEntity.h"
#include "Vision/Vision.h"

void VDawnReaverParts::CreateParts(VisBaseEntity_cl* pCharacter, const VDawnReaverPart_t* pParts, int iCount,
                                   VWeakRef<VPartsEntity>* pSlots) {
  for (int i = 0; i < iCount; ++i) {
    const VDawnReaverPart_t& part = pParts[i];
    VWeakRef<VPartsEntity>& slot = pSlots[part.m_iSlot - 1];
    auto* entity = static_cast<VPartsEntity*>(Vision::Game.CreateEntity("VPartsEntity", pCharacter->GetPosition(), part.m_szModel));
    // A model that does not load counts as a part that could not be made.
    if (entity && !entity->GetMesh()) {
      entity->Remove();
      entity = nullptr;
    }
    slot = entity;
    if (!entity) return;
    entity->SetMaker(pCharacter);  // the character removes its parts as it goes (RemoveParts)
    entity->SetupTransition(part.m_szTransition);
    entity->AttachToParent(pCharacter);
  }
}

void VDawnReaverParts::RemoveParts(VWeakRef<VPartsEntity>* pSlots) {
  for (int i = 0; i < SLOT_COUNT; ++i) {
    if (VPartsEntity* part = pSlots[i].Get())
      if (!part->IsDisposing()) part->Remove();
    pSlots[i] = nullptr;
  }
}
