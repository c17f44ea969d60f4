#include "HostWorld.h"

#include <cmath>
#include <vector>

#include "Characters/tagATTACK_AREA.h"
#include "HostMonster.h"
#include "HostMonsterManager.h"
#include "HostPlayer.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Physics/vHavokCharacterController.h"
#include "Vision/Vision.h"

namespace {
// Where the player's walk starts and how fast it walks (units per second).
const hkvVec3 kCourseStart(0.0f, 1000.0f, 0.0f);
constexpr float kWalkSpeed = 300.0f;
constexpr int kMaxWalkFrames = 240;
constexpr int kSwordKey = 1;
constexpr const char* kHandBone = "Bip01 R Hand";

struct WalkState {
  bool standing = true;
  bool blocked = false;
  float z = 0.0f;
};

hkvVec3 BonePosition(CMover* m, const char* bone) {
  hkvVec3 p;
  hkvQuat q;
  m->GetBoneWorldSpaceTransformation2(bone, p, q, false);
  return p;
}

void ShowSword(CMover* player, const char* when) {
  VisBaseEntity_cl* sword = player->FindMeshAttachment(kSwordKey);
  if (!sword) return;
  // Placed before the frame's animation and move: it follows the hand of the frame before.
  const hkvVec3 hand = BonePosition(player, kHandBone);
  const hkvVec3& grip = sword->GetPosition();
  HostTimeline::Event("sword %s: grip at (%.1f, %.1f, %.1f), hand at (%.1f, %.1f, %.1f)", when, grip.x, grip.y, grip.z, hand.x, hand.y, hand.z);
}
}  // namespace

