/*
 * Resolves constant names to register numbers through a pass's constant tables and copies floats
 * into those registers. SetNamedConstant does the lookup on each call; FindPassConstants can do it
 * beforehand, so that WritePassRegister needs only the stored index. Both add the buffer's first
 * register to the table index, while SetRegister4 uses its number as it stands. All three end in
 * WriteRegisters, and no state is kept here: it lies in the buffer or pass handed in.
 */
#include "Renderer/Frame/VShaderConstantHelper.h"

#include <strings.h>

#include <cmath>

#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Vision.h"

bool VShaderConstantHelper::ShaderConstantIsExported(const VShaderConstantTableEntry_t* e) {
  if (!e || e->m_iRegisterIndex < 0) return false;
  switch (e->m_eValueType) {
    // Entries of these value types are refused whatever their name.
    case 8: case 9: case 10: case 11: case 19: case -1: return false;
    default: break;
  }
  // Only the first nine characters count, and their case does not: "_NOEXPORT_x" is refused,
  // "my_noExport" is accepted.
  return strncasecmp(e->m_sName.c_str(), "_noExport", 9) != 0;
}

bool VShaderConstantHelper::WriteRegisters(VShaderConstantBuffer* buffer, int reg, const float* values, int count, int regCount) {
  if (!buffer || !values || reg < 0) return false;
  // Every value is tested before anything is written, so a bad fourth value cannot leave three new
  // ones beside an old one.
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  buffer->SetRegisters(reg, values, count, regCount);
  return true;
}

bool VShaderConstantHelper::SetNamedConstant(VShaderConstantBuffer* buffer, const char* name, const float* values, int count) {
  if (!buffer || !values) return false;
  const VShaderConstantTableEntry_t* e = buffer->m_Table.FindByName(name);
  if (!ShaderConstantIsExported(e)) return false;
  // The table index counts from the buffer's first register: first register 4 and index 2 give
  // register 6.
  const int reg = buffer->m_iFirstRegister + e->m_iRegisterIndex;
  // The limit is the registers of one element times the elements, so a 4-register type in an array
  // of 3 allows 12.
  return WriteRegisters(buffer, reg, values, count, GetRegisterCountFromValueType(e->m_eValueType) * e->m_iElementCount);
}

bool VShaderConstantHelper::SetNamedConstant(VCompiledShaderPass* pass, const char* name, const float* values, int count) {
  return pass ? SetNamedConstant(pass->GetConstantBuffer(1), name, values, count) : false;
}

VCompiledTechnique* VShaderConstantHelper::CreateTechnique(const char* library, const char* technique, const char* constant,
                                                         int& registerOut) {
  // Set first, so that the caller reads -1 on every path that finds no library, technique, pass or
  // entry.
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
  if (!WriteRegisters(pass->GetConstantBuffer(1), reg, values, 4, 1)) return;
  pass->SetModified();
}

int VShaderConstantHelper::FindPassConstant(VCompiledShaderPass* pass, const char* name, VPassConstantStage_e stage) {
  if (!pass || !name) return -1;
  // Samplers have no constant buffer, so this stage must branch off before it is cast to a buffer
  // index.
  if (stage == PASSCONSTANT_SAMPLER) return pass->GetSamplerIndexByName(name);
  const VShaderConstantBuffer* buffer = pass->GetConstantBuffer((int)stage);
  const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName(name) : nullptr;
  return e && e->m_iRegisterIndex >= 0 ? e->m_iRegisterIndex : -1;
}

void VShaderConstantHelper::FindPassConstants(VCompiledShaderPass* pass, const VPassConstantName_t* names, int count, int* indices) {
  for (int i = 0; i < count; ++i) indices[i] = FindPassConstant(pass, names[i].m_szName, names[i].m_eStage);
}

void VShaderConstantHelper::WritePassRegister(VCompiledShaderPass* pass, VPassConstantStage_e stage, int reg, float x, float y, float z,
                                              float w) {
  if (!pass || reg < 0 || stage == PASSCONSTANT_SAMPLER) return;
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer((int)stage);
  if (!buffer) return;
  // Per-object values: a value that is not a finite number is written as 0, so that the
  // object never draws with what the object before it left in the register.
  const auto finite = [](float f) { return std::isfinite(f) ? f : 0.0f; };
  const float v[4] = {finite(x), finite(y), finite(z), finite(w)};
  // The values are finite by now, so WriteRegisters cannot refuse them and leave the previous
  // object's data.
  WriteRegisters(buffer, buffer->m_iFirstRegister + reg, v, 4, 1);
}

void VShaderConstantHelper::SetPassSampler(VCompiledShaderPass* pass, int sampler, VTextureObject* texture) {
  if (!pass || sampler < 0 || pass->GetSamplerTexture(sampler) == texture) return;
  pass->SetSamplerTexture(sampler, texture);
}
