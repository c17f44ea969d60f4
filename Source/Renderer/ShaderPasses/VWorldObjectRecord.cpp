/*
 * Turns a render item into what the world-object passes need: its mesh-buffer object, that
 * object's float record, and a fade fraction from the main camera's distance. A caller chains the
 * three lookups in that order, and each accepts the null an earlier one may return. The viewport
 * write stands apart and needs only a pass and a register.
 */
#include "Renderer/ShaderPasses/VWorldObjectRecord.h"

#include <cmath>

#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VisCamera_cl.h"

VisMeshBufferObject_cl* GetWorldMeshObject(const VisRenderItem_t* pItem) {
  if (!pItem || pItem->m_iKind != VIS_RENDERITEM_MESHBUFFEROBJECT || !pItem->m_pObject) return nullptr;
  return vdynamic_cast<VisMeshBufferObject_cl>(pItem->m_pObject);
}

const float* GetWorldObjectRecord(const VisMeshBufferObject_cl* pObject) {
  return pObject ? static_cast<const float*>(pObject->GetUserData()) : nullptr;
}

float GetWorldObjectFadeFactor(const VisMeshBufferObject_cl* pObject, const float* pRecord) {
  if (!pObject || !pRecord) return 0.0f;
  const VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  const hkvVec3 eye = camera ? camera->GetPosition() : hkvVec3();
  const float distance = eye.getDistanceTo(pObject->GetPosition());
  const float start = pRecord[WORLDRECORD_FADE_START], end = pRecord[WORLDRECORD_FADE_END];
  // Tested first, because a NaN would fail both clamp comparisons below and be returned as the
  // fade.
  if (!std::isfinite(distance) || !std::isfinite(start) || !std::isfinite(end)) return 1.0f;
  // Also keeps the division below from dividing by zero.
  if (end == start) return distance >= end ? 1.0f : 0.0f;
  // In double: a range wider than a float holds still gives its fraction.
  const double t = ((double)distance - (double)start) / ((double)end - (double)start);
  // Start 100, end 300 and distance 150 give 50 / 200 = 0.25.
  return t < 0.0 ? 0.0f : (t > 1.0 ? 1.0f : (float)t);
}

void WriteWorldViewportSize(VCompiledShaderPass* pPass, int iRegister) {
  if (!pPass || iRegister < 0) return;
  const VQuenvarelSceneManager* sm = VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance() : nullptr;
  const float w = sm ? (float)sm->GetScreenWidth() : 0.0f, h = sm ? (float)sm->GetScreenHeight() : 0.0f;
  VShaderConstantHelper::WritePassRegister(pPass, PASSCONSTANT_VERTEX, iRegister, w, h, 0.0f, 1.0f);
}
