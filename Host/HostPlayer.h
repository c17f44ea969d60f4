// The host's player character: a CMover, as the game derives its characters,
// set up with SetMeshData from the player's model and animation list. It plays
// the game's part of the character's rules: its own animation keys and filter
// values, the action processing that takes the timed records out of the
// character's queue, the buff it is given, slow motion, and what the library
// tells it (animation events, weapon attach changes, the end of a sequence).
// Its action data comes through its animation-trigger component: each animation
// change queues the animation's triggers and sound events, which the player acts
// on when their time comes (sound events play from the sound project).
#pragma once

#include <string>
#include <vector>

#include "Characters/CMover.h"
#include "Sound/VFmodEvent.h"

struct tagATTACK_AREA;
class VAnimationInfo;

class HostPlayer : public CMover {
 public:
  static constexpr const char* MODEL = "Character\\Player\\PC_A\\PC_A.model";
  static constexpr const char* ACTION_DATA = "Character\\Player\\PC_A\\PC_A.adf";
  static constexpr const char* MODEL_BASE = "Character\\Player\\PC_A\\PC_A";
  // The particle events of its animations.
  static constexpr const char* PARTICLE_EVENTS = "Character\\Player\\PC_A\\PC_A_Particle.xml";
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
  // The area of the first attack judgement of an animation in the player's action
  // data, placed in front of the player as it stands now; false when there is none.
  bool GetAttackArea(const char* animation, tagATTACK_AREA& area, VString& name);
  // The attack volumes of the judgements the player's attacks queue are shown.
  void ShowAttackScopes(bool show) { m_bShowScopes = show; }

  // The game's rules.
  unsigned char GetSkillLevel() override { return 1; }
  // The whole sample scene is walkable.
  bool GetNaviHeight(hkvVec3&, float) override { return true; }
  int GetCombatType() override { return 2; }
  // The host's player is the own player (its motion blur and after-images).
  int IsMyPlayer() override { return 1; }
  void ApplyBuffStatus(short slot, float dt) override;
  void ClearBuffStatusBySlot(unsigned short slot, bool timeOut) override;
  void NotifyWeaponAttachChanged(unsigned char kind) override;
  void ClearMotion() override;
  void SetSamplingData(AnimationSamplingDataFile* file) override;
  // Link effects are the host's to show: the player reports them and numbers them.
  unsigned int CreateLinkEffect(char* effect, char* bone, int follow, int kind, float scale, float offsetZ, hkvVec3 offset) override;
  void RemoveLinkEffect(unsigned int id) override;

  V_DECLARE_DYNCREATE(HostPlayer)

 protected:
  // The stand animation under its motion key, before the library keys the list.
  void SetupAnimInfo() override;

 private:
  // The action data of an animation of the player; null when there is none.
  static VAnimationInfo* FindActionData(const char* animation);
  // Prints the attack judgements of an animation in the player's action data.
  void ShowAttackJudgments(const char* name);
  // The action processing: every queued record whose time the animation has reached.
  void ProcessActions();
  // One record as the game reads it: its kind, what the library put into it.
  static std::string DescribeRecord(const tagACTION_BUFFER& record);
  // Plays a sound record's event from its project; reports the events that ended.
  void PlaySoundRecord(const tagACTION_BUFFER& record);
  void ReportEndedSounds();

  bool m_bSetUp = false;
  bool m_bAttacking = false;
  bool m_bShowScopes = false;
  std::vector<VFmodEventPtr> m_Sounds;  // started and not yet over
  unsigned int m_iLastLinkEffect = 0;
};
