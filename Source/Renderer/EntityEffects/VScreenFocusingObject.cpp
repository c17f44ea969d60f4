/*
 * Ties a focusing record to either an entity, whose skinning is switched as the record is made, or
 * a particle effect, which has none to switch.
 */
#include "Renderer/EntityEffects/VScreenFocusingObject.h"

#include "EnginePlugin/VisParticleEffect_cl.h"

VScreenFocusingObject::VScreenFocusingObject(VisBaseEntity_cl* pEntity) : VSpecialEffectRecord(pEntity, SPECIALEFFECT_SCREENFOCUSING, true) {}

VScreenFocusingObject::VScreenFocusingObject(VisParticleEffect_cl* pEffect)
    : VSpecialEffectRecord(nullptr, SPECIALEFFECT_SCREENFOCUSING, false), m_ParticleEffect(pEffect) {}

VScreenFocusingObject::~VScreenFocusingObject() = default;

VisParticleEffect_cl* VScreenFocusingObject::GetParticleEffect() const { return static_cast<VisParticleEffect_cl*>(m_ParticleEffect.Get()); }

// Both references are asked, as a record is made with only one of them.
bool VScreenFocusingObject::IsGone() const { return VSpecialEffectRecord::IsGone() || m_ParticleEffect.IsExpired(); }
