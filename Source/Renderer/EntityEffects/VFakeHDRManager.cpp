/*
 * Keeps the entities whose mesh carries the glow shader effect, next to a second list of the
 * characters they were added for. Adding a character sends its entities through the single-entity
 * add, records the group and raises the character's fake-HDR flag; removing it takes the group
 * back out and lowers the flag. The effect is tested only at the moment of adding. Slots can
 * outlive their entity, so the readers below test each slot for null.
 */
#include "Renderer/EntityEffects/VFakeHDRManager.h"

#include <algorithm>
#include <cstring>

#include "Base/VNoThrow.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Vision/Animation/VDynamicMesh.h"

namespace {
const char* const kGlowEffect = "GlowToonEffect";
}  // namespace

VFakeHDRManager::VFakeHDRManager() : VEntityEffectManagerBase({}) {}

VFakeHDRManager::~VFakeHDRManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

bool VFakeHDRManager::HasEffect(const VisBaseEntity_cl* pEntity, const char* szEffectName) {
  const VDynamicMesh* mesh = pEntity ? pEntity->GetMesh() : nullptr;
  // A missing entity, mesh or name counts as not having the effect, so AddEntity leaves an entity
  // without a mesh off the list.
  if (!mesh || !szEffectName) return false;
  for (int i = 0; i < mesh->GetSurfaceCount(); ++i)
    if (strcmp(mesh->GetSurfaceEffectName(i), szEffectName) == 0) return true;
  return false;
}

bool VFakeHDRManager::Contains(const VisBaseEntity_cl* pEntity) const { return pEntity && m_Entities.Contains(pEntity); }

bool VFakeHDRManager::AddEntity(VisBaseEntity_cl* pEntity) {
  if (!pEntity || Contains(pEntity)) return false;
  // Purging happens only past the early return, when the list may be about to grow.
  m_Entities.PurgeGone();
  if (HasEffect(pEntity, kGlowEffect)) m_Entities.AppendEntry(pEntity);
  return true;
}

void VFakeHDRManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddEntity(e);
  // The whole span is recorded, including entities that AddEntity left off the list.
  m_Movers.Add(pCharacter, entities);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_FAKEHDR, true);
}

void VFakeHDRManager::RemoveEntity(VisBaseEntity_cl* pEntity) {
  if (pEntity) m_Entities.Remove(pEntity);
}

void VFakeHDRManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_FAKEHDR, false);
}

void VFakeHDRManager::RemoveAll() {
  // Both lists go together: a character left behind would still name entities that are no longer
  // listed.
  m_Entities.Clear();
  m_Movers.Clear();
}

int VFakeHDRManager::GetRecordCount() const {
  int n = 0;
  // Counts live entities, not slots: with three slots of which one has lost its entity the result
  // is 2, while GetSlotCount answers 3.
  for (int i = 0; i < m_Entities.GetNumEntries(); ++i) n += m_Entities.GetEntry(i) ? 1 : 0;
  return n;
}

std::vector<VisBaseEntity_cl*> VFakeHDRManager::GetEntities() const {
  std::vector<VisBaseEntity_cl*> out;
  for (int i = 0; i < m_Entities.GetNumEntries(); ++i)
    if (VisBaseEntity_cl* e = m_Entities.GetEntry(i)) out.push_back(e);
  return out;
}
