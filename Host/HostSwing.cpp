#include "HostSwing.h"

#include "Characters/CAttachItem.h"
#include "Characters/CMover.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "HostTimeline.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Vision.h"

namespace {
constexpr const char* kBlade = "Item\\Weapon\\SwingBlade.model";
constexpr const char* kRibbon = "Item\\Weapon\\Trajectory\\SwingBlade.xml";

void Report(const char* what, const WeaponTrajectoryComponent* ribbon) {
  const VisMeshBuffer_cl* mesh = ribbon->GetMeshBuffer();
  const int samples = ribbon->GetAppliedSplitCount() >= 2 ? ribbon->GetSplitCount() : ribbon->GetRawCount();
  HostTimeline::Event("%s: ribbon of %d samples, %d vertices, %d triangles, %s", what, samples, samples > 1 ? 2 * samples : 0,
                      mesh ? mesh->GetPrimitiveCount() : 0, ribbon->GetVisible() ? "shown" : "hidden");
}
}  // namespace

bool HostSwing::Run(CMover* player, float fFrameTime) {
  if (!player) return false;
  auto* blade = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", player->GetPosition(), kBlade));
  if (!blade || blade->Attach(player, "Bip01 R Hand", hkvQuat(), hkvVec3(), nullptr, -1) != 1) return false;
  auto* ribbon = new WeaponTrajectoryComponent();
  blade->AddComponent(ribbon);
  if (!ribbon->LoadFromXML(kRibbon)) return false;
  HostTimeline::Event("blade at the player's hand, ribbon from %s: %d segments, %d spline points per sample, %.2f s, texture %s", kRibbon,
                      ribbon->GetAppliedSegmentCount(), ribbon->GetAppliedSplitCount(), ribbon->SustainmentTime, ribbon->TextureFile.AsChar());
  // The ribbon follows the player's own animation time; the host turns the player for the swing.
  const hkvVec3 facing = player->GetOrientation();
  ribbon->SetActivate(1);
  int most = 0;
  for (int frame = 0; frame < 8; ++frame) {
    player->IncOrientation(hkvVec3(25.0f, 0.0f, 0.0f));
    if (!Vision::RunFrame(fFrameTime)) return false;
    if (ribbon->GetMeshBuffer()->GetPrimitiveCount() > most) most = ribbon->GetMeshBuffer()->GetPrimitiveCount();
    Report("player swings", ribbon);
  }
  ribbon->SetActivate(0);
  for (int frame = 0; frame < 8 && ribbon->GetVisible(); ++frame) {
    if (!Vision::RunFrame(fFrameTime)) return false;
    HostTimeline::Event("swing ends: ribbon opacity %.2f", ribbon->GetShaderConstant("Opacity"));
  }
  Report("after the fade", ribbon);
  const bool ok = most > 0 && !ribbon->GetVisible();
  player->SetOrientation(facing);
  blade->Remove();
  if (!Vision::RunFrame(fFrameTime)) return false;
  return ok;
}
