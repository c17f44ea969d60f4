// The game's effects on its characters, as the sample plays them: a glow that
// follows the player's right hand, a mesh particle that is shown and fades out,
// a row of particles between the player and a monster that grows, holds and
// shrinks, and a scorch mark stamped on the ground that is removed after its life
// and fade. Everything is held weakly; the timeline shows what each does.
#pragma once

#include "Characters/CMover.h"
#include "Effects/ContinuityObject.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "EnginePlugin/VProjectedWallmark.h"

class HostParticles {
 public:
  // The monster joins the scene ahead of the player's path.
  explicit HostParticles(CMover* player);
  // What the game does at the start of a frame (before the engine runs it).
  void BeforeFrame(int frame);
  // What the frame did.
  void AfterFrame(int frame);

 private:
  void ShowHandGlow();
  void ShowMeshParticle();
  void PlayRow();
  void StampDecal();

  VWeakRef<CMover> m_Player;
  VWeakRef<CMover> m_Monster;
  VWeakRef<GameParticleEffect_cl> m_HandGlow;
  VWeakRef<GameParticleMesh_cl> m_Mesh;
  VWeakRef<ContinuityObject> m_Row;
  VProjectedWallmarkPtr m_spDecal;  // watched only; the wall-mark manager owns it
  int m_iRowCount = -1;
  bool m_bDecalFading = false;
};