bool HostWorld::Run(HostPlayer* pPlayer, HostMonsterManager& monsters, float frameTime) {
  if (!pPlayer || !pPlayer->IsSetUp()) return false;
  bool ok = true;
  // The player and the monsters are held weakly across the frames; a step that finds
  // one gone ends the phase.
  HostHeldObject<HostPlayer> held(pPlayer, "player", "characters in the world");
  HostPlayer* player = pPlayer;

  // The player gets its character controller and walks the course of the scene.
  player->SetupPhysicsAndBound(10, 170, 1);
  player->SetCollisionEnable(1);
  vHavokCharacterController* controller = player->GetPhysicsControl();
  if (!controller) return false;
  HostTimeline::Event("player gets a character controller: radius %.0f, capsule from %.0f to %.0f, step height %.0f, steepest slope %.0f",
                      controller->GetCapsuleRadius(), controller->GetCharacterBottom().z, controller->GetCharacterTop().z,
                      controller->GetStepHeight(), controller->GetMaxSlope());
  player->SetPosition_ForLua(kCourseStart);
  player->SetOrientationYaw(90.0f);  // facing +x
  player->SetLanded(0);
  player->Play("B_Run");
  if (!(player = held.Check())) return ok;

  // A sword in its right hand, the grip 5 below the hand.
  VisBaseEntity_cl* sword = Vision::Game.CreateEntity("VisBaseEntity_cl", kCourseStart, "Item\\Weapon\\Sword.model");
  hkvVec3 offset(0.0f, 0.0f, -5.0f), rotation(0.0f, 0.0f, 0.0f);
  player->AddMeshAttachment(kSwordKey, offset, rotation, kHandBone, sword);
  HostTimeline::Event("sword attached at %s", kHandBone);

  WalkState state;
  state.z = player->GetPosition().z;
  for (int frame = 0; frame < kMaxWalkFrames && !state.blocked; ++frame) {
    const hkvVec3 before = player->GetPosition();
    const float step = kWalkSpeed * frameTime;
    player->IncMotionDeltaUser(hkvVec3(step, 0.0f, 0.0f));
    if (!Vision::RunFrame(frameTime)) return false;
    if (!(player = held.Check())) return ok;
    const hkvVec3& now = player->GetPosition();
    const bool standing = player->IsPhysicsControlStanding();
    if (frame % 30 == 0) {
      HostTimeline::Event("player walks: (%.0f, %.0f, %.1f)", now.x, now.y, now.z);
      if (frame == 30) ShowSword(player, "follows the hand");
    }
    if (standing && state.standing && std::fabs(now.z - state.z) >= 10.0f)
      HostTimeline::Event("player %s a step: z %.1f to %.1f", now.z > state.z ? "climbs" : "goes down", state.z, now.z);
    if (!standing && state.standing) {
      HostTimeline::Event("player falls off the ledge at x %.0f, z %.1f (flying %d)", now.x, now.z, player->IsFlying());
    } else if (standing && !state.standing) {
      hkvVec3 ground = now;
      const bool traced = CMover::GetHeight(ground, 100.0f, player, 0.0f);
      hkvVec3 land = now;
      const bool landed = player->CheckLandZPos(land, 100.0f, 0.0f);
      HostTimeline::Event("player lands at (%.0f, %.0f, %.1f); ground by trace line %s %.1f, by landing ray %s %.1f (flying %d)", now.x, now.y,
                          now.z, traced ? "at" : "not found,", ground.z, landed ? "at" : "not found,", land.z, player->IsFlying());
    }
    if (standing && now.x - before.x < step * 0.5f) {
      state.blocked = true;
      HostTimeline::Event("player is stopped by the wall at (%.0f, %.0f, %.1f)", now.x, now.y, now.z);
    }
    if (standing) state.z = now.z;
    state.standing = standing;
  }
  if (!state.blocked) {
    HostTimeline::Event("player never reached the wall");
    ok = false;
  }
  ShowSword(player, "at the wall");
  player->Play("B_Stand");
  if (!(player = held.Check())) return ok;

  // Three monsters of the host's manager take attack slots around the player.
  const hkvVec3 around[] = {{1450.0f, 1000.0f, 0.0f}, {1400.0f, 850.0f, 0.0f}, {1400.0f, 1150.0f, 0.0f}};
  std::vector<HostHeldObject<HostMonster>> created;
  for (const hkvVec3& at : around) {
    HostMonster* m = monsters.CreateMonster(at);
    if (!m) return false;
    created.emplace_back(m, "a monster", "characters in the world");
  }
  // Every monster still there (the first one found gone ends the phase).
  auto allThere = [&created] {
    for (HostHeldObject<HostMonster>& m : created)
      if (!m.Check()) return false;
    return true;
  };
  for (HostHeldObject<HostMonster>& m : created) {
    if (!allThere() || !(player = held.Check())) return ok;
    m.Get()->Approach(player, 120.0f);
  }
  for (int frame = 0; frame < 90; ++frame) {
    bool all = true;
    for (HostHeldObject<HostMonster>& m : created) all = all && m.Get() && m.Get()->HasArrived();
    if (all) break;
    if (!Vision::RunFrame(frameTime)) return false;
    if (!allThere()) return ok;
  }
  if (!(player = held.Check())) return ok;
  for (HostHeldObject<HostMonster>& m : created)
    if (!m.Get()->HasArrived()) {
      HostTimeline::Event("%s did not reach its slot", m.Get()->GetName());
      ok = false;
    }

  // The player turns to the monster in the middle slot and attacks; the game tests the
  // attack's area over every managed entity.
  player->SetDirectionTo(created[1].Get()->GetPosition());
  player->Play("A_Attack01");
  if (!(player = held.Check())) return ok;
  tagATTACK_AREA area;
  VString judgement;
  if (!player->GetAttackArea("A_Attack01", area, judgement)) return false;
  const VisEntityCollection_cl* all = monsters.GetEntityOfAll();
  for (int i = 0; i < all->GetNumEntries(); ++i) {
    auto* m = static_cast<CMover*>(all->GetEntry(i));
    if (!m || !m->IsOfType(V_RUNTIME_CLASS(CMover))) continue;
    const bool hit = m->IsAttackDecision(&area) == 0;
    if (hit) HostTimeline::Event("attack '%s' on %s: hit, part %d (%s)", judgement.AsChar(), m->GetName(), area.byHitPart,
                                 HostMonster::PartName(area.byHitPart));
    else HostTimeline::Event("attack '%s' on %s: miss", judgement.AsChar(), m->GetName());
  }
  for (int frame = 0; frame < 6; ++frame)
    if (!Vision::RunFrame(frameTime)) return false;
  if (!(player = held.Check()) || !allThere()) return ok;
  ShowSword(player, "swings with the hand");

  // The host lets one monster go through its manager (and its slot); the others stay for the shut-down.
  player->ClearTargetPosFlag(created[2].Get()->GetTargetDestPos());
  monsters.RemoveEntity("Monster3");
  if (!Vision::RunFrame(frameTime)) return false;
  if (!(player = held.Check())) return ok;
  HostTimeline::Event("Monster3 removed through the manager: %d managed, %d attackers around the player", monsters.GetEntityOfAll()->GetNumEntries(),
                      player->GetAttackerCount());
  return ok;
}
