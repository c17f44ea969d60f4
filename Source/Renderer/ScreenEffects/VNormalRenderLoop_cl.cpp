#include "Renderer/ScreenEffects/VNormalRenderLoop_cl.h"

#include "Base/VOnExit.h"
#include "Renderer/ScreenEffects/VNormalRenderer.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/IVisVisibilityCollector_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

namespace {
// In the order the techniques are created and reported.
const struct {
  int slot;
  const char* name;
} kTechniques[] = {
    {VNormalRenderLoop_cl::TECH_ENTITY, "OutlineEntityEffect"},
    {VNormalRenderLoop_cl::TECH_ENTITY_ALPHA, "OutlineEntityAlphaEffect"},
    {VNormalRenderLoop_cl::TECH_STATIC_MESH, "OutlineStaticMeshEffect"},
    {VNormalRenderLoop_cl::TECH_STATIC_MESH_ALPHA, "OutlineStaticMeshAlphaEffect"},
};
}  // namespace

VNormalRenderLoop_cl::VNormalRenderLoop_cl(VNormalRenderer* pRenderer) : m_pRenderer(pRenderer) {
  // Held across the techniques' making: a pass class's set-up and the warnings and errors
  // (report callbacks) are calls out, where a host may let go of the shader libraries.
  const VShaderEffectLibPtr lib = Vision::Shaders.LoadShaderLibrary("shaders\\GameSystem.ShaderLib", 1);
  if (!lib) {
    Vision::Error.FatalError("Could not find required shader library GameSystem.ShaderLib!");
    return;
  }
  VTechniqueConfig cfg;
  for (const auto& t : kTechniques) {
    m_spTechniques[t.slot] = Vision::Shaders.CreateTechnique(t.name, nullptr, &cfg, 0, lib);
    if (!m_spTechniques[t.slot]) Vision::Error.FatalError("Could not find shader: %s!", t.name);
  }
}

VNormalRenderLoop_cl::~VNormalRenderLoop_cl() = default;

void VNormalRenderLoop_cl::OnDoRenderLoop(void*) {
  VisRenderContext_cl* own = m_pRenderer ? m_pRenderer->GetContext() : nullptr;
  VisRenderContext_cl* ref = m_pRenderer ? m_pRenderer->GetReferenceContext() : nullptr;
  if (!own || !ref) return;
  // 1. The reference context's view.
  float fx, fy, n, f;
  ref->GetFinalFOV(fx, fy);
  ref->GetClipPlanes(n, f);
  own->SetFOV(fx, fy);
  own->SetClipPlanes(n, f);
  // 2. and 3. What the current context sees, on targets cleared to white with alpha 0.
  VisRenderContext_cl* current = VisRenderContext_cl::GetCurrentContext();
  // Held for the walk: a draw runs the passes' callbacks (a call out), which may take the
  // collector off its context or let go of the loop's techniques.
  const IVisVisibilityCollectorPtr collector = current ? current->GetVisibilityCollector() : nullptr;
  Vision::RenderLoopHelper.ClearScreen(VisRenderLoopHelper_cl::VIS_COLORBUFFER, 0x00FFFFFFu, 1.0f, 0, 3);
  const VCompiledShaderPassPtr opaqueHeld = m_spTechniques[TECH_ENTITY] ? m_spTechniques[TECH_ENTITY]->GetShader(0) : nullptr;
  const VCompiledShaderPassPtr alphaHeld = m_spTechniques[TECH_ENTITY_ALPHA] ? m_spTechniques[TECH_ENTITY_ALPHA]->GetShader(0) : nullptr;
  VCompiledShaderPass* opaque = opaqueHeld;
  VCompiledShaderPass* alpha = alphaHeld;

  // 4. The entities. However the drawing ends (a draw's callback that throws passes its
  // exception on), the helper's entity rendering and the projection are back as found: the
  // context's own projection, which a foreground entity's replaces while it is drawn (each
  // change recorded once).
  const auto entities = Vision::RenderLoopHelper.EntityRenderingScope();
  const VPutBack projection(VisRenderStates_cl::GetCurrentProjectionMatrix(), [](const hkvMat4* pFound) {
    if (pFound != VisRenderStates_cl::GetCurrentProjectionMatrix()) VisRenderStates_cl::SetCurrentProjectionMatrix(pFound);
  });
  const hkvMat4* lastProjection = projection.Found();
  const int count = collector ? collector->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_ENTITY) : 0;
  for (int i = 0; i < count; ++i) {
    auto* entity = static_cast<VisBaseEntity_cl*>(collector->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, i));
    if (!entity || entity->IsDisposing()) continue;
    const hkvMat4* projection = entity->IsForegroundObject() ? entity->GetCustomProjectionMatrixForForegroundObject() : nullptr;
    if (projection != lastProjection) {
      VisRenderStates_cl::SetCurrentProjectionMatrix(projection);
      lastProjection = projection;
    }
    VDynamicMesh* mesh = entity->GetMesh();
    const std::vector<VisSurfacePtr>* surfaces = entity->GetSurfaceArray();
    if (mesh && surfaces && mesh->GetSubmeshCount() > 0) {
      // Per-surface draw data: one draw call per submesh whose surface has a pass.
      m_DrawCalls.clear();
      for (int s = 0; s < mesh->GetSubmeshCount(); ++s) {
        const int index = mesh->GetSubmeshSurface(s);
        VisSurface_cl* surface = index >= 0 && (size_t)index < surfaces->size() ? (*surfaces)[(size_t)index].GetPtr() : nullptr;
        if (!surface) continue;
        const int transparency = surface->GetTransparency();
        VCompiledShaderPass* pass = transparency == 0 ? opaque : (transparency == 2 || transparency == 4 ? alpha : nullptr);
        if (!pass) continue;
        m_DrawCalls.emplace_back();
        m_DrawCalls.back().Set(s, surface, pass);
      }
      if (!m_DrawCalls.empty()) Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(entity, (int)m_DrawCalls.size(), m_DrawCalls.data());
    } else if (opaque) {
      Vision::RenderLoopHelper.RenderEntityWithShaders(entity, 1, &opaque);
    }
  }
  // 5. The context's own projection again (projection, above).
}
