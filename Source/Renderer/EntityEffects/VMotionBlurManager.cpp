/*
 * Keeps one motion-blur record per entity and advances the records on each tick until their time
 * is over. Adding a character creates or restarts the records of its entities, remembers the
 * group, enables the post-processor and sets the character's flag; AddEntity alone does only the
 * record part. A record ends either in the tick, which clears the flag on the record's own entity,
 * or through one of the removal methods.
 */
#include "Renderer/EntityEffects/VMotionBlurManager.h"

#include <cmath>

#include "Base/VNoThrow.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .szSceneUnloadLog = "MotionBlur Object Remove All ( OnBeforeSceneLoaded )",
    .szWorldDeInitLog = "MotionBlur Object Remove All ( OnWorldDeInit )",
};
}  // namespace

VMotionBlurManager::VMotionBlurManager() : VEntityEffectManagerBase(kDesc) {}

VMotionBlurManager::~VMotionBlurManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

// The cast relies on _NewPostProcess creating a VMotionBlurPostProcess; change the two together.
// The result can be null, which AddMover tests for.
VMotionBlurPostProcess* VMotionBlurManager::GetPostProcess() const { return static_cast<VMotionBlurPostProcess*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VMotionBlurManager::_NewPostProcess(IVRendererNode* node) { return new VMotionBlurPostProcess(this, node); }

bool VMotionBlurManager::AddEntity(VisBaseEntity_cl* pEntity, float fDuration, float fVelocity) {
  // NaN and infinite values are refused before an existing record is touched. False therefore
  // means either refused or merely restarted.
  if (!pEntity || !std::isfinite(fDuration) || !std::isfinite(fVelocity)) return false;
  m_Objects.PurgeGone();
  if (ObjectMotionBlur* o = m_Objects.Find(pEntity)) {
    // Only time, duration and velocity change here; whether a record is lasting is settled when it
    // is created.
    o->m_fElapsed = 0.0f;
    o->m_fDuration = fDuration;
    o->m_fVelocity = fVelocity;
    return false;
  }
  auto o = std::make_unique<ObjectMotionBlur>(pEntity);
  // An exact comparison is enough, since AttachMover passes the literal 0.0f to ask for a lasting
  // record.
  if (fDuration == 0.0f) o->m_bLasting = true;
  o->m_fDuration = fDuration;
  o->m_fVelocity = fVelocity;
  m_Objects.Append(std::move(o));
  return true;
}

void VMotionBlurManager::AddMover(VisBaseEntity_cl* pCharacter, const char* szName, std::span<VisBaseEntity_cl* const> entities,
                                  float fDuration, float fVelocity) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddEntity(e, fDuration, fVelocity);
  m_Movers.Add(pCharacter, entities);
  if (VMotionBlurPostProcess* pp = GetPostProcess()) pp->Enable();
  CDebugLog::GetInstance()->ShowLog(1, "MotionBlur AddMover (%s)", szName ? szName : "");
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_MOTIONBLUR, true);
}

void VMotionBlurManager::AttachMover(VisBaseEntity_cl* pCharacter, const char* szName, std::span<VisBaseEntity_cl* const> entities,
                                     float fVelocity) {
  AddMover(pCharacter, szName, entities, 0.0f, fVelocity);
}

void VMotionBlurManager::RemoveEntity(VisBaseEntity_cl* pEntity) { m_Objects.Remove(pEntity); }

void VMotionBlurManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_MOTIONBLUR, false);
}

void VMotionBlurManager::SetVelocity(float fVelocity) {
  if (!std::isfinite(fVelocity)) return;
  // Reaches only the records present now; an entity added later brings its own velocity.
  for (ObjectMotionBlur* o : m_Objects.GetLive()) o->m_fVelocity = fVelocity;
}

void VMotionBlurManager::_TickRecords(float frameTime) {
  // Purged first, so that the loop starts with records whose entities still exist.
  m_Objects.PurgeGone();
  for (size_t i = 0; i < m_Objects.GetSlotCount();) {
    ObjectMotionBlur* o = m_Objects.GetAt(i);
    // The index moves on only past a record that stays. With A, B and C, when B ends at index 1, C
    // moves to index 1 and is advanced next, so none is skipped.
    if (!o->Advance(frameTime)) {
      ++i;
      continue;
    }
    // Has to come before TakeAt, which deletes the record that names the entity.
    VPostEffectFlags::Set(o->GetEntity(), POSTEFFECT_MOTIONBLUR, false);
    m_Objects.TakeAt(i);  // deleted here; the next record takes its place
  }
}

void VMotionBlurManager::RemoveAll() {
  // Records and characters are emptied together, so a later RemoveMover does not work from an
  // outdated group.
  m_Objects.RemoveAll();
  m_Movers.Clear();
}
