#include "HostEntityEffects.h"

#include <map>
#include <string>
#include <vector>

#include "Base/VStringUtil.h"
#include "HostMonster.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "HostScreenEffects.h"
#include "HostTimeline.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VMovementManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

namespace {
std::string Number(float f) { return VStringUtil::FormatFloat(f).AsChar(); }

// Prints the last frame's draws of the given passes, in frame order, with every constant
// each wrote (matrices by their first and last rows).
int PrintDraws(const char* heading, std::initializer_list<const char*> passes) {
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  std::vector<const VisDrawRecord_t*> shown;
  for (const VisDrawRecord_t& d : frame.GetDraws())
    for (const char* p : passes)
      if (d.m_sPass == p) shown.push_back(&d);
  HostTimeline::Event("%s: %d draw%s", heading, (int)shown.size(), shown.size() == 1 ? "" : "s");
  for (const VisDrawRecord_t* d : shown) {
    std::string what;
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

bool Frame(float fFrameTime) {
  VQuenvarelSceneManager::GetInstance()->Tick(fFrameTime, hkvVec3());
  return Vision::RunFrame(fFrameTime);
}
}  // namespace

bool HostEntityEffects::Run(CMover* player, float fFrameTime) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!player) return false;
  SystemOption::GetInstance()->SetMotionBlur(true);
  const hkvVec3 start = player->GetPosition();
  bool ok = true;

  // The player dashes: after-images every 0.1 s, each fading over 0.3 s, for 1 s, while it
  // still blurs (it joined motion blur at the start of the maze).
  player->SetPosition(player->GetPosition() + hkvVec3(0, 100, 0));
  sm->MovementObject(player, 1.0f, 0.1f, 0.3f, VColorRef(120, 200, 255, 255), false);
  HostTimeline::Event("player dashes: after-images %s", sm->SearchMovementObject(player) ? "listed" : "not listed");
  for (int i = 0; i < 3 && ok; ++i) {
    player->SetPosition(player->GetPosition() + hkvVec3(0, 40, 0));
    ok = Frame(fFrameTime);
  }
  const int afterImages = PrintDraws("the player's after-images and motion blur, one frame",
                                     {"Movement", "MotionBlurVelocity", "MotionBlurModulate", "PostProcessMovement"});
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  ok = ok && afterImages > 0 && !frame.GetDraws("Movement").empty() && frame.GetDraws("PostProcessMovement").size() == 1 &&
       !frame.GetDraws("MotionBlurVelocity").empty() && frame.GetDraws("MotionBlurModulate").size() == 1;
  sm->DeleteMovementMover(player);
  ok = Frame(fFrameTime) && ok;
  const int after = (int)Vision::Renderer.GetLastFrameRecord().GetDraws("Movement").size();
  HostTimeline::Event("after-images taken back: %d drawn", after);
  ok = ok && after == 0;

  // A monster dies as a boss: drawn with its own cel shading into the boss-death texture.
  auto* monster = static_cast<HostMonster*>(Vision::Game.CreateEntity("HostMonster", player->GetPosition() + hkvVec3(200, 0, 0), HostMonster::MODEL));
  if (!monster || !monster->GetMesh()) return false;
  VTechniqueConfig cfg;
  VCompiledTechniquePtr cel =
      Vision::Shaders.CreateTechnique("GlowToonEffect", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\DRCellShading.ShaderLib", 1));
  if (cel) {
    VisShaderSetPtr set = VisShaderSet_cl::BuildForDynamicMesh(monster->GetMesh(), cel);
    set->SetLightingMask(1);
    monster->SetShaderSet(set);
  }
  sm->ShowBossDeathDirection(true);
  sm->AddBossDepthDirection(*monster);
  HostTimeline::Event("boss death shown on the monster (its cel shading %s)", cel ? "set" : "missing");
  ok = Frame(fFrameTime) && ok;
  const int boss = PrintDraws("the boss's death, one frame", {"BossDeathScreen"});
  const int bossEntity = (int)Vision::Renderer.GetLastFrameRecord().GetDrawsInContext("BossDeathDirectionContext").size();
  HostTimeline::Event("  the monster drawn into the boss-death texture: %d surface draw%s", bossEntity, bossEntity == 1 ? "" : "s");
  ok = ok && boss == 1 && bossEntity == monster->GetMesh()->GetSurfaceCount();
  sm->ShowBossDeathDirection(false);
  monster->Remove();
  ok = Frame(fFrameTime) && ok;
  const int hidden = (int)Vision::Renderer.GetLastFrameRecord().GetDraws("BossDeathScreen").size();
  HostTimeline::Event("boss death hidden and the monster gone: %d draw%s", hidden, hidden == 1 ? "" : "s");
  player->SetPosition(start);
  return ok && hidden == 0;
}
