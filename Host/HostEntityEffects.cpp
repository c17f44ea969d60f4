/*
 * Checks four effects on single entities: the rim light, the after-images of a dash, a boss's
 * death and the screen focus. The pattern is the same: switch the effect on through the scene
 * manager, run a frame, count the matching draws in the renderer's last frame record, switch it
 * off, run another frame and expect none. The record shows the latest frame, so a change is seen
 * only after a further call of Frame. Failed expectations are gathered in one flag and the phase
 * goes on, while a player or monster that has gone ends it with the result so far.
 */
#include "HostEntityEffects.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Base/VStringUtil.h"
#include "Characters/CMover.h"
#include "HostMonster.h"
#include "HostScreenEffects.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
// The text is copied into a std::string before the temporary that holds it is destroyed.
std::string Number(float f) { return VStringUtil::FormatFloat(f).AsChar(); }

// Prints the last frame's draws of the given passes, in frame order, with every constant
// each wrote (matrices by their first and last rows).
int PrintPassDraws(const char* heading, std::initializer_list<const char*> passes) {
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  // Holds pointers into the frame record, so no frame may run before the printing is done.
  // Collecting first gives the number for the heading.
  std::vector<const VisDrawRecord_t*> shown;
  for (const VisDrawRecord_t& d : frame.GetDraws())
    for (const char* p : passes)
      if (d.m_sPass == p) shown.push_back(&d);
  HostTimeline::Event("%s: %d draw%s", heading, (int)shown.size(), shown.size() == 1 ? "" : "s");
  for (const VisDrawRecord_t* d : shown) {
    std::string what;
    // The kind decides what is described: a mesh by size and place, an entity by its surface, and
    // anything else as a quad.
    if (d->m_sKind == "mesh")
      what = "mesh " + d->m_sObject + ", " + std::to_string(d->m_iVertexCount) + " vertices, " + std::to_string(d->m_iPrimitiveCount) +
             " triangles at (" + Number(d->m_fTranslation[0]) + ", " + Number(d->m_fTranslation[1]) + ", " + Number(d->m_fTranslation[2]) + ")";
    else if (d->m_sKind == "entity")
      what = "entity " + d->m_sObject + " surface " + std::to_string(d->m_iSurface);
    else
      what = "quad of " + std::to_string(d->m_iVertexCount) + " vertices";
    std::string samplers;
    for (size_t i = 0; i < d->m_Samplers.size(); ++i) samplers += (i ? ", " : "") + std::to_string(i) + " " + HostScreenEffects::FormatTexture(d->m_Samplers[i]);
    HostTimeline::Event("  %s in %s: %s; samplers %s", d->m_sPass.c_str(), d->m_sContext.c_str(), what.c_str(), samplers.empty() ? "none" : samplers.c_str());
    for (const VisDrawConstant_t& c : d->m_Constants) {
      // A register is four floats. A constant of 16 values is thus four registers, and its first
      // and last are printed.
      const size_t regs = c.m_Values.size() / 4;
      if (regs == 1)
        HostTimeline::Event("    %s = %s", c.m_sName.c_str(), HostScreenEffects::FormatRegister(c.m_Values, 0).c_str());
      else
        HostTimeline::Event("    %s = %s ... %s (%zu registers)", c.m_sName.c_str(), HostScreenEffects::FormatRegister(c.m_Values, 0).c_str(),
                            HostScreenEffects::FormatRegister(c.m_Values, regs - 1).c_str(), regs);
    }
  }
  return (int)shown.size();
}

