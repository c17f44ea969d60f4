// An attack judgement: its group (0 or less: no group), the area it covers
// (shown as its attack scope; also the first target search of a chain), the
// values of a chain it fires and the duration and interval of a continuous
// melee hit. Floats are finite; the members are in the class's declared order.
#pragma once

#include "Base/hkvMath.h"
#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC AttackJudgmentTrigger : public ActionTrigger {
 public:
  AttackJudgmentTrigger() : ActionTrigger(ATTACK_JUDGMENT_TRIGGER) {}

  // The most links a chain takes ("linkcount" above it is refused, by the file
  // reader and by the chain).
  static constexpr int MAX_LINK_COUNT = 4096;

  int16_t m_sGroup = 0;  // "group"

  // The area: a box (shape not 0) or a ring sector (shape 0) in front of the character.
  int16_t m_sShape = 0;          // "shape"
  hkvVec3 m_vOffset;             // "offset", in the facing frame
  float m_fWidth = 0.0f;         // "width" (box)
  float m_fDepth = 0.0f;         // "depth" (box)
  float m_fRadius = 0.0f;        // "radius": outer radius (sector)
  float m_fAngle = 0.0f;         // "angle": opening angle in degrees (sector)
  float m_fHeight = 0.0f;        // "height"
  float m_fInnerRadius = 0.0f;   // "innerradius" (sector)

  // A chain fired by the judgement.
  hkvVec3 m_vLinkStartOffset;           // "linkstart"
  float m_fLinkSpeed = 0.0f;            // "linkspeed": units per second, 0 at once
  float m_fStraightTimeFactor = 0.0f;   // "straighttime"
  float m_fHeadHitHalfHeight = 0.0f;    // "headhit"
  int16_t m_sRotationKind = 0;          // "rotationkind": 0 none, 1 to 4
  float m_fRotationSpeed = 0.0f;        // "rotationspeed": degrees per second
  uint8_t m_byTurnMesh = 0;             // "turnmesh"
  uint8_t m_byTurnParticle = 0;         // "turnparticle"
  hkvVec3 m_vExplosionOffset;           // "explosionoffset"
  float m_fExplosionRadius = 0.0f;      // "explosionradius"
  float m_fExplosionAngle = 0.0f;       // "explosionangle"
  float m_fExplosionHeight = 0.0f;      // "explosionheight"
  float m_fExplosionInnerRadius = 0.0f; // "explosioninnerradius"
  uint16_t m_wExplosionSideRule = 0;    // "explosionside"
  int32_t m_iReactionTargetType = 0;    // "reactiontarget"
  int32_t m_iHitCheck = 0;              // "hitcheck"
  int32_t m_iChainMode = 0;             // "chainmode": 0 previous target, 1 first target, else the owner
  float m_fRowPlay = 0.0f;              // "rowplay"
  float m_fLinkCount = 0.0f;            // "linkcount"
  hkvVec3 m_vFollowOffset;              // "followoffset"
  float m_fFollowRadius = 0.0f;         // "followradius"
  float m_fFollowAngle = 0.0f;          // "followangle"
  float m_fFollowInnerRadius = 0.0f;    // "followinnerradius"

  // A continuous melee hit.
  float m_fContinuousDuration = 0.0f;   // "duration"
  float m_fContinuousInterval = 0.0f;   // "interval"

 protected:
  bool ReadKindValues(VActionValueReader& reader) override;
};
