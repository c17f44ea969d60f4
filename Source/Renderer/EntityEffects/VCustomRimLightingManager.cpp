/*
 * Keeps one timed glow record per entity, a rim light or a pulsing skill quarter, and turns the
 * drawing on when a record is created. The character-level calls run the entity-level ones over a
 * list, remember that list in m_Movers and set a flag on the character. A tick advances the
 * records and drops the ended ones; the base then switches the post-processor off once none is
 * left. A flag is cleared before its record goes, because the record supplies both the entity and
 * the kind.
 */
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"

#include <cmath>

#include "Base/VNoThrow.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .szWorldDeInitLog = "CustomRimLight Object Remove All ( OnWorldDeInit )",
    .eCreateAnswer = CREATEPOSTPROCESS_ALWAYSTRUE,
};
}  // namespace

VCustomRimLightingManager::VCustomRimLightingManager() : VEntityEffectManagerBase(kDesc) {}

// ShutDown has to run here, not just in the base destructor: it calls RemoveAll, which is pure
// virtual in the base and needs m_Objects and m_Movers, both destroyed before the base destructor
// starts.
VCustomRimLightingManager::~VCustomRimLightingManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

VPostProcessCustomRimLighting* VCustomRimLightingManager::GetPostProcess() const { return static_cast<VPostProcessCustomRimLighting*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VCustomRimLightingManager::_NewPostProcess(IVRendererNode* node) { return new VPostProcessCustomRimLighting(this, node); }

// The base stores the answer and puts a new post-processor on that node. When no slot matches the
// answer is null; the post-processor is then made without an owner and searches for one itself in
// _CreateContext.
IVRendererNode* VCustomRimLightingManager::_ResolveRendererNode(IVRendererNode* node) {
  if (node) return node;
  // The engine renderer's active forward renderer: the last initialised one of the slots.
  for (int i = 0; i < V_MAX_RENDERER_NODES; ++i) {
    IVRendererNode* n = Vision::Renderer.GetRendererNode(i);
    if (n && n->IsInitialized() && n->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) node = n;
  }
  return node;
}

// Initialisation leaves the post-processor inactive, so switching it on is a separate step after
// creation.
void VCustomRimLightingManager::Enable() {
  if (!m_spPostProcess) CreatePostProcess(nullptr);
  if (VPostProcessCustomRimLighting* pp = GetPostProcess()) pp->Enable();
}

// Only one level of settings is kept, since a saved copy holds no saved copy of its own: with rim
// lights A, B and C added in turn, C can hand back to B, but A is lost. A running skill quarter is
// not saved, so a rim light saved before it stays the one to come back to.
VCustomRimLightingObject* VCustomRimLightingManager::AddRecord(VisBaseEntity_cl* pEntity, bool& bCreated) {
  m_Objects.PurgeGone();
  VCustomRimLightingObject* o = m_Objects.Find(pEntity);
  bCreated = o == nullptr;
  if (o) {
    // Only a rim light is worth coming back to.
    if (o->m_iKind == VCustomRimLightingObject::KIND_RIMLIGHT) o->SaveSettings();
    return o;
  }
  return m_Objects.Append(std::make_unique<VCustomRimLightingObject>(pEntity));
}

bool VCustomRimLightingManager::AddEntity(VisBaseEntity_cl* pEntity, float fDuration, float fValue, const VColorRef& colour, float fElapsed) {
  // Tested before AddRecord, so a rejected call neither creates a record nor replaces the saved
  // settings.
  if (!pEntity || !std::isfinite(fDuration) || !std::isfinite(fValue) || !std::isfinite(fElapsed)) return false;
  bool created = false;
  VCustomRimLightingObject* o = AddRecord(pEntity, created);
  o->m_fDuration = fDuration;
  o->m_fValue = fValue;
  o->m_Colour = colour;
  // A start above zero shortens the run: a duration of 5 with 2 already elapsed leaves 3 seconds.
  o->m_fElapsed = fElapsed;
  o->m_iKind = VCustomRimLightingObject::KIND_RIMLIGHT;
  if (created) Enable();
  return created;
}

void VCustomRimLightingManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fDuration, float fValue,
                                         const VColorRef& colour, float fElapsed) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddEntity(e, fDuration, fValue, colour, fElapsed);
  m_Movers.Add(pCharacter, entities);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_RIMLIGHTING, true);
}

bool VCustomRimLightingManager::AddSkillQuarterEntity(VisBaseEntity_cl* pEntity, float fDuration, float fValue, float fPulseSpeed,
                                                      const VColorRef& colour, int) {
  if (!pEntity || !std::isfinite(fDuration) || !std::isfinite(fValue) || !std::isfinite(fPulseSpeed)) return false;
  bool created = false;
  VCustomRimLightingObject* o = AddRecord(pEntity, created);
  o->m_fDuration = fDuration;
  o->m_fValue = fValue;
  o->m_fPulseSpeed = fPulseSpeed;
  o->m_Colour = colour;
  o->m_fElapsed = 0.0f;
  o->m_fPulse = 0.0f;
  o->m_iKind = VCustomRimLightingObject::KIND_SKILLQUARTER;
  if (created) Enable();
  return created;
}

void VCustomRimLightingManager::AddSkillQuarterMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fDuration,
                                                     float fValue, float fPulseSpeed, const VColorRef& colour, int iUnused) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddSkillQuarterEntity(e, fDuration, fValue, fPulseSpeed, colour, iUnused);
  m_Movers.Add(pCharacter, entities);
  // Looked up after the loop, so a record just made for the character's own entity counts too.
  if (m_Objects.Find(pCharacter)) VPostEffectFlags::Set(pCharacter, POSTEFFECT_RIMLIGHTING, false);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_SKILLQUARTER, true);
}

void VCustomRimLightingManager::ClearKindFlag(VCustomRimLightingObject* pObject) {
  VPostEffectFlags::Set(pObject->GetEntity(),
                        pObject->m_iKind == VCustomRimLightingObject::KIND_SKILLQUARTER ? POSTEFFECT_SKILLQUARTER : POSTEFFECT_RIMLIGHTING, false);
}

void VCustomRimLightingManager::RemoveEntity(VisBaseEntity_cl* pEntity) {
  if (VCustomRimLightingObject* o = m_Objects.Find(pEntity)) {
    ClearKindFlag(o);
    m_Objects.Remove(pEntity);
  }
}

void VCustomRimLightingManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  // Remembered entities whose glow has already ended may be among these; RemoveEntity passes over
  // one without a record.
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
}

void VCustomRimLightingManager::_TickRecords(float frameTime) {
  m_Objects.PurgeGone();
  // The index moves on only past a record that stays. When slot 1 of three ends, the record from
  // slot 2 moves into slot 1 and is ticked next, so it does not miss this frame.
  for (size_t i = 0; i < m_Objects.GetSlotCount();) {
    VCustomRimLightingObject* o = m_Objects.GetAt(i);
    if (o->Tick(frameTime)) {
      ++i;
      continue;
    }
    ClearKindFlag(o);
    m_Objects.TakeAt(i);  // the next record takes its place
  }
}

void VCustomRimLightingManager::RemoveAll() {
  for (VCustomRimLightingObject* o : m_Objects.GetLive()) ClearKindFlag(o);
  m_Objects.RemoveAll();
  m_Movers.Clear();
}
