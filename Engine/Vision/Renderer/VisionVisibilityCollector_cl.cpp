/*
 * Rebuilds the collector's visible set from scratch by walking each visibility zone's three lists
 * and testing every object's position against the view frustum and its own clip distances.
 * Callbacks run last, so they can add to a finished zone result.
 */
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"

#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VisionVisibilityCollector_cl, VTypedObject, nullptr)

void VisionVisibilityCollector_cl::PerformVisibilityDetermination(VisRenderContext_cl* context) {
  ClearVisibleSceneElements();
  // Without a context or camera the set stays empty and the callbacks are not raised.
  if (!context || !context->GetCamera()) return;
  const VisFrustum_cl* frustum = context->GetViewFrustum();
  const hkvVec3 eye = context->GetCamera()->GetPosition();
  VisSceneVisibility_cl& scene = VisSceneVisibility_cl::GetInstance();
  for (int z = 0; z < scene.GetNumVisibilityZones(); ++z) {
    VisVisibilityZone_cl* zone = scene.GetVisibilityZone(z);
    for (auto* list : {&zone->m_StaticGeometry, &zone->m_Entities, &zone->m_Objects})
      for (VisObject3DVisData_cl* v : *list) {
        if (!frustum->Contains(v->m_vPosition)) continue;
        const float d = v->m_vPosition.getDistanceTo(eye);
        // Limits count only with the clip flag set and a value above 0; with a far distance of
        // 100, an object at exactly 100 stays visible.
        if (v->m_bClipFlag && v->m_fFarClipDistance > 0.0f && d > v->m_fFarClipDistance) continue;
        if (v->m_bClipFlag && v->m_fNearClipDistance > 0.0f && d < v->m_fNearClipDistance) continue;
        MarkVisible(v->m_pOwner);
        if (v->m_eKind == VisObject3DVisData_cl::OBJECT_ENTITY)
          AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, const_cast<void*>(v->m_pOwner));
      }
  }
  // Scene elements that live outside the zones (particle groups) are listed by their systems.
  VisVisibilityDataObject_cl data(&Vision::Callbacks.OnVisibilityPerformed, this, context);
  Vision::Callbacks.OnVisibilityPerformed.TriggerCallbacks(&data);
}
