/*
 * Looks constants up by name in the table of a pass's constant buffer, tests whether they may be
 * written, and turns their table entry into a register range for SetRegisters. Both
 * SetNamedConstant forms end in the same lookup, while SetRegister4 skips it and takes a register
 * number the caller already has.
 */
#include "Renderer/VShaderConstantHelper.h"

#include <strings.h>

#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Vision.h"

bool VShaderConstantHelper::ShaderConstantIsExported(const VShaderConstantTableEntry_t* e) {
  // Accepting null lets callers hand over the result of FindByName unchecked.
  if (!e || e->m_iRegisterIndex < 0) return false;
  switch (e->m_eValueType) {
    case 8: case 9: case 10: case 11: case 19: case -1: return false;
    default: break;
  }
  // Only the first 9 characters count and case is ignored, so "_NOEXPORT_x" is held back too.
  return strncasecmp(e->m_sName.c_str(), "_noExport", 9) != 0;
}

bool VShaderConstantHelper::SetNamedConstant(VShaderConstantBuffer* buffer, const char* name, const float* values, int count) {
  if (!buffer) return false;
  const VShaderConstantTableEntry_t* e = buffer->m_Table.FindByName(name);
  if (!ShaderConstantIsExported(e)) return false;
  // Table indices are relative to the buffer: first register 4 and index 3 give register 7.
  const int reg = buffer->m_iFirstRegister + e->m_iRegisterIndex;
  // The last argument is the constant's full span, registers per element times elements: 13
  // elements of one register give 13.
  buffer->SetRegisters(reg, values, count, GetRegisterCountFromValueType(e->m_eValueType) * e->m_iElementCount);
  return true;
}

bool VShaderConstantHelper::SetNamedConstant(VCompiledShaderPass* pass, const char* name, const float* values, int count) {
  return pass ? SetNamedConstant(pass->GetConstantBuffer(1), name, values, count) : false;
}

VCompiledTechnique* VShaderConstantHelper::CreateTechnique(const char* library, const char* technique, const char* constant,
                                                         int& registerOut) {
  // Set first, so that every failure below leaves -1.
  registerOut = -1;
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(library);
  VTechniqueConfig cfg;
  VCompiledTechnique* t = lib ? Vision::Shaders.CreateTechnique(technique, nullptr, &cfg, 0, lib) : nullptr;
  if (VCompiledShaderPass* pass = t ? t->GetShader(0) : nullptr) {
    VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
    const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName(constant) : nullptr;
    registerOut = e ? e->m_iRegisterIndex : -1;
  }
  return t;
}

void VShaderConstantHelper::SetRegister4(VCompiledShaderPass* pass, int reg, const float values[4]) {
  if (!pass) return;
  if (VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1); buffer && reg >= 0) buffer->SetRegisters(reg, values, 4, 1);
  pass->SetModified();
}
