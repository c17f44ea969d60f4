#include "HostEntityEffects.h"

#include <cstring>
#include <string>

#include "Base/VStringUtil.h"
#include "Characters/CMover.h"
#include "HostMonster.h"
#include "HostTimeline.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/VScreenFocusingManager.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
std::string Number(float f) { return VStringUtil::FormatFloat(f).AsChar(); }

// Prints the last frame's draws made in one of the contexts; answers how many there were.
int PrintDraws(const char* heading, std::initializer_list<const char*> contexts) {
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  int count = 0;
  for (const VisDrawRecord_t& d : frame.GetDraws())
    for (const char* c : contexts) count += d.m_sContext == c ? 1 : 0;
  HostTimeline::Event("%s: %d draw%s", heading, count, count == 1 ? "" : "s");
  for (const VisDrawRecord_t& d : frame.GetDraws()) {
    bool listed = false;
    for (const char* c : contexts) listed |= d.m_sContext == c;
    if (!listed) continue;
    std::string samplers;
    for (size_t i = 0; i < d.m_Samplers.size(); ++i)
      samplers += (i ? ", " : "") + std::to_string(i) + " " + (d.m_Samplers[i].m_pTexture ? d.m_Samplers[i].m_sName : std::string("none"));
    HostTimeline::Event("  %s %s in %s%s%s; samplers %s", d.m_sKind.c_str(), d.m_sPass.c_str(), d.m_sContext.c_str(), d.m_sObject.empty() ? "" : ", ",
                        d.m_sObject.c_str(), samplers.empty() ? "none" : samplers.c_str());
    for (const VisDrawConstant_t& c : d.m_Constants) {
      const size_t regs = c.m_Values.size() / 4;
      std::string v = "(";
      for (size_t i = 0; i < 4; ++i) v += (i ? ", " : "") + Number(c.m_Values[i]);
      v += ")";
      if (regs > 1) v += " ... (" + std::to_string(regs) + " registers)";
      HostTimeline::Event("    %s = %s", c.m_sName.c_str(), v.c_str());
    }
  }
  return count;
}

bool Frame(float fFrameTime) {
  VQuenvarelSceneManager::GetInstance()->Tick(fFrameTime, hkvVec3());
  return Vision::RunFrame(fFrameTime);
}
}  // namespace

bool HostEntityEffects::Run(CMover* player, float fFrameTime) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!player) return false;
  bool ok = true;
  // The player's processor-side skinning result, which the rim light draws from (the
  // headless engine's skeletal configs start without one).
  if (VisAnimConfig_cl* config = player->GetAnimConfig(); config && !config->GetVertexAnimResult())
    config->SetVertexAnimResult(new VisVertexAnimResult_cl());
  // The camera stands behind the player, looking along +x.
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), player->GetPosition() - hkvVec3(500, 0, 0));
  sm->AddPostProcessCustomRimLightingMover(player, 1.0f, 0.8f, VColorRef(255, 185, 104, 255), 0.0f);
  ok = Frame(fFrameTime) && ok;  // the first tick finds the player ready
  ok = Frame(fFrameTime) && ok;
  ok = PrintDraws("the player's rim light", {"VPostProcessCustomRimLightingRenderLoopContext", "VPostProcessCustomRimLightingContext"}) > 0 && ok;
  sm->DeletePostProcessCustomRimLightingMover(player);
  ok = Frame(fFrameTime) && ok;
  ok = PrintDraws("the rim light taken off", {"VPostProcessCustomRimLightingRenderLoopContext", "VPostProcessCustomRimLightingContext"}) == 0 && ok;

  // A monster in focus: the rest of the screen blurs in at 2 a second.
  auto* monster = static_cast<CMover*>(Vision::Game.CreateEntity("HostMonster", player->GetPosition() + hkvVec3(200, 0, 0), HostMonster::MODEL));
  if (!monster) return false;
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\DRCellShading.ShaderLib", 1);
  VTechniqueConfig cfg;
  if (VCompiledTechnique* t = Vision::Shaders.CreateTechnique("HighLightEffect", nullptr, &cfg, 0, lib))
    monster->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(monster->GetMesh(), t));
  sm->AddScreenFocusing(static_cast<VisBaseEntity_cl*>(monster), 1.0f, VColorRef(255, 255, 255, 255));
  sm->ShowScreenFocusing(SCREENFOCUSING_ANIPLUS, 2.0f);
  const std::initializer_list<const char*> focusing = {"VPostProcessCustomRimLightingRenderLoopContext", "VPostProcessScreenFocusingCopyContext"};
  ok = Frame(fFrameTime) && ok;
  ok = PrintDraws("a monster comes into focus", focusing) > 0 && ok;
  for (int i = 0; i < 20; ++i) ok = Frame(fFrameTime) && ok;
  ok = PrintDraws("the monster in full focus", focusing) > 0 && ok;
  sm->ShowScreenFocusing(SCREENFOCUSING_ANIMINUS, 2.0f);
  int frames = 0;
  while (frames < 40 && sm->SearchScreenFocusingObject(monster)) {
    ok = Frame(fFrameTime) && ok;
    ++frames;
  }
  HostTimeline::Event("the focus faded out in %d frames and let the monster go (%s)", frames, sm->SearchScreenFocusingObject(monster) ? "still listed" : "not listed");
  ok = Frame(fFrameTime) && ok;
  ok = PrintDraws("after the fade-out", focusing) == 0 && ok;
  monster->Remove();
  ok = Frame(fFrameTime) && ok;
  return ok;
}
