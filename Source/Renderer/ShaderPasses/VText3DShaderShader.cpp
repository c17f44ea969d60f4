/*
 * Supplies the vertex stage with what it needs to place a text in the world. The registers are
 * found once after compiling; the callback then reads the text's own record at each draw. The
 * helpers of VWorldObjectRecord do the work of finding the object, its record and the viewport
 * size.
 */
#include "Renderer/ShaderPasses/VText3DShaderShader.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Renderer/ShaderPasses/VWorldObjectRecord.h"

V_IMPLEMENT_DYNCREATE(VText3DShaderShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VText3DShaderShader::s_Constants[CONSTANT_COUNT] = {
    {"vViewportSize", PASSCONSTANT_VERTEX},
    {"fTextHalfWidth", PASSCONSTANT_VERTEX},
};

void VText3DShaderShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantHelper::FindPassConstants(this, s_Constants, CONSTANT_COUNT, m_iConstants);
  SetConstantsCallback(&VText3DShaderShader::OnBeforeDraw);
}

int VText3DShaderShader::OnBeforeDraw(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  auto* self = vdynamic_cast<VText3DShaderShader>(pPass);
  // A missing item is answered with 0 before its kind is read, while an item of the wrong kind is
  // skipped.
  if (!self || !pItem) return 0;
  if (pItem->m_iKind != VIS_RENDERITEM_MESHBUFFEROBJECT) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  const VisMeshBufferObject_cl* object = GetWorldMeshObject(pItem);
  if (!object) return 0;
  WriteWorldViewportSize(self, self->m_iConstants[CONSTANT_VIEWPORTSIZE]);
  const float* record = GetWorldObjectRecord(object);
  // Without a record the half width is still written, as 0, so the width of the text drawn before
  // is not carried over. A record value of 0.5 gives (0.5, 0.5, 0.5, 1).
  const float h = record ? record[WORLDRECORD_SIZE_X] : 0.0f;
  VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, self->m_iConstants[CONSTANT_TEXTHALFWIDTH], h, h, h, 1.0f);
  return 0;
}
