// Writes named constants into a pass's pixel-stage constant buffer: a constant
// that is missing, has no register, is a texture or sampler, or whose name begins
// with "_noExport" is skipped and drawing goes on.
#pragma once

class VCompiledShaderPass;
class VShaderConstantBuffer;
struct VShaderConstantTableEntry_t;

class VShaderConstantHelper {
 public:
  static bool ShaderConstantIsExported(const VShaderConstantTableEntry_t* entry);
  // Writes count floats to the constant; false when it was skipped.
  static bool SetNamedConstant(VShaderConstantBuffer* buffer, const char* name, const float* values, int count);
  static bool SetNamedConstant(VCompiledShaderPass* pass, const char* name, const float* values, int count);
};
