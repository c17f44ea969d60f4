// The host's player character: an engine entity with the animation entity beside
// it, set up from the player's animation list at init, the way the game's
// characters are. It prints the animation events it receives.
#pragma once

#include "Characters/VAnimationEntity_cl.h"
#include "Vision/VisBaseEntity_cl.h"

class HostPlayer : public VisBaseEntity_cl, public VAnimationEntity_cl {
 public:
  static constexpr const char* MODEL = "Character\\Player\\PC_A\\PC_A.model";
  static constexpr const char* ACTION_DATA = "Character\\Player\\PC_A\\PC_A.adf";

  void InitFunction() override;
  void MessageFunction(int id, intptr_t paramA, intptr_t paramB) override;
  // Plays an animation of the list by name, blending as the transition table says.
  void Play(const char* name);
  bool IsSetUp() const { return m_bSetUp; }

  V_DECLARE_DYNCREATE(HostPlayer)

 private:
  // Prints the attack judgements of an animation in the player's action data.
  void ShowAttackJudgments(const char* name);
  bool m_bSetUp = false;
};
