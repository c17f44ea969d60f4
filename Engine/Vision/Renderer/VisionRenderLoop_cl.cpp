#include "Vision/Renderer/VisionRenderLoop_cl.h"

#include "Vision/Renderer/IVisVisibilityCollector_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisBaseEntity_cl.h"

V_IMPLEMENT_DYNAMIC(VisionRenderLoop_cl, VTypedObject, nullptr)

namespace {
// The visible entities that carry a shader set of their own are drawn whole (kind 1)
// with the pass of each of their draw calls, so that the pass's per-object callback sees
// the entity itself. Entities without a set of their own are not drawn here.
void DrawEntitiesWithOwnShaderSets() {
  VisRenderContext_cl* context = VisRenderContext_cl::GetCurrentContext();
  // A pass's callback may call back into the game and change what is listed, the entity's
  // set or its draw calls, or take the collector off the context: counts and lists are
  // asked again at every step, and the collector (for the walk), the entity, its set and
  // the pass are held while they are in use.
  const IVisVisibilityCollectorPtr collector = context ? context->GetVisibilityCollector() : nullptr;
  for (int i = 0; collector && i < collector->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_ENTITY); ++i) {
    auto* entity = static_cast<VisBaseEntity_cl*>(collector->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, i));
    if (!entity || entity->IsDisposing() || !entity->GetActiveShaderSet()) continue;
    VSmartPtr<VisBaseEntity_cl> keepEntity = entity;
    VisShaderSetPtr set = entity->GetActiveShaderSet();
    for (int c = 0;; ++c) {
      const VisDrawCallInfo_t* calls = nullptr;
      if (c >= set->GetShaderAssignmentList(&calls) || !calls) break;
      VCompiledShaderPassPtr pass = calls[c].m_pPass;
      if (pass && !entity->IsDisposing()) Vision::RenderLoopHelper.RenderEntityWithShader(entity->GetMeshFileName(), *pass, entity);
    }
  }
}
}  // namespace

void VisionRenderLoop_cl::OnDoRenderLoop(void*) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  r.Record("scene", "VisionRenderLoop_cl");
  DrawEntitiesWithOwnShaderSets();
  r.TriggerRenderHooks();
}
