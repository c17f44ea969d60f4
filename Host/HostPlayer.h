// The host's player character: a CMover, as the game derives its characters,
// set up with SetMeshData from the player's model and animation list. It plays
// the game's part of the character's rules: its own animation keys and filter
// values, the action processing that takes the timed records out of the
// character's queue, the buff it is given, slow motion, and what the library
// tells it (animation events, weapon attach changes, the end of a sequence).
#pragma once

#include "Characters/CMover.h"

class HostPlayer : public CMover {
 public:
  static constexpr const char* MODEL = "Character\\Player\\PC_A\\PC_A.model";
  static constexpr const char* ACTION_DATA = "Character\\Player\\PC_A\\PC_A.adf";
  static constexpr const char* MODEL_BASE = "Character\\Player\\PC_A\\PC_A";
  // The buff the sample's rules give the player, and its slot.
  static constexpr unsigned short SAMPLE_BUFF = 501;

  HostPlayer();
  void InitFunction() override;
  void ThinkFunction() override;
  void MessageFunction(int id, intptr_t paramA, intptr_t paramB) override;
  // Plays an animation of the list by name, blending as the transition table says.
  void Play(const char* name);
  bool IsSetUp() const { return m_bSetUp; }
  bool IsAttacking() const { return m_bAttacking; }
  // A slow-motion period that the player counts down itself.
  void StartSlowMotion(float duration, float speed);
  // A buff in the first empty slot, counted down by the library.
  void GiveBuff(unsigned short id, float time);

  // The game's rules.
  unsigned char GetSkillLevel() override { return 1; }
  int GetCombatType() override { return 2; }
  // The host's player is the own player (its motion blur and after-images).
  int IsMyPlayer() override { return 1; }
  void ApplyBuffStatus(short slot, float dt) override;
  void ClearBuffStatusBySlot(unsigned short slot, bool timeOut) override;
  void NotifyWeaponAttachChanged(unsigned char kind) override;
  void ClearMotion() override;

  V_DECLARE_DYNCREATE(HostPlayer)

 protected:
  // The stand animation under its motion key, before the library keys the list.
  void SetupAnimInfo() override;

 private:
  // Prints the attack judgements of an animation in the player's action data.
  void ShowAttackJudgments(const char* name);
  // The action processing: every queued record whose time the animation has reached.
  void ProcessActions();

  bool m_bSetUp = false;
  bool m_bAttacking = false;
};
