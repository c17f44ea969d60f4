// A compiled shader pass of the headless renderer: its constant tables and
// register buffers per stage (0 vertex, 1 pixel), and its sampler textures.
//
// A pass is an engine class: a shader library may name a class derived from it
// for a pass (the "class" attribute), and the renderer then creates the pass
// through that class's type record. After the pass's constant tables are filled
// the renderer calls its PostCompileFunction. A pass may install a constants
// callback that the renderer calls for every object drawn with the pass, with
// the stage VSCS_PER_DRAW, just before the draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VTextureObject.h"

// Value types of shader constants.
enum VValueType_e {
  VALUETYPE_UNKNOWN = -1,
  VALUETYPE_BOOL = 0,
  VALUETYPE_INT = 1,
  VALUETYPE_FLOAT = 2,
  VALUETYPE_FLOAT2 = 3,
  VALUETYPE_FLOAT3 = 4,
  VALUETYPE_FLOAT4 = 5,
  VALUETYPE_FLOAT3x3 = 6,
  VALUETYPE_FLOAT4x4 = 7,
  VALUETYPE_TEXTURE = 8,
  VALUETYPE_TEXTURE2D = 9,
  VALUETYPE_TEXTURE3D = 10,
  VALUETYPE_TEXTURECUBE = 11,
  VALUETYPE_SAMPLER = 19,
};

// Registers (4 floats each) that one constant of a type occupies.
VISION_APIFUNC int GetRegisterCountFromValueType(int valueType);
// Value type from its stand-in name ("float4", "sampler", ...); VALUETYPE_UNKNOWN when unknown.
VISION_APIFUNC int GetValueTypeFromName(const char* name);

// The registers a stage's constant buffer can hold: a constant whose registers would
// lie beyond them is taken as having no register.
enum { VSHADER_MAX_REGISTERS = 4096 };

struct VShaderConstantTableEntry_t {
  std::string m_sName;
  int m_iRegisterIndex = -1;
  int m_eValueType = VALUETYPE_UNKNOWN;
  int m_iElementCount = 1;
};

class VISION_APIFUNC VShaderConstantTable {
 public:
  const VShaderConstantTableEntry_t* FindByName(const char* name) const;  // exact name; null when absent
  void Add(const VShaderConstantTableEntry_t& e) { m_Entries.push_back(e); }
  int GetCount() const { return (int)m_Entries.size(); }
  const VShaderConstantTableEntry_t& Get(int i) const { return m_Entries[(size_t)i]; }

 private:
  std::vector<VShaderConstantTableEntry_t> m_Entries;
};

class VISION_APIFUNC VShaderConstantBuffer {
 public:
  VShaderConstantTable m_Table;
  int m_iFirstRegister = 0;
  int m_iFirstModified = -1, m_iLastModified = -1;  // modified register range, -1 none

  // Stores count floats from register reg (absolute) on and widens the modified range by regCount registers
  // (nothing when they would lie beyond VSHADER_MAX_REGISTERS).
  void SetRegisters(int reg, const float* values, int count, int regCount);
  hkvVec4 GetRegister(int reg) const;  // absolute register; zero when never written
  void ResetModifiedRange() { m_iFirstModified = m_iLastModified = -1; }

  // The registers written since the renderer last recorded a draw with the buffer's pass
  // (each draw record lists the constants written for it).
  bool HasWritesSinceDraw() const { return !m_WrittenList.empty(); }
  bool WasWrittenSinceDraw(int reg) const { return reg >= 0 && (size_t)reg < m_Written.size() && m_Written[(size_t)reg] != 0; }
  void ClearWritesSinceDraw();

 private:
  std::vector<float> m_Values;
  std::vector<uint8_t> m_Written;  // per register: written since the last draw
  std::vector<int> m_WrittenList;  // those registers, to clear them in time linear in the writes
};

class VCompiledShaderPass;
class VShaderEffectResource;
class VShaderPassResource;
class VisTypedEngineObject_cl;
class VisSurface_cl;
class VisStaticSubmeshInstance_cl;

// Stages of the constants callback.
enum VShaderCallbackStage_e { VSCS_PER_DRAW = 7 };

// The kinds of object the renderer draws with a pass.
enum VisRenderItemKind_e {
  VIS_RENDERITEM_NONE = 0,
  VIS_RENDERITEM_ENTITY = 1,            // a whole entity (or geometry of none: no object)
  VIS_RENDERITEM_MESHBUFFEROBJECT = 4,  // a VisMeshBufferObject_cl
  VIS_RENDERITEM_STATICSUBMESH = 6,     // a sub-mesh instance of a placed static mesh
  VIS_RENDERITEM_ENTITYSUBMESH = 7,     // one sub-mesh of an entity, with its surface
};

// What the renderer is drawing: the object (null for geometry that belongs to none),
// its kind and, for sub-mesh draws, the sub-mesh, its surface and (kind 6) the static
// sub-mesh instance, whose owner is the object.
struct VISION_APIFUNC VisRenderItem_t {
  VisTypedEngineObject_cl* m_pObject = nullptr;
  int m_iKind = VIS_RENDERITEM_NONE;
  int m_iSubmesh = -1;
  VisSurface_cl* m_pSurface = nullptr;
  VisStaticSubmeshInstance_cl* m_pStaticSubmesh = nullptr;
};

