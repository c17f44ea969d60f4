/*
 * Sizes and shapes a world billboard from its object's record, shrinking it as it fades. The
 * registers are looked up once after compiling, and the callback computes the values at each draw.
 * The fade factor comes from the VWorldObjectRecord helpers and is applied here on the processor,
 * so the shader receives a size that is already reduced.
 */
#include "Renderer/ShaderPasses/VTexure3DBillboardShader.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Renderer/ShaderPasses/VWorldObjectRecord.h"

V_IMPLEMENT_DYNCREATE(VTexure3DBillboardShader, VCompiledShaderPass, &g_DawnReaverGameModule)

const VPassConstantName_t VTexure3DBillboardShader::s_Constants[CONSTANT_COUNT] = {
    {"ShapeParameters", PASSCONSTANT_VERTEX},
    {"vTexSize", PASSCONSTANT_VERTEX},
};

void VTexure3DBillboardShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantHelper::FindPassConstants(this, s_Constants, CONSTANT_COUNT, m_iConstants);
  SetConstantsCallback(&VTexure3DBillboardShader::OnBeforeDraw);
}

int VTexure3DBillboardShader::OnBeforeDraw(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  auto* self = vdynamic_cast<VTexure3DBillboardShader>(pPass);
  if (!self || !pItem) return 0;
  if (pItem->m_iKind != VIS_RENDERITEM_MESHBUFFEROBJECT) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  const VisMeshBufferObject_cl* object = GetWorldMeshObject(pItem);
  if (!object) return 0;
  const int* c = self->m_iConstants;
  const float* record = GetWorldObjectRecord(object);
  // The zero size keeps a billboard without a record from taking over the size of the one before;
  // ShapeParameters is left as it was.
  if (!record) {
    VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_TEXSIZE], 0.0f, 0.0f, 0.0f, 1.0f);
    return 0;
  }
  // The kept share of the size: a fade factor of 0.25 keeps 0.75, so a width of 2 becomes 1.5.
  const float keep = 1.0f - GetWorldObjectFadeFactor(object, record);
  // A billboard that has faded out has no size, whatever its record holds.
  auto scaled = [keep](float word) { return keep == 0.0f ? 0.0f : keep * word; };
  // Width and height are scaled, but the two fade distances go through unchanged.
  VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_TEXSIZE], scaled(record[WORLDRECORD_SIZE_X]),
                                           scaled(record[WORLDRECORD_SIZE_Y]), record[WORLDRECORD_FADE_START], record[WORLDRECORD_FADE_END]);
  VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_SHAPEPARAMETERS], record[WORLDRECORD_OFFSET_X],
                                           record[WORLDRECORD_OFFSET_Y], 0.0f, 1.0f);
  return 0;
}
