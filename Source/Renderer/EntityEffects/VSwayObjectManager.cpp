/*
 * Keeps one sway record per entity and ties the records to the sway pass and the sway flags. A
 * character is handled as a set of entities through AddEntity and RemoveEntity, and the mover list
 * remembers which ones it came with. Each tick drops the records of vanished entities before it
 * advances the phases of the rest.
 */
#include "Renderer/EntityEffects/VSwayObjectManager.h"

#include "Base/VNoThrow.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Renderer/EntityEffects/VPostProcessSway.h"

VSwayObjectManager::VSwayObjectManager() : VEntityEffectManagerBase({.eCreateAnswer = CREATEPOSTPROCESS_ALWAYSTRUE}) {}

VSwayObjectManager::~VSwayObjectManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

VPostProcessSway* VSwayObjectManager::GetPostProcess() const { return static_cast<VPostProcessSway*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VSwayObjectManager::_NewPostProcess(IVRendererNode* node) { return new VPostProcessSway(this, node); }

// Activated once at creation; adding a record and running empty only call Enable and Disable on
// it.
void VSwayObjectManager::_OnPostProcessCreated() { m_spPostProcess->SetActive(true); }

bool VSwayObjectManager::AddEntity(VisBaseEntity_cl* pEntity) {
  if (!pEntity) return false;
  // Purged before the search, so records of vanished entities do not pile up when entities are
  // added between ticks.
  m_Objects.PurgeGone();
  if (m_Objects.Find(pEntity)) return false;
  m_Objects.Append(std::make_unique<VSwayObject>(pEntity));
  if (VPostProcessSway* pp = GetPostProcess()) pp->Enable();
  return true;
}

void VSwayObjectManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  // An entity that already has a record keeps it, together with its running phase and the values
  // the host has set. A null entry gets no record.
  for (VisBaseEntity_cl* e : entities)
    if (!m_Objects.Find(e)) AddEntity(e);
  m_Movers.Add(pCharacter, entities);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_SWAY, true);
}

void VSwayObjectManager::RemoveEntity(VisBaseEntity_cl* pEntity) {
  m_Objects.Remove(pEntity);
  VPostEffectFlags::Set(pEntity, POSTEFFECT_SWAY, false);
}

void VSwayObjectManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_SWAY, false);
}

void VSwayObjectManager::_TickRecords(float frameTime) {
  m_Objects.PurgeGone();
  // By slot: a list of the live records would be built every frame.
  for (size_t i = 0; i < m_Objects.GetSlotCount(); ++i)
    if (VSwayObject* o = GetSlot(i)) o->Tick(frameTime);
}

void VSwayObjectManager::_SwitchOffWhenEmpty() {
  if (VPostProcessSway* pp = GetPostProcess()) pp->Disable();
}

void VSwayObjectManager::RemoveAll() {
  // The flags must be cleared before the records are deleted, because the entities are reached
  // only through the records.
  for (VSwayObject* o : m_Objects.GetLive()) VPostEffectFlags::Set(o->GetEntity(), POSTEFFECT_SWAY, false);
  m_Objects.RemoveAll();
  m_Movers.Clear();
}
