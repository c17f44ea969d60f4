/*
 * Gives event objects their colour while the renderer draws them. Once the pass is compiled,
 * PostCompileFunction looks up the colour register and installs a static callback; at the per-draw
 * stage that callback works out one colour for the object and writes it into the register. The
 * colour is the object's own if it has one, otherwise it comes from a table keyed by class.
 */
#include "EventObjects/VEventObjectShader.h"

#include "EventObjects/VCheckMonsterSpawnBox.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"

V_IMPLEMENT_DYNCREATE(VEventObjectShader, VCompiledShaderPass, nullptr)

VEventObjectShader::VEventObjectShader() {
  m_RegColors.m_iBuffer = 0;
  m_RegColors.m_iRegister = -1;
}

void VEventObjectShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  m_RegColors.Init(this, "g_vColors");
  SetConstantsCallback(&VEventObjectShader::OnModifyConstants);
}

hkvVec4 VEventObjectShader::GetDefaultColor(const VEventObject* pObject) {
  if (!pObject) return hkvVec4(1, 1, 1, 0);
  // In this order: a derived class takes the first row it matches (an escort point is red).
  static const struct {
    const VType* m_pType;
    float r, g, b;
  } kColors[] = {
      {V_RUNTIME_CLASS(VStartEventBox), 0, 1, 0},        {V_RUNTIME_CLASS(VPortalBox), 1, 1, 0},
      {V_RUNTIME_CLASS(VMonsterSpawnBox), 0, 0, 1},      {V_RUNTIME_CLASS(VCheckMonsterSpawnBox), 0, 1, 1},
      {V_RUNTIME_CLASS(VWayPoint), 1, 0, 0},             {V_RUNTIME_CLASS(VEscortPoint), 1, 0, 1},
  };
  // IsOfType also accepts derived classes, so a row for a base class hides a later row for a class
  // derived from it.
  for (const auto& row : kColors)
    if (pObject->IsOfType(row.m_pType)) return hkvVec4(row.r, row.g, row.b, 0);
  return hkvVec4(1, 1, 1, 0);
}

hkvVec4 VEventObjectShader::GetObjectColor(const VEventObject* pObject) {
  if (pObject) {
    const VColorRef c = pObject->GetColor();
    // Pure black counts as unset and falls through to the class default; (255, 0, 0) becomes (1,
    // 0, 0, 0).
    if (c.r || c.g || c.b) return hkvVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);  // its alpha is not used
  }
  return GetDefaultColor(pObject);
}

int VEventObjectShader::OnModifyConstants(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  if (iStage != VSCS_PER_DRAW || !pPass || !pPass->IsOfType(V_RUNTIME_CLASS(VEventObjectShader))) return 0;
  VisTypedEngineObject_cl* object = pItem ? pItem->m_pObject : nullptr;
  // An object of another class leaves the register as it is; no object at all goes on and gets
  // white.
  if (object && !object->IsOfType(V_RUNTIME_CLASS(VEventObject))) return 0;
  const hkvVec4 colour = GetObjectColor(static_cast<const VEventObject*>(object));
  VEventObjectShader* shader = static_cast<VEventObjectShader*>(pPass);
  const float values[4] = {colour.x, colour.y, colour.z, colour.w};
  shader->m_RegColors.SetRegisterValueF(shader, values);
  return 0;
}
