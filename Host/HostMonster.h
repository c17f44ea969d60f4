// The host's monster: a CMover of object type 2 with the player's model, a
// character controller, hit spheres at its head, chest and legs (and no hit
// cylinder, so that an attack tells which part it hit), walking to the attack
// slot it took around its target.
#pragma once

#include "Characters/CMover.h"

class HostMonster : public CMover {
 public:
  static constexpr const char* MODEL = "Character\\Player\\PC_A\\PC_A.model";
  // Body parts of the hit spheres.
  enum { PART_HEAD = 1, PART_CHEST = 2, PART_LEGS = 3 };
  static const char* PartName(int part);

  HostMonster();
  void InitFunction() override;
  void ThinkFunction() override;
  // Takes a free attack slot around the target and walks to it.
  void Approach(CMover* target, float distance);
  bool HasArrived() const { return m_bArrived; }
  // The game's health of the sample (full by default).
  void SetHealth(int64_t hp, int64_t maxHp) {
    m_iHP = hp;
    m_iMaxHP = maxHp;
  }
  int64_t GetHP() override { return m_iHP; }
  int64_t GetMaxHP() override { return m_iMaxHP; }
  // A trap's message (14) is printed on the timeline.
  void MessageFunction(int id, intptr_t paramA, intptr_t paramB) override;

  V_DECLARE_DYNCREATE(HostMonster)

 private:
  VisBaseEntityWeakRef m_Target;
  hkvVec3 m_vDestination;
  bool m_bWalking = false;
  bool m_bArrived = false;
  int64_t m_iHP = 100, m_iMaxHP = 100;
};
