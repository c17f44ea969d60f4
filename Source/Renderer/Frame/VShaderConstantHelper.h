// Writes named constants into a pass's pixel-stage constant buffer: a constant
// that is missing, has no register, is a texture or sampler, or whose name begins
// with "_noExport" is skipped and drawing goes on; so is a value that is not a
// finite number.
#pragma once

class VCompiledShaderPass;
class VCompiledTechnique;
class VShaderConstantBuffer;
class VTextureObject;
struct VShaderConstantTableEntry_t;

// Where a pass class's constant lives: a register of the vertex or pixel stage, or a
// sampler of the pixel stage.
enum VPassConstantStage_e { PASSCONSTANT_VERTEX = 0, PASSCONSTANT_PIXEL = 1, PASSCONSTANT_SAMPLER = 2 };

// One constant a pass class feeds: its name in the compiled pass and where it lives.
struct VPassConstantName_t {
  const char* m_szName;
  VPassConstantStage_e m_eStage;
};

class VShaderConstantHelper {
 public:
  static bool ShaderConstantIsExported(const VShaderConstantTableEntry_t* entry);
  // The one place the game's passes write registers: count floats from the absolute
  // register reg, over at most regCount registers. A value that is not a finite number
  // never reaches a shader: nothing is written (the registers keep their last values) and
  // the answer is false, as it is without a buffer or for a register below 0.
  static bool WriteRegisters(VShaderConstantBuffer* buffer, int reg, const float* values, int count, int regCount);
  // Writes count floats to the constant; false when it was skipped (also when a value is
  // not a finite number: the constant then keeps its last value).
  static bool SetNamedConstant(VShaderConstantBuffer* buffer, const char* name, const float* values, int count);
  static bool SetNamedConstant(VCompiledShaderPass* pass, const char* name, const float* values, int count);
  // A new technique of a shader library with the pixel-stage register of a constant of
  // its first pass (-1 when unbound); null (register -1) without library or technique.
  static VCompiledTechnique* CreateTechnique(const char* library, const char* technique, const char* constant, int& registerOut);
  // Writes four floats to an absolute pixel-stage register of the pass (nothing for -1
  // or a value that is not a finite number) and marks the pass's constants as changed.
  static void SetRegister4(VCompiledShaderPass* pass, int reg, const float values[4]);

  // The index of a pass class's constant in the compiled pass: the register number of
  // the entry of that name in the stage's constant table, or the pixel-stage sampler
  // index of the name; -1 when the pass has no such table or entry.
  static int FindPassConstant(VCompiledShaderPass* pass, const char* name, VPassConstantStage_e stage);
  // Looks up count constants in order into indices (every index -1 without a pass).
  static void FindPassConstants(VCompiledShaderPass* pass, const VPassConstantName_t* names, int count, int* indices);
  // Sets the four floats of one register of the stage's buffer (the register number a
  // lookup answered, counted from the buffer's first register) and widens the buffer's
  // modified range to include it; nothing for a register below 0 or a stage without a
  // buffer. These are per-object values: one that is not a finite number is written as 0.
  static void WritePassRegister(VCompiledShaderPass* pass, VPassConstantStage_e stage, int reg, float x, float y, float z, float w);
  // Puts the texture into the pass's sampler: nothing when the sampler index is below 0
  // or already holds that texture; otherwise the new texture is referenced and the old one
  // released.
  static void SetPassSampler(VCompiledShaderPass* pass, int sampler, VTextureObject* texture);
};
