#include "HostSwing.h"

#include "Characters/CAttachItem.h"
#include "Characters/CMover.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "HostHeld.h"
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

bool HostSwing::Run(CMover* pPlayer, float fFrameTime) {
  if (!pPlayer) return false;
  // The ribbon follows the player's animation: a player that lost its model or its
  // animation has no swing to show.
  if (const char* gone = HostHeld::MissingAnimatedBody(pPlayer)) {
    HostHeld::ReportSkipped(gone, "the swing ribbons phase");
    return true;
  }
  // The player, the blade and its ribbon are held weakly across the frames.
  HostHeldObject<CMover> player(pPlayer, "player", "swing ribbons");
  auto* made = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", pPlayer->GetPosition(), kBlade));
  if (!made) return false;
  if (!player.Check()) return true;
  if (made->Attach(player.Get(), "Bip01 R Hand", hkvQuat(), hkvVec3(), nullptr, -1) != 1) return false;
  HostHeldObject<CAttachItem> blade(made, "player's blade", "swing ribbons");
  auto* component = new WeaponTrajectoryComponent();
  const VWeakRef<WeaponTrajectoryComponent> ribbon = component;
  made->AddComponent(component);
  if (!component->LoadFromXML(kRibbon)) return false;
  HostTimeline::Event("blade at the player's hand, ribbon from %s: %d segments, %d spline points per sample, %.2f s, texture %s", kRibbon,
                      component->GetAppliedSegmentCount(), component->GetAppliedSplitCount(), component->SustainmentTime,
                      component->TextureFile.AsChar());
  // The ribbon follows the player's own animation time; the host turns the player for the swing.
  CMover* p = player.Check();
  if (!p) return true;
  const hkvVec3 facing = p->GetOrientation();
  component->SetActivate(1);
  // After a frame: the player, the blade and the ribbon still there, or the rest skipped.
  auto stillThere = [&] {
    if (!player.Check() || !blade.Check()) return false;
    if (ribbon.Get()) return true;
    HostHeld::ReportGoneDuring("player's swing ribbon", "swing ribbons");
    return false;
  };
  int most = 0;
  for (int frame = 0; frame < 8; ++frame) {
    player.Get()->IncOrientation(hkvVec3(25.0f, 0.0f, 0.0f));
    if (!Vision::RunFrame(fFrameTime)) return false;
    if (!stillThere()) return true;
    if (ribbon->GetMeshBuffer()->GetPrimitiveCount() > most) most = ribbon->GetMeshBuffer()->GetPrimitiveCount();
    Report("player swings", ribbon.Get());
  }
  ribbon->SetActivate(0);
  for (int frame = 0; frame < 8 && ribbon->GetVisible(); ++frame) {
    if (!Vision::RunFrame(fFrameTime)) return false;
    if (!stillThere()) return true;
    HostTimeline::Event("swing ends: ribbon opacity %.2f", ribbon->GetShaderConstant("Opacity"));
  }
  Report("after the fade", ribbon.Get());
  const bool ok = most > 0 && !ribbon->GetVisible();
  player.Get()->SetOrientation(facing);
  blade.Get()->Remove();
  if (!Vision::RunFrame(fFrameTime)) return false;
  return ok;
}
