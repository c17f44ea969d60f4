/*
 * Drives the scene manager's screen effects through a fixed script and checks each step by
 * counting the quads the renderer recorded. Run changes an effect, then Frame or RunUntilGone
 * ticks the scene manager, runs the engine frame and hands its record to PrintDraws. PrintDraws
 * leaves the draw count in m_iLastDraws, which Run compares with the number it expects for that
 * step. One instance serves the whole script, so its memory of printed constants carries over from
 * one effect to the next.
 */
#include "HostScreenEffects.h"

#include <string>

#include "Base/VStringUtil.h"
#include "HostTimeline.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
std::string Number(float f) { return VStringUtil::FormatFloat(f).AsChar(); }

// A register's four values, "(x, y, z, w)".
std::string Register(const std::vector<float>& values, size_t reg) {
  // A register is four consecutive floats, so reg 2 reads values[8] to values[11]. The vector must
  // hold at least (reg + 1) * 4 floats, because the index isn't checked.
  std::string s = "(";
  for (size_t i = 0; i < 4; ++i) s += (i ? ", " : "") + Number(values[reg * 4 + i]);
  return s + ")";
}

std::string Texture(const VisDrawTexture_t& t) {
  if (!t.m_pTexture) return "none";
  return t.m_sName + " " + std::to_string(t.m_iWidth) + "x" + std::to_string(t.m_iHeight);
}
}  // namespace

std::string HostScreenEffects::FormatRegister(const std::vector<float>& values, size_t reg) { return Register(values, reg); }
std::string HostScreenEffects::FormatTexture(const VisDrawTexture_t& t) { return Texture(t); }

namespace {
// Whether a quad is the composite of a per-entity effect (printed in that phase, not here):
// drawn in the composite context of a per-entity effect's post-processor on the renderer.
bool IsPerEntityComposite(const VisDrawRecord_t& d) {
  // Without a rendering system the loop doesn't run and the answer is false, so the quad counts as
  // a screen effect.
  IVRendererNode* node = VQuenvarelSceneManager::GetInstance()->GetForwardRenderingSystem();
  for (int i = 0; node && i < node->GetComponentCount(); ++i) {
    auto* pp = vdynamic_cast<VEntityEffectPostProcessBase>(node->GetComponent(i));
    // The match is by context name, so a screen effect drawn in a context of the same name would
    // be left out as well.
    if (pp && pp->GetTargetContext() && d.m_sContext == pp->GetTargetContext()->GetName()) return true;
  }
  return false;
}
}  // namespace

void HostScreenEffects::PrintDraws(const char* heading) {
  const VisFrameRecord_cl& frame = Vision::Renderer.GetLastFrameRecord();
  int count = 0;
  // Counted in a pass of its own because the heading with the total is printed before the draws.
  // The filter must stay the same as in the loop below, or the total and the listed draws
  // disagree.
  for (const VisDrawRecord_t& d : frame.GetDraws()) count += d.m_sKind == "quad" && !IsPerEntityComposite(d) ? 1 : 0;
  HostTimeline::Event("%s: %d screen-effect draw%s", heading, count, count == 1 ? "" : "s");
  m_iLastDraws = count;
  for (const VisDrawRecord_t& d : frame.GetDraws()) {
    if (d.m_sKind != "quad" || IsPerEntityComposite(d)) continue;
    std::string samplers;
    for (size_t i = 0; i < d.m_Samplers.size(); ++i) samplers += (i ? ", " : "") + std::to_string(i) + " " + Texture(d.m_Samplers[i]);
    HostTimeline::Event("  %s in %s, quad %d to (%s, %s); samplers %s", d.m_sPass.c_str(), d.m_sContext.empty() ? "its own context" : d.m_sContext.c_str(),
                        d.m_iVertexCount, Number(d.m_fFarCornerX).c_str(), Number(d.m_fFarCornerY).c_str(), samplers.empty() ? "none" : samplers.c_str());
    // The memory is kept by pass name and not by draw: two quads of one pass in the same frame
    // share it, and the second prints just the constants that differ from the first.
    std::map<std::string, std::vector<float>>& printed = m_Printed[d.m_sPass];
    for (const VisDrawConstant_t& c : d.m_Constants) {
      // A constant seen for the first time gets an empty vector here, which differs from any
      // values it carries, so it is printed.
      std::vector<float>& last = printed[c.m_sName];
      if (last == c.m_Values) continue;
      last = c.m_Values;
      // Longer constants are cut to their ends: 32 floats make 8 registers, of which registers 0
      // and 7 are printed.
      const size_t regs = c.m_Values.size() / 4;
      if (regs == 1)
        HostTimeline::Event("    %s = %s", c.m_sName.c_str(), Register(c.m_Values, 0).c_str());
      else
        HostTimeline::Event("    %s = %s ... %s (%zu registers)", c.m_sName.c_str(), Register(c.m_Values, 0).c_str(),
                            Register(c.m_Values, regs - 1).c_str(), regs);
    }
  }
}