// Prints the last frame's draws made in one of the contexts; answers how many there were.
int PrintContextDraws(const char* heading, std::initializer_list<const char*> contexts) {
  // Sorts by render context where PrintPassDraws sorts by pass name. It is shorter about
  // constants: the first register and, for longer ones, the number of registers.
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  int count = 0;
  // A first pass over the draws does the counting, so that the heading can give the number before
  // the lines follow.
  for (const VisDrawRecord_t& d : frame.GetDraws())
    for (const char* c : contexts) count += d.m_sContext == c ? 1 : 0;
  HostTimeline::Event("%s: %d draw%s", heading, count, count == 1 ? "" : "s");
  for (const VisDrawRecord_t& d : frame.GetDraws()) {
    bool listed = false;
    for (const char* c : contexts) listed |= d.m_sContext == c;
    if (!listed) continue;
    std::string samplers;
    // A sampler slot without a texture is still listed, as "none", so the numbers stay those of
    // the slots.
    for (size_t i = 0; i < d.m_Samplers.size(); ++i)
      samplers += (i ? ", " : "") + std::to_string(i) + " " + (d.m_Samplers[i].m_pTexture ? d.m_Samplers[i].m_sName : std::string("none"));
    HostTimeline::Event("  %s %s in %s%s%s; samplers %s", d.m_sKind.c_str(), d.m_sPass.c_str(), d.m_sContext.c_str(), d.m_sObject.empty() ? "" : ", ",
                        d.m_sObject.c_str(), samplers.empty() ? "none" : samplers.c_str());
    for (const VisDrawConstant_t& c : d.m_Constants) {
      const size_t regs = c.m_Values.size() / 4;
      std::string v = "(";
      // Reads the first four values without asking for the size, so a constant must have at least
      // one full register.
      for (size_t i = 0; i < 4; ++i) v += (i ? ", " : "") + Number(c.m_Values[i]);
      v += ")";
      if (regs > 1) v += " ... (" + std::to_string(regs) + " registers)";
      HostTimeline::Event("    %s = %s", c.m_sName.c_str(), v.c_str());
    }
  }
  return count;
}

// The scene manager ticks before the frame is drawn, so effects added or removed just before are
// taken up in the frame whose record is read next.
bool Frame(float fFrameTime) {
  VQuenvarelSceneManager::GetInstance()->Tick(fFrameTime, hkvVec3());
  return Vision::RunFrame(fFrameTime);
}
}  // namespace

