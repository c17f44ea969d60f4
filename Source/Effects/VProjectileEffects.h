// The services projectiles and the trap share: effects started at a point with
// level of detail (from files loaded by VParticleEffectUtil), the hit sound raised
// on hub member 8, and sound events made from the game's sound projects inside the
// level editor.
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"

class VisParticleEffect_cl;
class VisParticleEffectFile_cl;
class VFmodEvent;

class VProjectileEffects {
 public:
  // The game's own sound project; events missing there come from CMover::m_sSoundProjectName.
  static constexpr const char* SOUND_PROJECT = "Sounds/DR_Project.fdp";

  // An effect of the file at the position (orientation yaw, pitch, roll in degrees,
  // seed 0), with or without the visible-distance and group-budget checks; null when
  // the file does not load or the checks refuse it.
  static VisParticleEffect_cl* PlayEffect(const char* file, const hkvVec3& position, const hkvVec3& orientation, bool checks);
  static VisParticleEffect_cl* PlayEffect(VisParticleEffectFile_cl* file, const hkvVec3& position, const hkvVec3& orientation, bool checks);
  // Hub member 8 with the event name and the position (nothing for an empty name).
  static void RaiseSoundEvent(const VString& event, const hkvVec3& position);
  // The event from the game's project, else from CMover::m_sSoundProjectName; null when neither has it.
  static VFmodEvent* CreateSoundEvent(const char* event);
};
