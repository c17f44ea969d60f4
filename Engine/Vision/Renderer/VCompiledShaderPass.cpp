/*
 * Holds the shader constants and samplers of a pass and lets callers set them by name. A name is
 * looked up in a stage's constant table, its register index is added to the buffer's first
 * register, and SetRegisters stores the floats while noting which registers changed.
 * UpdateShaderParam does this from text, and VConstantBufferRegister remembers the lookup for
 * repeated writes. RunPerDrawCallback lets a pass's callback leave an object out of a draw.
 */
#include "Vision/Renderer/VCompiledShaderPass.h"

#include "Base/VDispatch.h"
#include "Base/VString.h"
#include "Base/VStringUtil.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include <string>

int GetRegisterCountFromValueType(int valueType) {
  switch (valueType) {
    case VALUETYPE_FLOAT3x3: return 3;
    case VALUETYPE_FLOAT4x4: return 4;
    // Scalars and vectors take one whole register each, whatever their width; so does any unknown
    // type.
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
  // Subtracting from the limit avoids overflow in reg + regCount. Register 4095 with two registers
  // is refused, since 2 exceeds the 1 remaining.
  if (reg >= VSHADER_MAX_REGISTERS || (regCount > 0 && regCount > VSHADER_MAX_REGISTERS - reg)) return;
  // Writing 6 floats to register 4 with regCount 2 needs room for 24 floats and fills floats 16 to
  // 21; the last two of register 5 keep their values. A regCount of zero or less counts as one.
  const size_t need = ((size_t)reg + (size_t)(regCount > 0 ? regCount : 1)) * 4;
  if (m_Values.size() < need) m_Values.resize(need, 0.0f);
  // Surplus input is cut at the end of the given registers: 6 floats for one register store only
  // 4.
  const size_t n = (size_t)count < need - (size_t)reg * 4 ? (size_t)count : need - (size_t)reg * 4;
  for (size_t i = 0; i < n; ++i) m_Values[(size_t)reg * 4 + i] = values[i];
  const int last = reg + (regCount > 0 ? regCount : 1) - 1;
  if (m_iFirstModified < 0 || reg < m_iFirstModified) m_iFirstModified = reg;
  if (last > m_iLastModified) m_iLastModified = last;
  if (m_Written.size() <= (size_t)last) m_Written.resize((size_t)last + 1, 0);
  for (int r = reg; r <= last; ++r) {
    // The flag keeps a register from being listed twice when it is written again before the next
    // draw.
    if (m_Written[(size_t)r]) continue;
    m_Written[(size_t)r] = 1;
    m_WrittenList.push_back(r);
  }
}

void VShaderConstantBuffer::ClearWritesSinceDraw() {
  for (int r : m_WrittenList) m_Written[(size_t)r] = 0;
  m_WrittenList.clear();
}

hkvVec4 VShaderConstantBuffer::GetRegister(int reg) const {
  // Storage grows by whole registers, filled with zeros, so a skipped register reads as zero just
  // like one beyond the end.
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
  // Creating stage 1 first also makes a slot for stage 0, which GetConstantBuffer still reports as
  // null because its flag is false. Growing the vector can move the buffers, so pointers obtained
  // earlier must be fetched again.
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

void VCompiledShaderPass::SetSamplerName(int i, const char* name) {
  // The sampler must exist already; unlike SetSamplerTexture, naming one does not add it.
  if (i < 0 || i >= GetSamplerCount()) return;
  if ((size_t)i >= m_SamplerNames.size()) m_SamplerNames.resize((size_t)i + 1);
  m_SamplerNames[(size_t)i] = name ? name : "";
}

int VCompiledShaderPass::GetSamplerIndexByName(const char* name) const {
  if (!name) return -1;
  // Names can outlast their samplers when SetSamplerCount shrinks the list, so both sizes bound
  // the search.
  for (size_t i = 0; i < m_SamplerNames.size() && i < m_Samplers.size(); ++i)
    if (m_SamplerNames[i] == name) return (int)i;
  return -1;
}

void VCompiledShaderPass::SetSamplerTextureType(int i, int kind) {
  if (i < 0 || i >= GetSamplerCount()) return;
  if ((size_t)i >= m_SamplerTextureTypes.size()) m_SamplerTextureTypes.resize((size_t)i + 1, 0);
  m_SamplerTextureTypes[(size_t)i] = kind;
}

int VCompiledShaderPass::GetSamplerTextureType(int i) const {
  return (i >= 0 && (size_t)i < m_SamplerTextureTypes.size()) ? m_SamplerTextureTypes[(size_t)i] : 0;
}

bool VCompiledShaderPass::UpdateShaderParam(const char* szName, const char* szValue) {
  if (!szName || !*szName || !szValue) return false;
  // The pixel stage is searched first, so it wins when both stages have the name. A match that
  // cannot take floats ends the search without trying the vertex stage.
  for (int stage : {1, 0}) {
    VShaderConstantBuffer* buffer = GetConstantBuffer(stage);
    const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName(szName) : nullptr;
    if (!e) continue;
    if (e->m_iRegisterIndex < 0 || e->m_eValueType == VALUETYPE_SAMPLER ||
        (e->m_eValueType >= VALUETYPE_TEXTURE && e->m_eValueType <= VALUETYPE_TEXTURECUBE))
      return false;
    // A float4x4 with two elements covers 8 registers and so accepts up to 32 floats.
    const int regs = GetRegisterCountFromValueType(e->m_eValueType) * e->m_iElementCount;
    std::vector<float> values;
    const std::string list = szValue;
    size_t start = 0;
    while (start <= list.size() && (int)values.size() < regs * 4) {
      const size_t comma = list.find(',', start);
      const std::string part = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      float f = 0.0f;
      // Parsing stops at the first bad part but keeps what came before: "1,0.5,x" for a float4
      // writes 1 and 0.5 and leaves the other two floats as they were.
      if (!VStringUtil::ParseFloat(part.c_str(), f)) break;
      values.push_back(f);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (values.empty()) return false;
    buffer->SetRegisters(buffer->m_iFirstRegister + e->m_iRegisterIndex, values.data(), (int)values.size(), regs);
    return true;
  }
  return false;
}

void VCompiledShaderPass::ReleaseSamplerTextures() {
  // The sampler count, names and texture kinds stay; only the texture references are dropped.
  for (auto& s : m_Samplers) s = nullptr;
}

V_IMPLEMENT_DYNCREATE(VCompiledShaderPass, VTypedObject, nullptr)

bool VConstantBufferRegister::Init(VCompiledShaderPass* pPass, const char* szName) {
  // Resetting first means that a failed Init leaves the object invalid, even if it had found a
  // register before.
  m_iBuffer = 0;
  m_iRegister = -1;
  if (!pPass || !szName) return false;
  for (int stage : {1, 0}) {
    VShaderConstantBuffer* buffer = pPass->GetConstantBuffer(stage);
    const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName(szName) : nullptr;
    if (!e) continue;
    if (e->m_iRegisterIndex < 0 || e->m_eValueType == VALUETYPE_SAMPLER) return false;
    m_iBuffer = (short)stage;
    // This index is relative to the buffer; SetRegisterValueF adds the first register when it
    // writes, so index 2 in a buffer starting at 8 goes to register 10.
    m_iRegister = e->m_iRegisterIndex;
    return true;
  }
  return false;
}

void VConstantBufferRegister::SetRegisterValueF(VCompiledShaderPass* pPass, const float* pValues) const {
  if (!IsValid() || !pPass || !pValues) return;
  VShaderConstantBuffer* buffer = pPass->GetConstantBuffer(m_iBuffer);
  if (!buffer) return;
  // Exactly one register is written, so pValues must point to four floats even for a narrower
  // constant.
  buffer->SetRegisters(buffer->m_iFirstRegister + m_iRegister, pValues, 4, 1);
  pPass->SetModified();
}

bool VCompiledShaderPass::RunPerDrawCallback(VisTypedEngineObject_cl* pObject, const char* szObjectName, int iKind) {
  // The sub-mesh stays -1 and the surface null, so a callback must expect these for whole objects.
  VisRenderItem_t item;
  item.m_pObject = pObject;
  item.m_iKind = iKind;
  return RunPerDrawCallback(item, szObjectName);
}

bool VCompiledShaderPass::RunPerDrawCallback(VisRenderItem_t& item, const char* szObjectName) {
  // Without a callback the object is drawn.
  if (!m_pConstantsCallback) return true;
  int answer;
  {
    // The inner block ends the dispatch scope as soon as the callback returns, before any skip is
    // recorded.
    VDispatchScope call;  // the pass class's callback
    answer = m_pConstantsCallback(VSCS_PER_DRAW, &item, this);
  }
  if (answer != VIS_CONSTANTSCALLBACK_SKIPOBJECT) return true;
  static std::string text;  // kept from skip to skip (no allocation once warm)
  // The entry reads "object / pass"; a null object name leaves the first part empty.
  text.assign(szObjectName ? szObjectName : "");
  text += " / ";
  text += GetName();
  VisRenderer_cl::GetInstance().Record("skip", text.c_str());
  return false;
}
