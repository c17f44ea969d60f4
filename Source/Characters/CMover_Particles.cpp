// CMover: the character's particle component (visibility, condition effects).
#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VSequenceConditionParticle_t.h"

bool CMover::SetParticleVisible(int show, int keep, unsigned char level, int force) {
  if (level < m_byParticleVisibleLevel) return false;
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) {
    // The level is written first: the shows and hides call out (the host may take the
    // component off, or ask again: its level then stands), and are the last thing done.
    m_byParticleVisibleLevel = show == 1 ? 0 : level;
    particles->SetParticleVisible(show != 0, keep != 0, force != 0, level == 1 ? 1 : 0);
  }
  return true;
}

bool CMover::IsParticleVisible() {
  auto* particles = GetComponentOfType<VCharacterParticleComponent>();
  return particles && particles->IsVisible();
}

void CMover::ForcedComponentParticleVisible(int visible) {
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) particles->SetParticleVisibleByCutScene(visible != 0);
}

void CMover::CreateConditionEffect(VSequenceConditionParticle_t* pParticle) {
  if (!pParticle || IsOnItsWayOut() || !GetComponentOfType<VCharacterParticleComponent>()) return;
  const CallOut callOut(this);
  const int myPlayer = IsMyPlayer();
  // Looked up after the override, which may have taken the component (or the character) away.
  auto* particles = GetComponentOfType<VCharacterParticleComponent>();
  if (!particles || callOut.IsTakenAway() || IsOnItsWayOut()) return;
  // Another player's character with lowered particles takes only requests meant for it.
  if (myPlayer == 0 && GetType() == OBJECT_TYPE_PLAYER && particles->GetVisibleLevel() > 0 && !pParticle->m_bMyPlayer) return;
  particles->RegisterExtraParticle(pParticle);
}

void CMover::ClearAllConditionEffect() {
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) particles->ResetSequenceConditionParticleList();
}