bool HostScreenEffects::Frame(const char* heading, float fFrameTime) {
  // The tick comes before the frame, so a change made by the caller is advanced once before its
  // draws are recorded.
  VQuenvarelSceneManager::GetInstance()->Tick(fFrameTime, hkvVec3());
  if (!Vision::RunFrame(fFrameTime)) return false;
  PrintDraws(heading);
  return true;
}

bool HostScreenEffects::RunUntilGone(const char* heading, const char* pass, int maxFrames, float fFrameTime) {
  for (int i = 0; i < maxFrames; ++i) {
    VQuenvarelSceneManager::GetInstance()->Tick(fFrameTime, hkvVec3());
    if (!Vision::RunFrame(fFrameTime)) return false;
    // The record printed is the first one in which the pass is absent, so the heading is followed
    // by whatever other effects still draw. Nothing is printed when the frames run out.
    if (Vision::Renderer.GetLastFrameRecord().GetDraws(pass).empty()) {
      PrintDraws(heading);
      return true;
    }
  }
  return false;
}

bool HostScreenEffects::Run(float fFrameTime) {
  HostScreenEffects host;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  SystemOption* options = SystemOption::GetInstance();
  options->SetScreenBlur(true);
  options->SetRadialBlur(true);
  bool ok = true;

  sm->ShowScreenBlur(SCREENBLUR_ADDBLUR, 5.0f);
  // The earlier result stands last in the chain, so the frame runs and prints even after a step
  // has failed; with ok in front, one failure would silence the rest of the script.
  ok = host.Frame("screen blur starts (rising at 5 a second)", fFrameTime) && host.m_iLastDraws == 4 && ok;
  ok = host.Frame("screen blur, the next frame", fFrameTime) && ok;
  sm->ShowScreenBlur(SCREENBLUR_MINUSBLUR, 5.0f);
  ok = host.RunUntilGone("screen blur falls and ends", "ScreenBlurModulate", 20, fFrameTime) && ok;

  sm->SetRadialBlurMaxTime(0.25f);
  sm->ShowRadialBlur();
  ok = host.Frame("radial blur starts (a fade of 0.25 s)", fFrameTime) && host.m_iLastDraws == 1 && ok;
  // The limit of 20 frames covers a fade of 0.25 s when a frame lasts about 0.0125 s or longer.
  ok = host.RunUntilGone("radial blur has faded", "RadialBlur", 20, fFrameTime) && ok;

  sm->ShowCriticalShotedBlur(true, 1);
  ok = host.Frame("critical-shot blur starts (the damage pulse)", fFrameTime) && host.m_iLastDraws == 1 && ok;
  sm->ShowCriticalShotedBlur(false, 0);
  // This effect has to vanish within a single frame of being switched off, unlike the two blurs
  // above, which get several frames to fade.
  ok = host.Frame("critical-shot blur ends", fFrameTime) && host.m_iLastDraws == 0 && ok;

  sm->ShowScreenTextureAnimation(true);
  ok = host.Frame("screen texture animation starts", fFrameTime) && host.m_iLastDraws == 2 && ok;
  sm->ShowScreenTextureAnimation(false);
  ok = host.Frame("screen texture animation ends", fFrameTime) && host.m_iLastDraws == 0 && ok;

  sm->ShowPostProcessScreenFilter(true);
  sm->SetPostProcessScreenFilterType(SCREENFILTER_VINTAGE);
  ok = host.Frame("screen filter starts (Vintage)", fFrameTime) && host.m_iLastDraws == 1 && ok;
  sm->SetPostProcessScreenFilterType(SCREENFILTER_LIMITER);
  // Still one draw: the new filter type has to replace the old one and not add a second pass.
  ok = host.Frame("screen filter turns to Limiter", fFrameTime) && host.m_iLastDraws == 1 && ok;
  sm->ShowPostProcessScreenFilter(false);
  ok = host.Frame("screen filter ends", fFrameTime) && host.m_iLastDraws == 0 && ok;

  sm->ShowPostProcessDebug(true);
  ok = host.Frame("shadow debug view starts (no light of the scene casts a shadow)", fFrameTime) && host.m_iLastDraws == 0 && ok;
  // The developer switches the view to the depth texture, as the editor's property does.
  if (VPostProcessDebug* debug = sm->GetPostProcessDebug()) debug->OnVariableValueChanged("m_eType", "DepthMap");
  // The change of type alone takes the view from no draw to one; the effect itself was already on
  // in the frame before.
  ok = host.Frame("debug view shows the depth texture", fFrameTime) && host.m_iLastDraws == 1 && ok;
  sm->ShowPostProcessDebug(false);
  ok = host.Frame("debug view ends", fFrameTime) && host.m_iLastDraws == 0 && ok;
  return ok;
}
