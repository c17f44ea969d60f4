#include "Vision/Renderer/VCompiledShaderPass.h"

#include "Base/VString.h"

int GetRegisterCountFromValueType(int valueType) {
  switch (valueType) {
    case VALUETYPE_FLOAT3x3: return 3;
    case VALUETYPE_FLOAT4x4: return 4;
    default: return 1;
  }
}

int GetValueTypeFromName(const char* name) {
  static const struct { const char* name; int type; } kTypes[] = {
      {"bool", VALUETYPE_BOOL},          {"int", VALUETYPE_INT},           {"float", VALUETYPE_FLOAT},
      {"float2", VALUETYPE_FLOAT2},      {"float3", VALUETYPE_FLOAT3},     {"float4", VALUETYPE_FLOAT4},
      {"float3x3", VALUETYPE_FLOAT3x3},  {"float4x4", VALUETYPE_FLOAT4x4}, {"texture", VALUETYPE_TEXTURE},
      {"texture2d", VALUETYPE_TEXTURE2D}, {"texture3d", VALUETYPE_TEXTURE3D}, {"texturecube", VALUETYPE_TEXTURECUBE},
      {"sampler", VALUETYPE_SAMPLER}};
  if (!name) return VALUETYPE_UNKNOWN;
  for (const auto& t : kTypes)
    if (vstricmp(t.name, name) == 0) return t.type;
  return VALUETYPE_UNKNOWN;
}

const VShaderConstantTableEntry_t* VShaderConstantTable::FindByName(const char* name) const {
  if (!name) return nullptr;
  for (const auto& e : m_Entries)
    if (e.m_sName == name) return &e;
  return nullptr;
}

void VShaderConstantBuffer::SetRegisters(int reg, const float* values, int count, int regCount) {
  if (reg < 0 || count < 0 || !values) return;
  const size_t need = ((size_t)reg + (size_t)(regCount > 0 ? regCount : 1)) * 4;
  if (m_Values.size() < need) m_Values.resize(need, 0.0f);
  const size_t n = (size_t)count < need - (size_t)reg * 4 ? (size_t)count : need - (size_t)reg * 4;
  for (size_t i = 0; i < n; ++i) m_Values[(size_t)reg * 4 + i] = values[i];
  const int last = reg + (regCount > 0 ? regCount : 1) - 1;
  if (m_iFirstModified < 0 || reg < m_iFirstModified) m_iFirstModified = reg;
  if (last > m_iLastModified) m_iLastModified = last;
}

hkvVec4 VShaderConstantBuffer::GetRegister(int reg) const {
  if (reg < 0 || (size_t)reg * 4 + 4 > m_Values.size()) return hkvVec4();
  const float* v = &m_Values[(size_t)reg * 4];
  return hkvVec4(v[0], v[1], v[2], v[3]);
}

VShaderConstantBuffer* VCompiledShaderPass::GetConstantBuffer(int stage) {
  if (stage < 0 || (size_t)stage >= m_HasBuffer.size() || !m_HasBuffer[(size_t)stage]) return nullptr;
  return &m_Buffers[(size_t)stage];
}

void VCompiledShaderPass::CreateConstantBuffer(int stage) {
  if (stage < 0) return;
  if (m_Buffers.size() <= (size_t)stage) {
    m_Buffers.resize((size_t)stage + 1);
    m_HasBuffer.resize((size_t)stage + 1, false);
  }
  m_HasBuffer[(size_t)stage] = true;
}

void VCompiledShaderPass::SetSamplerTexture(int i, VTextureObject* t) {
  if (i < 0) return;
  if ((size_t)i >= m_Samplers.size()) m_Samplers.resize((size_t)i + 1);
  m_Samplers[(size_t)i] = t;
}

VTextureObject* VCompiledShaderPass::GetSamplerTexture(int i) const {
  return (i >= 0 && (size_t)i < m_Samplers.size()) ? m_Samplers[(size_t)i].GetPtr() : nullptr;
}

void VCompiledShaderPass::ReleaseSamplerTextures() {
  for (auto& s : m_Samplers) s = nullptr;
}
