/*
 * Feeds the vertex stage of the pass that draws world-placed pictures. After compiling, the
 * registers are looked up by name and a static callback is installed; before each draw it casts
 * the pass back to this class, checks the item, then combines the object's record, its distance
 * fade and one file-wide view rate into the values written. That rate is shared by every instance
 * of the pass, so a change shows from the next draw on.
 */
#include "Renderer/ShaderPasses/VTexure3DShaderShader.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Renderer/ShaderPasses/VWorldObjectRecord.h"

V_IMPLEMENT_DYNCREATE(VTexure3DShaderShader, VCompiledShaderPass, &g_DawnReaverGameModule)

namespace {
constexpr float VIEW_RATE_DEFAULT = 1.0f;
constexpr float PER_REFERENCE_WIDTH = 0.00052083336f;  // 1 / 1920
constexpr float PER_REFERENCE_HEIGHT = 0.0009259259f;  // 1 / 1080
float s_fViewRate = VIEW_RATE_DEFAULT;
}  // namespace

// The order must match the CONSTANT_ enum, whose values index the registers looked up from these
// names.
const VPassConstantName_t VTexure3DShaderShader::s_Constants[CONSTANT_COUNT] = {
    {"vViewportSize", PASSCONSTANT_VERTEX},
    {"vTexSize", PASSCONSTANT_VERTEX},
    {"vPosOffset", PASSCONSTANT_VERTEX},
};

void VTexure3DShaderShader::PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {
  VCompiledShaderPass::PostCompileFunction(pEffect, pPass);
  VShaderConstantHelper::FindPassConstants(this, s_Constants, CONSTANT_COUNT, m_iConstants);
  SetConstantsCallback(&VTexure3DShaderShader::OnBeforeDraw);
}

void VTexure3DShaderShader::SetViewRate(int iWidth, int iHeight) {
  const float x = (float)iWidth * PER_REFERENCE_WIDTH, y = (float)iHeight * PER_REFERENCE_HEIGHT;
  // The smaller ratio wins: 3840 x 1440 gives 2 and about 1.33, so the rate is about 1.33. At 2560
  // x 720 the smaller one is below 1, neither branch holds, and the rate is 1.
  if (x >= y && y >= 1.0f)
    s_fViewRate = y;
  else if (y >= x && x >= 1.0f)
    s_fViewRate = x;
  else
    s_fViewRate = VIEW_RATE_DEFAULT;
}

float VTexure3DShaderShader::GetViewRate() { return s_fViewRate; }

void VTexure3DShaderShader::ResetViewRate() { s_fViewRate = VIEW_RATE_DEFAULT; }

int VTexure3DShaderShader::OnBeforeDraw(int, VisRenderItem_t* pItem, VCompiledShaderPass* pPass) {
  auto* self = vdynamic_cast<VTexure3DShaderShader>(pPass);
  if (!self || !pItem) return 0;
  if (pItem->m_iKind != VIS_RENDERITEM_MESHBUFFEROBJECT) return VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  const VisMeshBufferObject_cl* object = GetWorldMeshObject(pItem);
  if (!object) return 0;
  const int* c = self->m_iConstants;
  WriteWorldViewportSize(self, c[CONSTANT_VIEWPORTSIZE]);
  const float* record = GetWorldObjectRecord(object);
  if (!record) {
    VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_TEXSIZE], 0.0f, 0.0f, 0.0f, 1.0f);
    VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_POSOFFSET], 0.0f, 0.0f, 0.0f, 1.0f);
    return 0;
  }
  // With a fade of 0.25 and a view rate of 2, a size word of 10 is written as 0.75 * 10 * 2 = 15.
  // The lambda tests for 0 because 0 times an infinite or NaN word would be NaN.
  const float keep = 1.0f - GetWorldObjectFadeFactor(object, record);
  // A picture that has faded out has no size, whatever its record holds.
  auto scaled = [keep](float word) { return keep == 0.0f ? 0.0f : keep * word * s_fViewRate; };
  VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_TEXSIZE], scaled(record[WORLDRECORD_SIZE_X]),
                                           scaled(record[WORLDRECORD_SIZE_Y]), 0.0f, 0.0f);
  VShaderConstantHelper::WritePassRegister(self, PASSCONSTANT_VERTEX, c[CONSTANT_POSOFFSET], scaled(record[WORLDRECORD_OFFSET_X]),
                                           scaled(record[WORLDRECORD_OFFSET_Y]), 0.0f, 0.0f);
  return 0;
}
