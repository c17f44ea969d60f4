/*
 * Keeps the after-image records and the characters that brought them in, and switches the
 * post-processor on when a character is added. AddMover passes each entity to AddEntity, remembers
 * the character and sets its flag; RemoveMover undoes this through the remembered list. Records
 * and movers are separate lists, so _TickRecords can end a record on its own without touching the
 * mover list.
 */
#include "Renderer/EntityEffects/VMovementManager.h"

#include <cmath>

#include "Base/VNoThrow.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .bWorldDeInitFirst = true,
    .bSwitchOffOnlyWhenActive = true,
    .eCreateAnswer = CREATEPOSTPROCESS_ALWAYSFALSE,
};
}  // namespace

VMovementManager::VMovementManager() : VEntityEffectManagerBase(kDesc) {}

VMovementManager::~VMovementManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

VMovementPostProcess* VMovementManager::GetPostProcess() const { return static_cast<VMovementPostProcess*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VMovementManager::_NewPostProcess(IVRendererNode* node) { return new VMovementPostProcess(this, node); }

bool VMovementManager::AddEntity(VisBaseEntity_cl* pEntity, float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour) {
  // A NaN duration would never compare as passed in VMovementObject::Tick and the record would not
  // end, so times that are not finite are turned away here.
  if (!pEntity || !std::isfinite(fDuration) || !std::isfinite(fInterval) || !std::isfinite(fCopyLifetime)) return false;
  m_Objects.PurgeGone();
  if (VMovementObject* o = m_Objects.Find(pEntity)) {
    if (!o->SetUp(fDuration, fInterval, fCopyLifetime, colour)) m_Objects.Remove(pEntity);
    return false;
  }
  // Every new record sets the frozen meshes' layout.
  VMovementObject::SetFrozenMeshLayout();
  auto o = std::make_unique<VMovementObject>(pEntity);
  // SetUp runs before the record is listed: when it fails, the unique_ptr deletes the record and
  // the list never sees it. The layout has to be set by then, because SetUp already allocates a
  // frozen mesh with it.
  if (!o->SetUp(fDuration, fInterval, fCopyLifetime, colour)) return false;
  m_Objects.Append(std::move(o));
  return true;
}

void VMovementManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fDuration, float fInterval,
                                float fCopyLifetime, const VColorRef& colour) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddEntity(e, fDuration, fInterval, fCopyLifetime, colour);
  // The whole span is handed over, whatever AddEntity answered for the single entities.
  m_Movers.Add(pCharacter, entities);
  if (VMovementPostProcess* pp = GetPostProcess(); pp && !pp->IsActive()) {
    EnableContexts();
    pp->SetActive(true);
  }
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_MOVEMENT, true);
}

void VMovementManager::RemoveEntity(VisBaseEntity_cl* pEntity) { m_Objects.Remove(pEntity); }

void VMovementManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_MOVEMENT, false);
}

void VMovementManager::EnableContexts() {
  if (VMovementPostProcess* pp = GetPostProcess()) pp->Enable();
}

void VMovementManager::DisableContexts() {
  if (VMovementPostProcess* pp = GetPostProcess()) pp->Disable();
}

void VMovementManager::_TickRecords(float frameTime) {
  m_Objects.PurgeGone();
  // The index moves on only past a record that stays. With records A, B and C, when B ends at
  // index 1, C moves to index 1 and is ticked next.
  for (size_t i = 0; i < m_Objects.GetSlotCount();) {
    VMovementObject* o = m_Objects.GetAt(i);
    if (o->Tick(frameTime)) {
      ++i;
      continue;
    }
    // The flag has to be cleared first: the entity is read from the record, which is gone after
    // TakeAt.
    VPostEffectFlags::Set(o->GetEntity(), POSTEFFECT_MOVEMENT, false);
    m_Objects.TakeAt(i);  // deleted with its copies; the next record takes its place
  }
}

void VMovementManager::RemoveAll() {
  m_Objects.RemoveAll();
  m_Movers.Clear();
}
