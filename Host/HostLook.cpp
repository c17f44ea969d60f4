/*
 * Runs the look phase as a chain of steps on one player and prints the state each step leaves
 * behind. Run calls the steps in a fixed order and combines their results, so one failed check
 * makes the phase false while the later steps still run. Steps that run frames take the player
 * through a weak holder, since it may be gone once a frame is over, and then they end early
 * without counting that as a failure. The dissolve comes last because it leaves the player faded
 * out.
 */
#include "HostLook.h"

#include <string>

#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/OutlineThick/VOutlineThickController.h"
#include "Components/OutlineThick/VOutlineThickManager.h"
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

namespace {
// Gives "(own)" both when the entity has no custom texture set and when the set has no such
// surface, so the text does not tell the two cases apart.
const char* MaterialOf(VisBaseEntity_cl* e, int surface) {
  VisSurfaceTextureSet_cl* set = e->GetCustomTextureSet();
  VisSurface_cl* s = set ? set->GetSurface(surface) : nullptr;
  return s ? s->GetMaterialName() : "(own)";
}

// A trace counts while its life is above zero, and one at exactly 0 no longer does. Lives of 0.3,
// 0.0 and 0.1 give 2.
int LiveTraces(const VCharacterTraceRenderComponent* c) {
  int n = 0;
  for (int i = 0; i < c->GetTraceCount(); ++i) n += c->GetTrace(i).m_fLife > 0.0f ? 1 : 0;
  return n;
}

// The result rests on the colours alone. The two material names are printed but not compared.
bool Materials(CMover* player) {
  player->ChangeMaterial(8, "Crimson", true);
  HostTimeline::Event("player changes material to Crimson: Body %s, Face %s", MaterialOf(player, 0), MaterialOf(player, 1));
  hkvVec3 hair, dark, shadow;
  const bool all = player->GetMaterialColor2(player->GetMesh(), "Crimson", hair, dark, shadow, true);
  HostTimeline::Event("colours read back (%s): hair (%.2f, %.2f, %.2f), hair darkness (%.2f, %.2f, %.2f), shadow (%.2f, %.2f, %.2f)",
                      all ? "all three" : "not all", hair.x, hair.y, hair.z, dark.x, dark.y, dark.z, shadow.x, shadow.y, shadow.z);
  return all;
}

// The door exists only for this step. It is removed whether or not the sets took, and when it
// cannot be created there is nothing to clean up.
bool Door() {
  VisBaseEntity_cl* door = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(200, 300, 0), "Models\\Gate.model");
  if (!door) return false;
  auto* look = new VChangeMaterialController();
  door->AddComponent(look);
  bool ok = true;
  for (const char* set : {"open", "closed"}) {
    // The same attached controller is initialised again for the second set, so the second pass
    // shows one set replacing the other.
    look->Init(set);
    HostTimeline::Event("door takes its %s materials from %s: %s", set, look->GetMaterialsFilePath(), MaterialOf(door, 0));
    // Only the presence of a custom set decides here, and one pass without it keeps ok false.
    ok = ok && door->GetCustomTextureSet() != nullptr;
  }
  door->Remove();
  return ok;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// The entity in the player's weapon slot; null without one, or when the player has no
// equipment (a script may have de-initialised it).
VisBaseEntity_cl* SwordOf(CMover* player) { return player->HasEquip() ? player->GetEquip().GetEntity(0) : nullptr; }

// The player takes a sword into its weapon slot; the sword takes the crimson look
// from its own model's folder; shadows and visibility reach it with the player.
bool Equipment(CMover* player) {
  // A player without equipment and a slot 0 without an item both end in the skip, which counts as
  // success.
  CItem* item = player->HasEquip() ? player->GetEquip().GetEquipItem(0) : nullptr;
  if (!item) {
    HostHeld::ReportSkipped("player's equipment", "the sword of the look phase");
    return true;
  }
  // The item is described first, because the attach call below is handed no model path.
  item->SetType(CEquipItem::ITEM_TYPE_WEAPON);
  item->SetID(1);
  item->SetModelPath("Item\\Weapon\\Sword");
  // Both tests matter: the call must report 1, and the slot must really hold an entity, since the
  // sword pointer fetched next is used without a null test.
  if (item->WeaponAttach(player, "Bip01 R Hand", nullptr, false, false, nullptr) != 1 || !SwordOf(player)) return false;
  VisBaseEntity_cl* sword = SwordOf(player);
  // Slot 0 addresses the sword. The player's Body is printed beside it to show that the player's
  // own material stays as it was.
  player->ChangeMaterial(0, "Crimson", true);
  HostTimeline::Event("player's sword (slot 0) changes material to Crimson: Blade %s; player keeps Body %s", MaterialOf(sword, 0),
                      MaterialOf(player, 0));
  // The std::string makes this a comparison of the text rather than of two pointers. A sword
  // without a set of its own yields "(own)" and fails.
  bool ok = std::string(MaterialOf(sword, 0)) == "CrimsonBlade";
  player->EnableShadow(1);
  HostTimeline::Event("shadows on: player %s, sword %s", YesNo(player->GetCastShadows()), YesNo(sword->GetCastShadows()));
  ok = ok && player->GetCastShadows() && sword->GetCastShadows();
  // Hidden first and shown second, so the player is visible again for the steps that follow.
  for (int visible : {0, 1}) {
    player->SetVisible(visible);
    HostTimeline::Event("player %s: player visible %s, sword visible %s; shadows player %s, sword %s", visible ? "shown" : "hidden",
                        YesNo(player->IsVisible()), YesNo(sword->IsVisible()), YesNo(player->GetCastShadows()), YesNo(sword->GetCastShadows()));
    // The sword's shadow has to be off in both passes, so showing the player again is not expected
    // to bring back the shadow enabled above. The player's own shadow is printed only.
    ok = ok && player->IsVisible() == (visible != 0) && sword->IsVisible() == (visible != 0) && !sword->GetCastShadows();
  }
  return ok;
}

// A glass wall fades: its alpha controller marks it in its collision mask while attached.
bool GlassWall() {
  VisStaticMeshInstancePtr wall = VisStaticMeshInstance_cl::Create("Models\\ElevatorShaft.model", hkvVec3(0, 400, 0), "GlassWall");
  // A known starting mask makes the mark readable: 0x01 must become 0x21 while the controller is
  // attached, which is the added bit 0x20, and must be 0x01 again after the removal.
  wall->SetCollisionBitmask(0x1u);
  // The smart pointer keeps the controller alive after the wall lets go of it.
  VSmartPtr<VStaticMeshAlphaController> alpha = new VStaticMeshAlphaController();
  alpha->SetAlpha(0.4f);
  wall->AddComponent(alpha);
  HostTimeline::Event("glass wall at alpha %.2f: collision mask 0x%02x", alpha->GetAlpha(), wall->GetCollisionBitmask());
  // Taken now, because removing the controller changes the mask.
  const bool marked = wall->GetCollisionBitmask() == 0x21u;
  wall->RemoveComponent(alpha);
  HostTimeline::Event("glass wall without its alpha controller: collision mask 0x%02x", wall->GetCollisionBitmask());
  const bool ok = marked && wall->GetCollisionBitmask() == 0x1u;
  wall->DisposeObject();
  return ok;
}

// The after-images of the player and its sword while it runs and when it stands. The
// player, the sword and their trace components are held weakly across the frames.
bool AfterImages(HostHeldObject<CMover>& held, float frameTime) {
  // Used without a null test, as Run checks the holder directly before this step.
  CMover* player = held.Get();
  const VWeakRef<VCharacterTraceRenderComponent> trace = VQuenvarelSceneManager::GetInstance()->AddCharacterTraceRender(*player);
  if (!trace.Get()) return false;
  const VWeakRef<VisBaseEntity_cl> sword = SwordOf(player);
  // Noted before the frames run. The weak references may be empty by the end, and the verdict has
  // to know what was there at the start.
  const bool hadSword = sword.Get() != nullptr;
  const VWeakRef<VCharacterTraceRenderComponent> swordTrace =
      hadSword ? sword->GetComponentOfType<VCharacterTraceRenderComponent>() : nullptr;
  const bool hadSwordTrace = swordTrace.Get() != nullptr;
  int most = 0, swordMost = 0;
  for (int frame = 0; frame < 12; ++frame) {
    // Ten units before each of 12 frames, 120 in all, give the trace components a movement to
    // show.
    player->IncPosition(hkvVec3(10.0f, 0.0f, 0.0f));
    if (!Vision::RunFrame(frameTime)) return false;
    // The pointer is fetched anew after the frame, as the old one may no longer be valid.
    if (!(player = held.Check())) return true;
    if (!trace.Get()) {
      HostHeld::ReportGoneDuring("player's after-images", "look");
      return true;
    }
    // The peak is kept rather than the last count, since after-images also expire during the run.
    if (LiveTraces(trace.Get()) > most) most = LiveTraces(trace.Get());
    const VCharacterTraceRenderComponent* st = swordTrace.Get();
    if (st && LiveTraces(st) > swordMost) swordMost = LiveTraces(st);
    // Prints after frames 3, 7 and 11 only.
    if (frame % 4 == 3) HostTimeline::Event("player runs with %d after-images of %d", LiveTraces(trace.Get()), trace->GetTraceCount());
    if (frame % 4 == 3 && st) HostTimeline::Event("its sword with %d after-images of %d", LiveTraces(st), st->GetTraceCount());
  }
  // Here the player stays put so that the after-images can run out. The loop does not touch the
  // player, so one check after it is enough.
  for (int frame = 0; frame < 12; ++frame)
    if (!Vision::RunFrame(frameTime)) return false;
  if (!(player = held.Check())) return true;
  if (!trace.Get()) {
    HostHeld::ReportGoneDuring("player's after-images", "look");
    return true;
  }
  HostTimeline::Event("player stands: %d after-images left", LiveTraces(trace.Get()));
  // At least one after-image must have lived during the run and none may be left now. A sword
  // present at the start must also have had a trace component with a live after-image; without a
  // sword that part is true.
  const bool ok = most > 0 && LiveTraces(trace.Get()) == 0 && (!hadSword || (hadSwordTrace && swordMost > 0));
  player->RemoveComponent(trace.Get());
  if (VisBaseEntity_cl* s = HostHeld::Live(sword); s && swordTrace.Get()) s->RemoveComponent(swordTrace.Get());
  return ok;
}

bool Outline(HostHeldObject<CMover>& held, float frameTime) {
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  // The camera is shared with the rest of the program, so its placement is kept and put back after
  // the loop, also when the loop breaks off.
  const hkvMat3 rotation = camera->GetRotationMatrix();
  const hkvVec3 position = camera->GetPosition();
  // The weak reference does not own the controller. It tells after each frame whether the player
  // still carries it.
  const VWeakRef<VOutlineThickController> outline = new VOutlineThickController();
  held.Get()->AddComponent(outline.Get());
  bool ok = true;
  const float distances[] = {200.0f, 257.0f, 300.0f};
  for (float d : distances) {
    CMover* player = held.Check();
    if (!player) break;
    // The offset lies along x alone, so d is the exact distance: a player at (50, 0, 0) and d =
    // 257 put the camera at (307, 0, 0).
    camera->Set(rotation, player->GetPosition() + hkvVec3(d, 0.0f, 0.0f));
    if (!Vision::RunFrame(frameTime)) return false;
    if (!(player = held.Check())) break;
    if (!outline.Get()) {
      HostHeld::ReportGoneDuring("player's outline controller", "look");
      break;
    }
    HostTimeline::Event("player %.0f from the camera: outline %.4f", d, player->GetOutlineThickness());
    // The thickness only has to stay within the controller's limits, both included. How the three
    // values compare with each other is not checked.
    ok = ok && player->GetOutlineThickness() >= outline->GetMinThickness() && player->GetOutlineThickness() <= outline->GetMaxThickness();
  }
  if (CMover* player = held.Get(); player && outline.Get()) player->RemoveComponent(outline.Get());
  camera->Set(rotation, position);
  return ok;
}

bool Dissolve(HostHeldObject<CMover>& held, float frameTime) {
  CMover* player = held.Get();
  if (!player->AttachDeadEffect("Character\\Player\\PC_A\\PC_A_Dead.xml", 0.5f)) return false;
  HostTimeline::Event("player dies and dissolves over %.1f s: Body %s", player->GetDiscardTime(), MaterialOf(player, 0));
  for (int frame = 0; frame < 20; ++frame) {
    if (!Vision::RunFrame(frameTime)) return false;
    if (!(player = held.Check())) return true;
    // Prints after frames 4, 9, 14 and 19. The discard value is a fraction, so 0.5 reads as 50%.
    if (frame % 5 == 4) HostTimeline::Event("player dissolved %.0f%%", player->GetDiscard() * 100.0f);
  }
  return player->GetDiscard() >= 1.0f;
}
}  // namespace

bool HostLook::Run(CMover* pPlayer, float fFrameTime) {
  if (!pPlayer) return false;
  // The look is the model's: a player whose model a script took away has none to show.
  if (!pPlayer->GetMesh()) {
    HostHeld::ReportSkipped("player's model", "the look phase");
    return true;
  }
  HostHeldObject<CMover> player(pPlayer, "player", "look");
  bool ok = Materials(pPlayer);
  // The call stands left of && so that it runs even when ok is already false; the other way round,
  // one failure would skip the remaining steps.
  ok = Door() && ok;
  // The steps that run frames ask for the player again; each that finds it gone ends the phase.
  if (!player.Check()) return ok;
  ok = Equipment(player.Get()) && ok;
  ok = GlassWall() && ok;
  if (!player.Check()) return ok;
  ok = AfterImages(player, fFrameTime) && ok;
  if (!player.Check()) return ok;
  ok = Outline(player, fFrameTime) && ok;
  if (!player.Check()) return ok;
  ok = Dissolve(player, fFrameTime) && ok;
  // Empties the slot that Equipment filled, provided the player and its equipment outlived the
  // dissolve.
  if (CMover* p = player.Check(); p && p->HasEquip()) p->GetEquip().ClearEquipItem(0);
  return ok;
}
