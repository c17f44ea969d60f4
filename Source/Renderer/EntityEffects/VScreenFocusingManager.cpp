/*
 * Keeps the list of entities and particle effects that the focusing pre-pass draws, and hands show
 * requests to the post-processor. Entities enter singly or as the group of a moving character;
 * m_Objects holds the records, while m_Movers remembers which entities came with which character
 * so that RemoveMover can take them back. Records of objects that have gone are purged on each
 * tick and before new ones are added.
 */
#include "Renderer/EntityEffects/VScreenFocusingManager.h"

#include <cmath>

#include "Base/VNoThrow.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"

namespace {
// Gives an empty string instead of null, so the result can go straight into a "%s" of the log.
const char* EffectFileName(VisParticleEffect_cl* pEffect) {
  VisParticleEffectFile_cl* file = pEffect ? pEffect->GetSourceEffect() : nullptr;
  return file ? file->GetFilename() : "";
}
}  // namespace

VScreenFocusingManager::VScreenFocusingManager() : VEntityEffectManagerBase({.eCreateAnswer = CREATEPOSTPROCESS_ALWAYSTRUE}) {}

VScreenFocusingManager::~VScreenFocusingManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

// The cast relies on _NewPostProcess, which makes this type and no other.
VPostProcessScreenFocusing* VScreenFocusingManager::GetPostProcess() const { return static_cast<VPostProcessScreenFocusing*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VScreenFocusingManager::_NewPostProcess(IVRendererNode* node) { return new VPostProcessScreenFocusing(this, node); }

void VScreenFocusingManager::ShowEffect(eScreenFocusingState eState, float fSpeed) {
  VPostProcessScreenFocusing* pp = GetPostProcess();
  // Without a post-processor the request is dropped, not kept for later.
  if (!pp) return;
  pp->ShowEffect(eState, fSpeed);
  pp->Enable();
  pp->SetActive(true);
}

// True only when a new record was made. An entity listed already takes over the new blur value and
// colour and gives false, as do a null entity and a blur value that is not finite.
bool VScreenFocusingManager::AddEntity(VisBaseEntity_cl* pEntity, float fBlurValue, const VColorRef& colour) {
  if (!pEntity || !std::isfinite(fBlurValue)) return false;
  m_Objects.PurgeGone();
  VScreenFocusingObject* o = m_Objects.Find(pEntity);
  const bool created = o == nullptr;
  if (created) o = m_Objects.Append(std::make_unique<VScreenFocusingObject>(pEntity));
  o->m_fBlurValue = fBlurValue;
  o->m_Colour = colour;
  return created;
}

void VScreenFocusingManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fBlurValue,
                                      const VColorRef& colour) {
  if (!pCharacter) return;
  // Null entries in the span are passed over by AddEntity. The character is still entered as a
  // mover and flagged when the span is empty.
  for (VisBaseEntity_cl* e : entities) AddEntity(e, fBlurValue, colour);
  m_Movers.Add(pCharacter, entities);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_SCREENFOCUSING, true);
}

VScreenFocusingObject* VScreenFocusingManager::FindParticleEffect(VisParticleEffect_cl* pEffect) const {
  // A record made for an entity may have no particle effect, so a null argument could otherwise
  // match it.
  if (!pEffect) return nullptr;
  for (VScreenFocusingObject* o : m_Objects.GetLive())
    if (o->GetParticleEffect() == pEffect) return o;
  return nullptr;
}

void VScreenFocusingManager::AddParticleEffect(VisParticleEffect_cl* pEffect) {
  // An effect already listed is left as it is, which keeps it to one record.
  if (!pEffect || FindParticleEffect(pEffect)) return;
  m_Objects.PurgeGone();
  auto o = std::make_unique<VScreenFocusingObject>(pEffect);
  if (o->IsGone() || !o->GetParticleEffect()) return;  // an effect that has gone already
  m_Objects.Append(std::move(o));
  CDebugLog::GetInstance()->ShowLog(1, "add particle %s", EffectFileName(pEffect));
}

void VScreenFocusingManager::RemoveEntity(VisBaseEntity_cl* pEntity) { m_Objects.Remove(pEntity); }

void VScreenFocusingManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  // The records removed are those of the entities that Take hands back, not simply those of the
  // span passed in.
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_SCREENFOCUSING, false);
}

bool VScreenFocusingManager::EraseParticleEffect(VisParticleEffect_cl* pEffect) {
  // Removing the first match is enough, because AddParticleEffect refuses duplicates.
  return pEffect && m_Objects.RemoveFirst([&](const VScreenFocusingObject& o) { return o.GetParticleEffect() == pEffect; });
}

void VScreenFocusingManager::RemoveParticleEffect(VisParticleEffect_cl* pEffect) {
  // The file name is read after the record has been removed, so the caller must keep the effect
  // alive through this call.
  if (EraseParticleEffect(pEffect)) CDebugLog::GetInstance()->ShowLog(1, "delete particle %s", EffectFileName(pEffect));
}

// The frame time is not needed here, as the strength is animated by the post-processor.
void VScreenFocusingManager::_TickRecords(float) { m_Objects.PurgeGone(); }

// Also called from the post-processor's AnimateStrength when a fade-out ends. The movers are
// cleared with the records, or they would go on naming entities that are no longer listed.
void VScreenFocusingManager::RemoveAll() {
  m_Objects.RemoveAll();
  m_Movers.Clear();
}
