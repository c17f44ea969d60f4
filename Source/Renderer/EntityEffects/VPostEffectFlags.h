// The screen-effect flag bytes a character carries, one per per-entity effect, so
// that its de-initialisation can take it out of every effect that still holds it.
// The effect managers set a flag when they take a character and clear it when they
// let it go (or drop its last record on their own); they reach the character only
// through Set, which answers for characters and ignores every other entity. The
// character class installs the function that does the setting.
#pragma once

class VisBaseEntity_cl;

// In the order of the character's flag bytes.
enum ePostEffectFlag : int {
  POSTEFFECT_MOTIONBLUR = 0,
  POSTEFFECT_RIMLIGHTING = 1,
  POSTEFFECT_FAKEHDR = 2,
  POSTEFFECT_MOVEMENT = 3,
  POSTEFFECT_BOSSDEATHDIRECTION = 4,
  POSTEFFECT_SCREENFOCUSING = 5,
  POSTEFFECT_SKILLQUARTER = 6,
  POSTEFFECT_SWAY = 7,
  POSTEFFECT_FLAG_COUNT = 8,
};

class VPostEffectFlags {
 public:
  // Sets the flag byte of an entity that is a character and answers true; answers false
  // (and changes nothing) for any other entity.
  typedef bool (*PFN_SetFlag)(VisBaseEntity_cl* pEntity, ePostEffectFlag eFlag, bool bValue);

  // The function that sets a character's flag byte (null: no entity is a character).
  static void SetFlagFunction(PFN_SetFlag pfn);
  static PFN_SetFlag GetFlagFunction();

  // Sets or clears the flag when the entity is a character; false otherwise (also for null).
  static bool Set(VisBaseEntity_cl* pEntity, ePostEffectFlag eFlag, bool bValue);
};
