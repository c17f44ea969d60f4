/*
 * Fills the members of an attack judgement from its element through one reader. The chained calls
 * share the reader's error state: after the first bad value the later calls change nothing, and
 * the final IsOk reports the outcome.
 */
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"

#include "EnginePlugin/ActionData/VActionValueReader.h"

// The order of the calls decides which error is reported: with both "width" and "linkspeed"
// malformed, the text names "width".
bool AttackJudgmentTrigger::ReadKindValues(VActionValueReader& r) {
  r.Integer("group", m_sGroup)
      .Integer("shape", m_sShape)
      .Vector("offset", m_vOffset)
      .Float("width", m_fWidth)
      .Float("depth", m_fDepth)
      .Float("radius", m_fRadius)
      .Float("angle", m_fAngle)
      .Float("height", m_fHeight)
      .Float("innerradius", m_fInnerRadius);
  // Only "linkcount" has an upper limit of its own here: 4096 passes, 4097 fails and leaves the
  // member at 0.
  r.Vector("linkstart", m_vLinkStartOffset)
      .Float("linkspeed", m_fLinkSpeed)
      .Float("straighttime", m_fStraightTimeFactor)
      .Float("headhit", m_fHeadHitHalfHeight)
      .Integer("rotationkind", m_sRotationKind)
      .Float("rotationspeed", m_fRotationSpeed)
      .Integer("turnmesh", m_byTurnMesh)
      .Integer("turnparticle", m_byTurnParticle)
      .Vector("explosionoffset", m_vExplosionOffset)
      .Float("explosionradius", m_fExplosionRadius)
      .Float("explosionangle", m_fExplosionAngle)
      .Float("explosionheight", m_fExplosionHeight)
      .Float("explosioninnerradius", m_fExplosionInnerRadius)
      .Integer("explosionside", m_wExplosionSideRule)
      .Integer("reactiontarget", m_iReactionTargetType)
      .Integer("hitcheck", m_iHitCheck)
      .Integer("chainmode", m_iChainMode)
      .Float("rowplay", m_fRowPlay)
      .FloatAtMost("linkcount", (float)MAX_LINK_COUNT, m_fLinkCount)
      .Vector("followoffset", m_vFollowOffset)
      .Float("followradius", m_fFollowRadius)
      .Float("followangle", m_fFollowAngle)
      .Float("followinnerradius", m_fFollowInnerRadius);
  r.Float("duration", m_fContinuousDuration).Float("interval", m_fContinuousInterval);
  return r.IsOk();
}