// No player is a failure, while a player without a model or animation is a skip that answers true.
bool HostEntityEffects::Run(CMover* pPlayer, float fFrameTime) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!pPlayer) return false;
  // The rim light and the after-images draw the player as it is animated: a player that
  // lost its model or its animation shows none of them.
  if (const char* gone = HostHeld::MissingAnimatedBody(pPlayer)) {
    HostHeld::ReportSkipped(gone, "the per-entity effects phase");
    return true;
  }
  // The player and the monsters are held weakly across the frames; a step that finds
  // one gone ends the phase.
  HostHeldObject<CMover> held(pPlayer, "player", "per-entity effects");
  // This raw pointer is replaced from the weak holder after frames, before it is used again.
  CMover* player = pPlayer;
  // The checks below are written with the call first and ok last. The && would otherwise skip the
  // call once ok is false, and the later steps would look at an old frame.
  bool ok = true;
  // The player's processor-side skinning result, which the rim light draws from (the
  // headless engine's skeletal configs start without one).
  if (VisAnimConfig_cl* config = player->GetAnimConfig(); config && !config->GetVertexAnimResult())
    config->SetVertexAnimResult(new VisVertexAnimResult_cl());
  // The camera stands behind the player, looking along +x.
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), player->GetPosition() - hkvVec3(500, 0, 0));
  // Two frames follow before the draws are counted, since the first tick only finds the player
  // ready.
  sm->AddPostProcessCustomRimLightingMover(player, 1.0f, 0.8f, VColorRef(255, 185, 104, 255), 0.0f);
  ok = Frame(fFrameTime) && ok;  // the first tick finds the player ready
  ok = Frame(fFrameTime) && ok;
  ok = PrintContextDraws("the player's rim light", {"VPostProcessCustomRimLightingRenderLoopContext", "VPostProcessCustomRimLightingContext"}) > 0 && ok;
  // A lost player ends the phase with what has been found so far, so the loss alone does not turn
  // a good result into a failure.
  if (!(player = held.Check())) return ok;
  sm->DeletePostProcessCustomRimLightingMover(player);
  ok = Frame(fFrameTime) && ok;
  // Uses the same two contexts as before and now expects zero draws, which shows that the light
  // was really taken off.
  ok = PrintContextDraws("the rim light taken off", {"VPostProcessCustomRimLightingRenderLoopContext", "VPostProcessCustomRimLightingContext"}) == 0 && ok;

  // Switched on before the dash, because the motion blur passes are among the draws expected
  // below.
  SystemOption::GetInstance()->SetMotionBlur(true);
  if (!(player = held.Check())) return ok;
  // Kept so that the player can be put back after the dash; otherwise the focus scene would start
  // from the shifted place.
  const hkvVec3 start = player->GetPosition();

  // The player dashes: after-images every 0.1 s, each fading over 0.3 s, for 1 s, while it
  // still blurs (it joined motion blur at the start of the maze).
  player->SetPosition(player->GetPosition() + hkvVec3(0, 100, 0));
  sm->MovementObject(player, 1.0f, 0.1f, 0.3f, VColorRef(120, 200, 255, 255), false);
  HostTimeline::Event("player dashes: after-images %s", sm->SearchMovementObject(player) ? "listed" : "not listed");
  // The player moves 40 units before each frame, 220 in all with the first jump of 100, so the
  // after-images and the blur have a movement to show.
  for (int i = 0; i < 3 && ok; ++i) {
    player->SetPosition(player->GetPosition() + hkvVec3(0, 40, 0));
    ok = Frame(fFrameTime) && ok;
    if (!(player = held.Check())) return ok;
  }
  const int afterImages = PrintPassDraws("the player's after-images and motion blur, one frame",
                                     {"Movement", "MotionBlurVelocity", "MotionBlurModulate", "PostProcessMovement"});
  // Refers to the frame just printed and is read before the next Frame call. The after-image and
  // velocity passes need at least one draw, while the two passes that put the result on the screen
  // need exactly one each.
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  ok = ok && afterImages > 0 && !frame.GetDraws("Movement").empty() && frame.GetDraws("PostProcessMovement").size() == 1 &&
       !frame.GetDraws("MotionBlurVelocity").empty() && frame.GetDraws("MotionBlurModulate").size() == 1;
  // Takes the after-images back by hand, well before their 1 second is over, so the next frame
  // must show none.
  sm->DeleteMovementMover(player);
  ok = Frame(fFrameTime) && ok;
  const int after = (int)Vision::Renderer.GetLastFrameRecord().GetDraws("Movement").size();
  HostTimeline::Event("after-images taken back: %d drawn", after);
  ok = ok && after == 0;
  if (!(player = held.Check())) return ok;

  // A monster dies as a boss: drawn with its own cel shading into the boss-death texture.
  {
    // The mesh is needed as well as the entity: the shader set is built on it and its surfaces are
    // counted later.
    auto* made = static_cast<HostMonster*>(Vision::Game.CreateEntity("HostMonster", player->GetPosition() + hkvVec3(200, 0, 0), HostMonster::MODEL));
    if (!made || !made->GetMesh()) return false;
    HostHeldObject<HostMonster> monster(made, "the boss monster", "per-entity effects");
    VTechniqueConfig cfg;
    // The technique may be missing. The monster then keeps its own shaders, the timeline says so,
    // and the checks still run.
    VCompiledTechniquePtr cel =
        Vision::Shaders.CreateTechnique("GlowToonEffect", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\DRCellShading.ShaderLib", 1));
    if (cel) {
      VisShaderSetPtr set = VisShaderSet_cl::BuildForDynamicMesh(made->GetMesh(), cel);
      set->SetLightingMask(1);
      made->SetShaderSet(set);
    }
    // Showing the effect and naming the monster are separate calls; both are made before the frame
    // that is counted.
    sm->ShowBossDeathDirection(true);
    sm->AddBossDepthDirection(*made);
    HostTimeline::Event("boss death shown on the monster (its cel shading %s)", cel ? "set" : "missing");
    ok = Frame(fFrameTime) && ok;
    const int boss = PrintPassDraws("the boss's death, one frame", {"BossDeathScreen"});
    const int bossEntity = (int)Vision::Renderer.GetLastFrameRecord().GetDrawsInContext("BossDeathDirectionContext").size();
    HostTimeline::Event("  the monster drawn into the boss-death texture: %d surface draw%s", bossEntity, bossEntity == 1 ? "" : "s");
    // The boss-death display is switched off on this way out too, so it does not stay on the
    // screen after the phase.
    if (!monster.Check()) {
      sm->ShowBossDeathDirection(false);
      return ok;
    }
    // One screen draw is expected, and one draw into the texture for each surface of the monster:
    // a mesh of three surfaces must give three.
    ok = ok && boss == 1 && monster.Get()->GetMesh() && bossEntity == monster.Get()->GetMesh()->GetSurfaceCount();
    sm->ShowBossDeathDirection(false);
    monster.Get()->Remove();
    ok = Frame(fFrameTime) && ok;
    // Counted after the display is off and the monster removed, so neither may leave a screen draw
    // behind.
    const int hidden = (int)Vision::Renderer.GetLastFrameRecord().GetDraws("BossDeathScreen").size();
    HostTimeline::Event("boss death hidden and the monster gone: %d draw%s", hidden, hidden == 1 ? "" : "s");
    ok = ok && hidden == 0;
  }
  if (!(player = held.Check())) return ok;
  player->SetPosition(start);

  // Another monster in focus: the rest of the screen blurs in at 2 a second.
  {
    // Created by the same class name as the boss but held as CMover, which is all this part needs.
    auto* made = static_cast<CMover*>(Vision::Game.CreateEntity("HostMonster", player->GetPosition() + hkvVec3(200, 0, 0), HostMonster::MODEL));
    if (!made) return false;
    HostHeldObject<CMover> monster(made, "the monster in focus", "per-entity effects");
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\DRCellShading.ShaderLib", 1);
    VTechniqueConfig cfg;
    if (VCompiledTechnique* t = Vision::Shaders.CreateTechnique("HighLightEffect", nullptr, &cfg, 0, lib))
      made->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(made->GetMesh(), t));
    sm->AddScreenFocusing(static_cast<VisBaseEntity_cl*>(made), 1.0f, VColorRef(255, 255, 255, 255));
    // At 2 a second a full fade takes half a second, or 15 frames at a dt of 1/30. The first frame
    // and the 20 that follow below cover that.
    sm->ShowScreenFocusing(SCREENFOCUSING_ANIPLUS, 2.0f);
    const std::initializer_list<const char*> focusing = {"VPostProcessCustomRimLightingRenderLoopContext", "VPostProcessScreenFocusingCopyContext"};
    ok = Frame(fFrameTime) && ok;
    ok = PrintContextDraws("a monster comes into focus", focusing) > 0 && ok;
    for (int i = 0; i < 20; ++i) ok = Frame(fFrameTime) && ok;
    ok = PrintContextDraws("the monster in full focus", focusing) > 0 && ok;
    sm->ShowScreenFocusing(SCREENFOCUSING_ANIMINUS, 2.0f);
    int frames = 0;
    // The manager drops the monster by itself when the fade-out is over, so no call here takes it
    // off. The loop waits for that for up to 40 frames.
    while (frames < 40 && monster.Get() && sm->SearchScreenFocusingObject(monster.Get())) {
      ok = Frame(fFrameTime) && ok;
      ++frames;
    }
    if (!monster.Check()) return ok;
    HostTimeline::Event("the focus faded out in %d frames and let the monster go (%s)", frames,
                        sm->SearchScreenFocusingObject(monster.Get()) ? "still listed" : "not listed");
    // One more frame is drawn after the monster has left the list, so the record counted next
    // comes from a frame without focus.
    ok = Frame(fFrameTime) && ok;
    ok = PrintContextDraws("after the fade-out", focusing) == 0 && ok;
    if (!monster.Check()) return ok;
    monster.Get()->Remove();
    // Runs once more after Remove, so the phase ends on a frame drawn without the monster.
    ok = Frame(fFrameTime) && ok;
  }
  return ok;
}
