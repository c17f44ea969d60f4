/*
 * Starts a few effects at fixed frame numbers and prints how they develop until they end.
 * BeforeFrame starts them, or begins the mesh particle's fade, and AfterFrame reads their state,
 * reports changes and lets go of finished ones. The two work through the same members, where an
 * empty reference means that the effect did not start or is over. The constructor adds the monster
 * that serves as the far end of the particle row.
 */
#include "HostParticles.h"

#include "Effects/ContinuityObjectManager.h"
#include "Effects/VDecalObject.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

namespace {
constexpr const char* HAND_BONE = "Bip01 R Hand";
constexpr const char* HEAD_BONE = "Bip01 Head";
constexpr const char* HAND_GLOW = "Particles\\HandGlow.xml";
constexpr const char* SHARD = "Particles\\Mesh\\Shard.model";
constexpr const char* BEAM = "Particles\\Beam.xml";
constexpr const char* SCORCH = "Textures\\Scorch.dds";
// The frames the sample's effects start at.
constexpr int HAND_GLOW_FRAME = 1;
constexpr int MESH_FRAME = 2;
// Has to come after MESH_FRAME, or the fade finds no particle and is skipped.
constexpr int MESH_FADE_FRAME = 6;
constexpr int ROW_FRAME = 3;
constexpr int DECAL_FRAME = 4;

// A particle of the class at the player's place, its file loaded.
template <class T>
T* NewParticle(const char* className, CMover* player, const char* file) {
  // The cast is unchecked, so className must name T or a class derived from it.
  auto* p = static_cast<T*>(Vision::Game.CreateEntity(className, player->GetPosition()));
  if (p) p->SetParticleObjectFile(file, true);
  return p;
}

// Returns false without a mesh or skeleton and leaves pos as it was. The rotation is fetched only
// because the call asks for it.
bool HandPosition(CMover* mover, hkvVec3& pos) {
  VisSkeleton_cl* skeleton = mover->GetMesh() ? mover->GetMesh()->GetSkeleton() : nullptr;
  hkvQuat rotation;
  return skeleton && mover->GetBoneCurrentWorldSpaceTransformation(skeleton->GetBoneIndexByName(HAND_BONE), pos, rotation);
}
}  // namespace

HostParticles::HostParticles(CMover* player) : m_Player(player) {
  auto* monster = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3(900, 200, 50)));
  // Without a monster the reference stays empty and PlayRow later does nothing.
  if (!monster) return;
  monster->SetType(CMover::OBJECT_TYPE_MONSTER);
  monster->SetName("Monster");
  monster->SetEntityKey("Monster");
  monster->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
  m_Monster = monster;
  HostTimeline::Event("a monster stands at (900, 200, 50)");
}

// The numbers are compared for equality, so a frame number that is left out leaves out its effect,
// and one passed twice starts it twice.
void HostParticles::BeforeFrame(int frame) {
  if (frame == HAND_GLOW_FRAME) ShowHandGlow();
  if (frame == MESH_FRAME) ShowMeshParticle();
  if (frame == ROW_FRAME) PlayRow();
  if (frame == DECAL_FRAME) StampDecal();
  if (frame == MESH_FADE_FRAME && m_Mesh.Get()) {
    // The duration is set before the fade starts.
    m_Mesh->SetFadeOutTime(0.2f);
    m_Mesh->DoFadeOut();
    HostTimeline::Event("mesh particle fades out over 0.20 s (alpha %.2f)", m_Mesh->GetAlpha());
  }
}

void HostParticles::ShowHandGlow() {
  CMover* player = HostHeld::Live(m_Player);
  if (!player) return;
  auto* glow = NewParticle<GameParticleEffect_cl>("GameParticleEffect_cl", player, HAND_GLOW);
  if (!glow) return;
  glow->AttachToBone(player, HAND_BONE, hkvVec3(0, 0, 0), hkvQuat());
  glow->Show();
  // Stored for AfterFrame, which compares the glow's place with that of the hand.
  m_HandGlow = glow;
  const hkvVec3 p = glow->GetPosition();
  HostTimeline::Event("hand glow %s on the player's bone %s (index %d), effect %s, looping %s, at (%.1f, %.1f, %.1f)", HAND_GLOW,
                      HAND_BONE, glow->GetBoneIndex(), glow->GetParticleEffect() ? "playing" : "missing",
                      glow->IsLoopParticle() ? "yes" : "no", p.x, p.y, p.z);
}

void HostParticles::ShowMeshParticle() {
  CMover* player = HostHeld::Live(m_Player);
  if (!player) return;
  auto* mesh = NewParticle<GameParticleMesh_cl>("GameParticleMesh_cl", player, SHARD);
  if (!mesh) return;
  mesh->SetFollowEntityState(false);  // stays where it was shown
  mesh->AttachToEntity(player, hkvVec3(0, 0, 120), hkvQuat());
  mesh->SetParticleScale(1.0f);
  mesh->Show();
  m_Mesh = mesh;
  HostTimeline::Event("mesh particle %s shown above the player: animation %s, alpha %.2f, visible %u", SHARD,
                      mesh->GetAnimConfig() ? "Shard playing" : "none", mesh->GetAlpha(), mesh->GetVisibleBitmask());
}

