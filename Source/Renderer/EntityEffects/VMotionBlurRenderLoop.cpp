/*
 * Draws the listed entities' velocity meshes with matrices sampled earlier, then lets each record
 * take its next sample. The constructor looks up four shader registers in the technique's first
 * pass, and _DrawRecords fills them for each mesh it draws. Drawing comes before sampling, so a
 * mesh is drawn against an earlier state and not against the one sampled in the same pass of the
 * loop.
 */
#include "Renderer/EntityEffects/VMotionBlurRenderLoop.h"

#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

int VMotionBlurRenderLoop::ms_iRenderLoopLock = 0;

VMotionBlurRenderLoop::VMotionBlurRenderLoop(VMotionBlurManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_COLORBUFFER) {
  LoadTechnique("shaders\\GameSystem.ShaderLib", "MotionBlurVelocityEffect", "Could not find required shader library GameSystem.ShaderLib!");
  if (VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr) {
    m_regBeforeModelViewProj.Init(pass, "matBeforeModelViewProj");
    m_regBeforeModelView.Init(pass, "matBeforeModelView");
    m_regBaseDot.Init(pass, "fBaseDot");
    m_regVelocity.Init(pass, "fVelocity");
  }
}

namespace {
// A matrix as four registers, one row each.
void SetMatrixRows(const VConstantBufferRegister& reg, VCompiledShaderPass* pass, const hkvMat4& m) {
  if (!reg.IsValid()) return;
  for (int row = 0; row < 4; ++row) {
    const float values[4] = {m(row, 0), m(row, 1), m(row, 2), m(row, 3)};
    VConstantBufferRegister r = reg;
    // Rows go to consecutive registers: with a first register of 8, rows 0 to 3 land in 8, 9, 10
    // and 11. The offset is put on a copy, so the member keeps its start.
    r.m_iRegister = reg.m_iRegister + row;
    r.SetRegisterValueF(pass, values);
  }
}
}  // namespace

void VMotionBlurRenderLoop::_DrawRecords() {
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  // This return comes before BeginMeshRendering, so Begin and End stay paired; no record is
  // sampled in such a frame either.
  if (!pass) return;
  helper.BeginMeshRendering();
  const float frameTime = Vision::GetTimer()->GetTimeDifference();
  const hkvMat4 identity;
  auto* manager = static_cast<VMotionBlurManager*>(m_pManager);
  const VEntityEffectRecordList<ObjectMotionBlur>& records = manager->GetRecordList();
  for (size_t i = 0; i < records.GetSlotCount(); ++i) {
    ObjectMotionBlur* o = records.GetAt(i);
    VisBaseEntity_cl* entity = o->GetEntity();
    // A slot can outlive its entity, and its record then answers null.
    if (!entity) continue;
    if (o->PrepareVelocityMesh()) {
      SetMatrixRows(m_regBeforeModelViewProj, pass, o->m_mSampledProjection);
      SetMatrixRows(m_regBeforeModelView, pass, o->m_mSampledView);
      const float dot = o->m_bStill ? 0.0f : 0.6f;
      const float baseDot[4] = {dot, dot, dot, dot};
      const float velocity[4] = {o->m_fVelocity, 0.0f, 0.0f, 0.0f};
      m_regBaseDot.SetRegisterValueF(pass, baseDot);
      m_regVelocity.SetRegisterValueF(pass, velocity);
      VisMeshBuffer_cl* mesh = o->GetVelocityMesh();
      // The velocity mesh supplies the streams, but the primitive type and counts come from the
      // entity's model, so both must describe the same geometry.
      VisMeshBuffer_cl* model = entity->GetMesh()->GetMeshBuffer();
      helper.ResetMeshStreams();
      helper.SetMeshTransformationMatrix(EntityWorldMatrix(*entity));
      helper.AddMeshStreams(mesh, pass->GetStreamMask() | 0x10000000);
      helper.RenderMeshes(pass, model->GetPrimitiveType(), 0, model->GetPrimitiveCount(), model->GetVertexCount());
    } else {
      // Sample reads the helper's combined matrix, so the entity's world matrix has to be set even
      // when nothing is drawn; otherwise the sample would use the matrix of an earlier record.
      helper.SetMeshTransformationMatrix(EntityWorldMatrix(*entity));
    }
    o->Sample(helper.GetCurrentModelViewProjectionMatrix(), identity, frameTime);
  }
  helper.EndMeshRendering();
}