// Called while drawing with a pass, before each object; the answer
// VIS_CONSTANTSCALLBACK_SKIPOBJECT (4) leaves the object out of this draw (recorded as a
// "skip" entry: the object drawn and the pass), any other answer draws it.
typedef int (*VShaderPassConstantsCallback)(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);
enum { VIS_CONSTANTSCALLBACK_SKIPOBJECT = 4 };

class VISION_APIFUNC VCompiledShaderPass : public VRefCounter, public VTypedObject {
 public:
  explicit VCompiledShaderPass(const char* name = "") : m_sName(name) {}
  ~VCompiledShaderPass() override = default;
  const char* GetName() const { return m_sName.AsChar(); }
  void SetName(const char* name) { m_sName = name; }

  // Called once the pass's constant tables are filled (the headless renderer has no
  // compiled resources: both arguments are null).
  virtual void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) {}
  void SetConstantsCallback(VShaderPassConstantsCallback pCallback) { m_pConstantsCallback = pCallback; }
  VShaderPassConstantsCallback GetConstantsCallback() const { return m_pConstantsCallback; }
  // Calls the constants callback, when there is one, for a stage and a render item; its
  // answer (0 without a callback).
  int RunConstantsCallback(int iStage, VisRenderItem_t* pItem) { return m_pConstantsCallback ? m_pConstantsCallback(iStage, pItem, this) : 0; }
  // Whether the item is drawn: the per-draw callback runs, and an item it answers
  // VIS_CONSTANTSCALLBACK_SKIPOBJECT for is left out (recorded as "skip": object / pass).
  bool RunPerDrawCallback(VisRenderItem_t& item, const char* szObjectName);
  // The same for a whole object of a kind.
  bool RunPerDrawCallback(VisTypedEngineObject_cl* pObject, const char* szObjectName, int iKind);

  // Stage 0 vertex, 1 pixel; null when the pass has no buffer for that stage.
  VShaderConstantBuffer* GetConstantBuffer(int stage);
  void CreateConstantBuffer(int stage);

  int GetSamplerCount() const { return (int)m_Samplers.size(); }
  void SetSamplerCount(int n) { m_Samplers.resize((size_t)(n < 0 ? 0 : n)); }
  void SetSamplerTexture(int i, VTextureObject* t);
  VTextureObject* GetSamplerTexture(int i) const;
  // Sampler names (the pixel stage's): the index of a name (exact), -1 when the pass has none of it.
  void SetSamplerName(int i, const char* name);
  int GetSamplerIndexByName(const char* name) const;
  void ReleaseSamplerTextures();
  // Where a sampler's texture comes from when the pass is drawn: 0 (the default) the
  // texture set on the sampler; other kinds name a source the material fills in (4: a
  // texture of the drawn surface's own set). Kept per sampler; nothing beyond the samplers.
  void SetSamplerTextureType(int i, int kind);
  int GetSamplerTextureType(int i) const;

  // A named parameter given to the pass (a technique's parameter text hands each setting
  // "name=value" here): the base writes the comma-separated floats (C locale) into the
  // constant of that name, pixel stage first, at most as many as its registers hold; true
  // when something was written. A name the pass lacks, a texture or sampler, or a value
  // that does not begin with a number writes nothing (false). Pass classes may take
  // parameters of their own.
  virtual bool UpdateShaderParam(const char* szName, const char* szValue);

  // The vertex streams the pass reads (recorded; position and normal by default).
  int GetStreamMask() const { return m_iStreamMask; }
  void SetStreamMask(int m) { m_iStreamMask = m; }

  void SetModified() { ++m_iModifiedCount; }
  int GetModifiedCount() const { return m_iModifiedCount; }

 private:
  VString m_sName;
  std::vector<VShaderConstantBuffer> m_Buffers;
  std::vector<bool> m_HasBuffer;
  std::vector<VTextureObjectPtr> m_Samplers;
  std::vector<std::string> m_SamplerNames;
  std::vector<int> m_SamplerTextureTypes;
  int m_iModifiedCount = 0;
  int m_iStreamMask = 3;
  VShaderPassConstantsCallback m_pConstantsCallback = nullptr;

  V_DECLARE_DYNCREATE(VCompiledShaderPass)
};

// The register of a named shader constant of a pass's pixel stage (then its vertex
// stage): -1 until Init finds it with a register.
class VISION_APIFUNC VConstantBufferRegister {
 public:
  VConstantBufferRegister() = default;
  // Finds the constant; false (register -1) when the pass has none with a register or it is a sampler.
  bool Init(VCompiledShaderPass* pPass, const char* szName);
  bool IsValid() const { return m_iRegister >= 0; }
  int GetRegisterIndex() const { return m_iRegister; }
  // Writes four floats at the register; nothing when the register is not valid.
  void SetRegisterValueF(VCompiledShaderPass* pPass, const float* pValues) const;

  short m_iBuffer = 0;  // the stage whose buffer holds the constant
  int m_iRegister = -1;
};

typedef VSmartPtr<VCompiledShaderPass> VCompiledShaderPassPtr;
