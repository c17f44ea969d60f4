/*
 * Draws the entities of the live sway records with the sway technique, giving the shader each
 * record's phase, period and colour. The constructor looks up registers, samplers and textures
 * once, and _DrawRecords works from the stored results. An index that was not found stays at -1.
 */
#include "Renderer/EntityEffects/VSwayRenderLoop.h"

#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

// One lock for all loops of this class: the base class receives its address, so a later change is
// not tied to a single instance.
int VSwayRenderLoop::ms_iRenderLoopLock = 0;

VSwayRenderLoop::VSwayRenderLoop(VSwayObjectManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_ALLBUFFERS) {
  m_iClearColor = 0x01010101u;
  LoadTechnique("shaders\\DRCellShading.ShaderLib", "SwayEffect", "Could not find required shader library DRCellShading.ShaderLib!");
  VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  // Without a pass the indices stay at -1 and no texture is loaded; _DrawRecords returns early on
  // the same condition.
  if (!pass) return;
  if (VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1)) {
    const VShaderConstantTableEntry_t* info = buffer->m_Table.FindByName("swayInfo");
    const VShaderConstantTableEntry_t* glow = buffer->m_Table.FindByName("glowColor");
    // The table's index counts from the start of the buffer, so the buffer's first register is
    // added: first register 8 and index 2 give register 10.
    if (VShaderConstantHelper::ShaderConstantIsExported(info)) m_iSwayInfo = buffer->m_iFirstRegister + info->m_iRegisterIndex;
    if (VShaderConstantHelper::ShaderConstantIsExported(glow)) m_iGlowColor = buffer->m_iFirstRegister + glow->m_iRegisterIndex;
  }
  m_iMaskSampler = pass->GetSamplerIndexByName("MaskTexture");
  m_iEffectSampler = pass->GetSamplerIndexByName("EffectTexture");
  m_spMaskTexture = Vision::TextureManager.Load2DTexture(kMaskTexture);
  m_spEffectTexture = Vision::TextureManager.Load2DTexture(kEffectTexture);
}

void VSwayRenderLoop::_DrawRecords() {
  auto* manager = static_cast<VSwayObjectManager*>(m_pManager);
  // Held: a draw calls the pass's callback (a call out).
  const VCompiledShaderPassPtr pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!manager || !pass) return;
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  // Entity rendering as found however the drawing ends (a draw's callback that throws).
  const auto entities = helper.EntityRenderingScope();
  // The callback may add or remove records or let go of the manager: the walk draws the
  // records still listed at their turn, each record read before its draw.
  VCompiledShaderPass* const drawn = pass;
  manager->ForEachRecord([&](VSwayObject* o) {
    VisBaseEntity_cl* e = o->GetEntity();
    // An entity that lacks a mesh, mesh buffer, animation config or skeleton is left out of this
    // draw only; its record stays and is tested again at the next one.
    if (!e || !e->GetMesh() || !e->GetMesh()->GetMeshBuffer()) return;
    VisAnimConfig_cl* config = e->GetAnimConfig();
    if (!config || !config->GetSkeleton()) return;
    const float info[4] = {o->m_fSwayValue1, o->m_fPhase, o->m_fPeriod, o->m_fSwayValue4};
    // Colour bytes become 0 to 1, so 255 gives 1.0 and 51 gives 0.2. The record's alpha is not
    // passed on.
    const float glow[4] = {o->m_GlowColor.r / 255.0f, o->m_GlowColor.g / 255.0f, o->m_GlowColor.b / 255.0f, 0.0f};
    // Written before each draw because all records share the one pass, which would otherwise still
    // carry the previous record's values.
    VShaderConstantHelper::SetRegister4(pass, m_iSwayInfo, info);
    VShaderConstantHelper::SetRegister4(pass, m_iGlowColor, glow);
    if (m_spMaskTexture && m_iMaskSampler >= 0) pass->SetSamplerTexture(m_iMaskSampler, m_spMaskTexture);
    if (m_spEffectTexture && m_iEffectSampler >= 0) pass->SetSamplerTexture(m_iEffectSampler, m_spEffectTexture);
    // The call takes an array of passes, and the address of the single raw pointer serves as an
    // array of length 1.
    helper.RenderEntityWithShaders(e, 1, &drawn);
  });
}
