/*
 * Draws the copies held by the movement records as ghost meshes, each with the world matrix it was
 * taken in. The constructor looks up five shader registers; _DrawRecords works out the view
 * direction and clip planes once, then fills the registers and draws copy by copy. It only reads
 * the records: their ageing and removal happen in VMovementManager's tick.
 */
#include "Renderer/EntityEffects/VMovementRenderLoop.h"

#include "Renderer/EntityEffects/VMovementManager.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

#include <cmath>

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

int VMovementRenderLoop::ms_iRenderLoopLock = 0;

VMovementRenderLoop::VMovementRenderLoop(VMovementManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn)
    : VEntityEffectRenderLoop(pManager, pReference, pOwn, &ms_iRenderLoopLock, VisRenderLoopHelper_cl::VIS_ALLBUFFERS) {
  LoadTechnique("shaders\\GameSystem.ShaderLib", "MovementEffect", "Could not find required shader library GameSystem.ShaderLib!");
  if (VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr) {
    m_regLightPos.Init(pass, "fake_lightpos");
    m_regEyePos.Init(pass, "fake_eyepos");
    m_regDiffuseLight.Init(pass, "DiffuseLight");
    m_regRimColor.Init(pass, "RimColor");
    m_regSignal.Init(pass, "signal");
  }
}

void VMovementRenderLoop::_DrawRecords() {
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  helper.BeginMeshRendering();
  VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!pass) {
    // BeginMeshRendering has already run, so this early way out has to close it too.
    helper.EndMeshRendering();
    return;
  }
  hkvVec3 dir(1.0f, 0.0f, 0.0f);
  if (VisCamera_cl* camera = VisCamera_cl::GetMainCamera()) dir = camera->GetDirection();
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // Unit length makes the offsets below exactly 1000 units; a zero vector is left as it is, since
  // its length cannot be divided by.
  if (len > 0.0f) dir = dir * (1.0f / len);
  float nearClip = 0.0f, farClip = 0.0f;
  m_spReferenceContext->GetClipPlanes(nearClip, farClip);
  auto* manager = static_cast<VMovementManager*>(m_pManager);
  const VEntityEffectRecordList<VMovementObject>& records = manager->GetRecordList();
  for (size_t r = 0; r < records.GetSlotCount(); ++r) {
    VMovementObject* o = records.GetAt(r);
    VisBaseEntity_cl* entity = o->GetEntity();
    if (!entity || !entity->GetMesh() || o->GetCopies().empty()) continue;
    for (const std::unique_ptr<VMovementSnapshot>& copy : o->GetCopies()) {
      const hkvVec3 t = copy->m_mWorld.getTranslation();
      // With the camera looking along (1, 0, 0) and a copy at (0, 0, 50), the eye is at (-1000, 0,
      // 50) and the light at (1000, 0, 50). Neither depends on where the camera stands, only on
      // where it looks.
      const hkvVec3 eye = t - dir * 1000.0f, light = t + dir * 1000.0f;
      const float eyeValues[4] = {eye.x, eye.y, eye.z, 0.0f};
      const float lightValues[4] = {light.x, light.y, light.z, 0.0f};
      // The colour's bytes in reverse order.
      const float diffuse[4] = {copy->m_Colour.b / 255.0f, copy->m_Colour.g / 255.0f, copy->m_Colour.r / 255.0f, 0.0f};
      const float rim[4] = {0.5f, 0.5f, 0.5f, 0.0f};
      // Rises from 0 for a fresh copy towards 1 at its end: 0.2 s of 0.8 s gives 0.25. A lifetime
      // of 0 gives 1 and avoids the division by zero.
      const float fade = copy->m_fLifetime != 0.0f ? copy->m_fElapsed / copy->m_fLifetime : 1.0f;
      const float signal[4] = {2.0f, nearClip, farClip, fade};
      m_regEyePos.SetRegisterValueF(pass, eyeValues);
      m_regLightPos.SetRegisterValueF(pass, lightValues);
      m_regDiffuseLight.SetRegisterValueF(pass, diffuse);
      m_regRimColor.SetRegisterValueF(pass, rim);
      m_regSignal.SetRegisterValueF(pass, signal);
      VisMeshBuffer_cl* mesh = copy->m_spMeshBuffer;
      helper.ResetMeshStreams();
      helper.SetMeshTransformationMatrix(copy->m_mWorld);
      helper.AddMeshStreams(mesh, pass->GetStreamMask() | 0x10000000);
      helper.RenderMeshes(pass, mesh->GetPrimitiveType(), 0, mesh->GetPrimitiveCount(), o->GetVertexCount());
    }
  }
  helper.EndMeshRendering();
}

// _DrawRecords reads the clip planes from the reference context without a check, so the contexts
// are tested here, before the base is asked.
bool VMovementRenderLoop::_HasRecords() const { return m_spReferenceContext && m_pOwnContext && VEntityEffectRenderLoop::_HasRecords(); }
