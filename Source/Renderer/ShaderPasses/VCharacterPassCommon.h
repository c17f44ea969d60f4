// What the character pass classes share: the owner character of a drawn entity, the
// attacked-colour rules, the outline and invisible-surface tests, the character's
// alpha, the alpha of a mesh-buffer object's user record, and writing a register.
#pragma once

#include "Base/hkvMath.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

class CMover;
class VisBaseEntity_cl;

class VCharacterPassCommon {
 public:
  // The four variants of the attacked colour. The rate rules scale the red and grey
  // flashes by the character's damage-effect rate, the unit rules show them at 1; the
  // blocked rules drop the grey flash while bit 0x04 is set.
  enum AttackedRule_e { ATTACKED_RATE = 0, ATTACKED_BLOCKED_RATE, ATTACKED_UNIT, ATTACKED_BLOCKED_UNIT, ATTACKED_RULE_COUNT };
  // Bits of a character's shader flag byte.
  enum { SHADERFLAG_GREY = 0x02, SHADERFLAG_BLOCKGREY = 0x04, SHADERFLAG_RED = 0x10, SHADERFLAG_FAINT = 0x20 };

  // The attacked colour of a character by a rule (w 0).
  static hkvVec4 AttackedColor(const CMover& character, AttackedRule_e rule);
  // The flag byte the passes read from a character's shader flags.
  static int ShaderFlagByte(const CMover& character);

  // The drawn entity (kinds 1 and 7), null for another object or kind.
  static VisBaseEntity_cl* DrawnEntity(const VisRenderItem_t* pItem);
  // The entity itself when it is a character, else its parent when that is one, else null.
  static CMover* OwnerCharacter(VisBaseEntity_cl* pEntity);
  // (a, a, a, 0) with the character's global alpha.
  static hkvVec4 CharacterAlpha(const CMover& character);

  // Whether the pass draws outlines: its name contains "line" in any letter case.
  static bool IsOutlinePass(const VCompiledShaderPass* pPass);
  // Whether an outline pass leaves the character out (it renders no outlines).
  static bool SkipsOutline(const VCompiledShaderPass* pPass, const CMover& character);
  // Whether a sub-mesh draw's surface is named "invisible".
  static bool IsInvisibleSurface(const VisRenderItem_t* pItem);

  // For a mesh-buffer object draw (kind 4) whose object carries a user record: true, and
  // the record's fifth 32-bit word read as a float in alpha.
  static bool MeshBufferRecordAlpha(const VisRenderItem_t* pItem, float& alpha);

  // Writes (x, y, z, w) into one register of the pass (nothing for a register below 0).
  static void Write(VCompiledShaderPass* pPass, VPassConstantStage_e stage, int reg, const hkvVec4& v) {
    VShaderConstantHelper::WritePassRegister(pPass, stage, reg, v.x, v.y, v.z, v.w);
  }
  static void Write(VCompiledShaderPass* pPass, VPassConstantStage_e stage, int reg, const hkvVec3& v, float w) {
    VShaderConstantHelper::WritePassRegister(pPass, stage, reg, v.x, v.y, v.z, w);
  }
  static void Write(VCompiledShaderPass* pPass, VPassConstantStage_e stage, int reg, float x, float y, float z, float w) {
    VShaderConstantHelper::WritePassRegister(pPass, stage, reg, x, y, z, w);
  }
  // The scene manager's light direction (x, y, z, 0) into a vertex-stage register.
  static void WriteLightVector(VCompiledShaderPass* pPass, int reg);

  // The "SocksTexture" parameter of the body and corrupt-skin passes: for that name (any
  // letter case) with an entry among the pixel-stage constants, the sampler with the
  // entry's register number takes its texture from the surface (kind 4); true then.
  static bool TakeSocksTextureParam(VCompiledShaderPass* pPass, const char* szName);
};

// The indices a pass class looks up, with the table of names they come from (member order).
template <int N>
struct VPassConstantIndices {
  int m_iIndex[N];
  VPassConstantIndices() {
    for (int& i : m_iIndex) i = -1;
  }
  void Find(VCompiledShaderPass* pPass, const VPassConstantName_t (&names)[N]) { VShaderConstantHelper::FindPassConstants(pPass, names, N, m_iIndex); }
  int operator[](int i) const { return m_iIndex[i]; }
};
