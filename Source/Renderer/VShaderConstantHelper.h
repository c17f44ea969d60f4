// Writes named constants into a pass's pixel-stage constant buffer: a constant
// that is missing, has no register, is a texture or sampler, or whose name begins
// with "_noExport" is skipped and drawing goes on.
#pragma once

class VCompiledShaderPass;
class VCompiledTechnique;
class VShaderConstantBuffer;
struct VShaderConstantTableEntry_t;

class VShaderConstantHelper {
 public:
  static bool ShaderConstantIsExported(const VShaderConstantTableEntry_t* entry);
  // Writes count floats to the constant; false when it was skipped.
  static bool SetNamedConstant(VShaderConstantBuffer* buffer, const char* name, const float* values, int count);
  static bool SetNamedConstant(VCompiledShaderPass* pass, const char* name, const float* values, int count);
  // A new technique of a shader library with the pixel-stage register of a constant of
  // its first pass (-1 when unbound); null (register -1) without library or technique.
  static VCompiledTechnique* CreateTechnique(const char* library, const char* technique, const char* constant, int& registerOut);
  // Writes four floats to an absolute pixel-stage register of the pass (nothing for -1)
  // and marks the pass's constants as changed.
  static void SetRegister4(VCompiledShaderPass* pass, int reg, const float values[4]);
};
