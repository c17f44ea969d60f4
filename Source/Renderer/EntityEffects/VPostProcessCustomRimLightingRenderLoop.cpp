/*
 * Redraws the listed entities with the rim lighting technique into the context that belongs to
 * this loop. The constructor loads the technique and works out where its pixel constants live;
 * _DrawRecords then walks the manager's records and, for an entity that passes the checks, fills
 * the constants and draws it. The registers are the same for all entities of the pass, so the
 * upload for one entity must be followed by its draw before the next record is handled.
 */
#include "Renderer/EntityEffects/VPostProcessCustomRimLightingRenderLoop.h"

#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisCamera_cl.h"

int VPostProcessCustomRimLightingRenderLoop::ms_iRenderLoopLock = 0;

VPostProcessCustomRimLightingRenderLoop::VPostProcessCustomRimLightingRenderLoop(VCustomRimLightingManager* pManager, VisRenderContext_cl* pReference,
                                                                                 VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_ALLBUFFERS) {
  LoadTechnique("shaders\\GameSystem.ShaderLib", "CustomRimLightingEffect", "Could not find required shader library GameSystem.ShaderLib!");
  VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  VShaderConstantBuffer* buffer = pass ? pass->GetConstantBuffer(1) : nullptr;
  // Without the technique, its pass or its constant buffer the registers keep -1, the mark for a
  // constant that is not exported.
  if (!buffer) return;
  // The order must match the REG_ enum, because the same index picks the name here and the slot in
  // m_iRegisters.
  static const char* const kNames[REG_COUNT] = {"fake_lightpos", "fake_eyepos", "DiffuseLight", "RimColor", "signal"};
  for (int i = 0; i < REG_COUNT; ++i) {
    const VShaderConstantTableEntry_t* e = buffer->m_Table.FindByName(kNames[i]);
    // The table's index is relative to the buffer: a buffer that begins at register 8 with an
    // entry at 3 gives the absolute register 11.
    if (VShaderConstantHelper::ShaderConstantIsExported(e)) m_iRegisters[i] = buffer->m_iFirstRegister + e->m_iRegisterIndex;
  }
}

void VPostProcessCustomRimLightingRenderLoop::_DrawRecords() {
  auto* manager = static_cast<VCustomRimLightingManager*>(m_pManager);
  // Held: a draw calls the pass's callback (a call out).
  const VCompiledShaderPassPtr pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!manager || !pass) return;
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  const hkvVec3 eye = camera->GetPosition();
  const hkvVec3 dir = camera->GetDirection();
  float nearClip = 0.0f, farClip = 0.0f;
  if (m_pOwnContext) m_pOwnContext->GetClipPlanes(nearClip, farClip);
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  // Entity rendering as found however the drawing ends (a draw's callback that throws).
  const auto entities = helper.EntityRenderingScope();
  // A draw runs the pass's callback (a call out), which may add or remove records or let go
  // of the manager: the walk draws the records still listed at their turn, each record
  // read before its draw.
  VCompiledShaderPass* const drawn = pass;
  manager->ForEachRecord([&](VCustomRimLightingObject* o) {
    VisBaseEntity_cl* e = o->GetEntity();
    if (!e || !o->IsReady() || !e->IsVisible()) return;
    VDynamicMesh* mesh = e->GetMesh();
    if (!mesh || !mesh->GetMeshBuffer()) return;
    const hkvVec3 p = e->GetPosition();
    // Squared lengths are compared to spare the root: 25000000 is 5000 * 5000, and an entity
    // exactly 5000 units away is still drawn.
    if ((p - eye).getLengthSquared() > kMaxDistanceSquared) return;
    VisAnimConfig_cl* config = e->GetAnimConfig();
    // An entity without a skeleton or a vertex animation result is passed over, even when its mesh
    // could be drawn.
    if (!config || !config->GetVertexAnimResult() || !config->GetSkeleton()) return;
    // Both points hang on the entity and the view direction, not on the camera's position: with
    // the entity at the origin and a direction of (1, 0, 0) the eye lands at (-1000, 0, 0) and the
    // light at (1000, 0, 0).
    const hkvVec3 back = p - dir * 1000.0f, ahead = p + dir * 1000.0f;
    const float eyePos[4] = {back.x, back.y, back.z, 0.0f};
    const float lightPos[4] = {ahead.x, ahead.y, ahead.z, 0.0f};
    // The colour's first three bytes in reverse order.
    const float diffuse[4] = {o->m_Colour.b / 255.0f, o->m_Colour.g / 255.0f, o->m_Colour.r / 255.0f, 0.0f};
    const bool pulse = o->m_iKind == VCustomRimLightingObject::KIND_SKILLQUARTER;
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    // Both clip planes stay 0 when the loop has no context of its own.
    const float signal[4] = {pulse ? o->m_fPulse : o->m_fValue, nearClip, farClip, 0.0f};
    VShaderConstantHelper::SetRegister4(pass, m_iRegisters[REG_LIGHTPOS], lightPos);
    VShaderConstantHelper::SetRegister4(pass, m_iRegisters[REG_EYEPOS], eyePos);
    VShaderConstantHelper::SetRegister4(pass, m_iRegisters[REG_DIFFUSE], diffuse);
    VShaderConstantHelper::SetRegister4(pass, m_iRegisters[REG_RIMCOLOR], pulse ? diffuse : grey);
    VShaderConstantHelper::SetRegister4(pass, m_iRegisters[REG_SIGNAL], signal);
    helper.RenderEntityWithShaders(e, 1, &drawn);
  });
}