void HostParticles::PlayRow() {
  CMover* player = HostHeld::Live(m_Player);
  CMover* monster = HostHeld::Live(m_Monster);
  // The row needs both ends, so it is not started when either is gone.
  if (!player || !monster) return;
  ContinuityObject* row = ContinuityObjectManager::GetInstance()->CreateObject(BEAM, player, HEAD_BONE, monster, HEAD_BONE);
  if (!row) {
    HostTimeline::Event("particle row %s could not start", BEAM);
    return;
  }
  row->InitFunction();
  const bool played = row->Play(0.5f, 0.1f);
  m_Row = row;
  // AfterFrame measures changes against this count. A value of zero or more together with an empty
  // row reference is how it recognises that the row has played out.
  m_iRowCount = row->GetRowEffectCount();
  HostTimeline::Event("particle row %s from the player's %s to the monster's %s: %s for 0.50 s with a fade of 0.10 s, %d effect",
                      BEAM, HEAD_BONE, HEAD_BONE, played ? "played" : "refused to play", m_iRowCount);
}

void HostParticles::StampDecal() {
  CMover* player = HostHeld::Live(m_Player);
  if (!player) return;
  // The player's height is replaced by 0: a player at (100, 50, 20) gets its mark at (100, 50, 0).
  const hkvVec3 at(player->GetPosition().x, player->GetPosition().y, 0.0f);
  m_spDecal = VDecalObject::PrintDecal(SCORCH, at, 360.0f, 20.0f, 0.2f);
  if (!m_spDecal) return;
  HostTimeline::Event("decal %s stamped at (%.0f, %.0f, %.0f): rotation %.1f, radius %.1f, life %.2f s, fade-out %.2f s", SCORCH, at.x, at.y,
                      at.z, m_spDecal->GetRotation(), m_spDecal->GetRadius(), m_spDecal->GetLifeTime(), m_spDecal->GetFadeOutTime());
}

void HostParticles::AfterFrame(int frame) {
  // Prints on every tenth frame number only, and only while the glow and the hand bone can be
  // found.
  if (GameParticleEffect_cl* glow = m_HandGlow.Get(); glow && frame % 10 == 0) {
    hkvVec3 hand;
    if (CMover* player = HostHeld::Live(m_Player); player && HandPosition(player, hand)) {
      const hkvVec3 p = glow->GetPosition();
      // Without an effect the printed place is a default vector, not a measured position.
      const hkvVec3 e = glow->GetParticleEffect() ? glow->GetParticleEffect()->GetPosition() : hkvVec3();
      HostTimeline::Event("hand glow at (%.1f, %.1f, %.1f), its effect at (%.1f, %.1f, %.1f), the hand at (%.1f, %.1f, %.1f)", p.x, p.y, p.z,
                          e.x, e.y, e.z, hand.x, hand.y, hand.z);
    }
  }
  if (GameParticleMesh_cl* mesh = m_Mesh.Get()) {
    // The fade is tested before the end, so the particle is removed only once it has left fade-out
    // mode and reports itself dead.
    if (mesh->NowFadeOutMode()) {
      HostTimeline::Event("mesh particle alpha %.2f", mesh->GetAlpha());
    } else if (mesh->IsDead()) {
      HostTimeline::Event("mesh particle hidden at the end of its fade: visible %u, animation %s; the host removes it",
                          mesh->GetVisibleBitmask(), mesh->GetAnimConfig() ? "playing" : "stopped");
      mesh->Remove();
      // Cleared together with the removal, so the next frame does not reach for the particle
      // again.
      m_Mesh = nullptr;
    }
  }
  if (ContinuityObject* row = m_Row.Get()) {
    // Prints when the number of effects changes, not on each frame.
    if (row->GetRowEffectCount() != m_iRowCount) {
      m_iRowCount = row->GetRowEffectCount();
      HostTimeline::Event("particle row at %.2f s: %d effects", row->GetElapsed(), m_iRowCount);
    }
  } else if (m_iRowCount >= 0) {
    // The value -1 marks the end as reported, so the message appears once.
    m_iRowCount = -1;
    HostTimeline::Event("particle row played out; the manager let it go (%d rows left)",
                        ContinuityObjectManager::GetInstance()->GetObjectCount());
  }
  if (m_spDecal) {
    // The flag limits this to the first frame on which the alpha has dropped below 1.
    if (!m_bDecalFading && m_spDecal->GetFadeAlpha() < 1.0f) {
      m_bDecalFading = true;
      HostTimeline::Event("decal fading out (alpha %.2f)", m_spDecal->GetFadeAlpha());
    }
    if (m_spDecal->IsRemoved()) {
      HostTimeline::Event("decal removed after its life and fade (%.2f s); %d wall marks left", m_spDecal->GetAge(),
                          VWallmarkManager::GlobalManager().GetProjectedWallmarkCount());
      // Released after the message, which still reads the decal's age. The empty pointer then ends
      // the checks.
      m_spDecal = nullptr;
    }
  }
}
