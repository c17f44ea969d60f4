/*
 * Supplies the stateless helpers from which the per-object callbacks of the character passes are
 * built. A callback typically turns the render item into an entity, the entity into its owning
 * character, and the character into constant values for alpha and hit flash. Other helpers decide
 * whether a draw is left out, or read alpha from a mesh-buffer object's record. Failed lookups
 * come back as null, false or a zero colour, so callers choose their own fallback.
 */
#include "Renderer/ShaderPasses/VCharacterPassCommon.h"

#include <cstring>
#include <strings.h>

#include "Characters/CMover.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
// One row of the attacked colour: the flag bit it answers, the bit that blocks it under
// the blocked rules (0: none), its colour and whether the colour is scaled (by the
// damage-effect rate under the rate rules, by 1 under the unit rules). First match wins;
// no match gives (0, 0, 0, 0).
struct AttackedRow_t {
  int m_iBit;
  int m_iBlockedBy;
  float m_fColor[3];
  bool m_bScaled;
};
// Row order is priority: flags 0x12 hold both red and grey, and red is returned.
const AttackedRow_t kAttackedRows[] = {
    {VCharacterPassCommon::SHADERFLAG_RED, 0, {1.0f, 0.0f, 0.0f}, true},
    {VCharacterPassCommon::SHADERFLAG_GREY, VCharacterPassCommon::SHADERFLAG_BLOCKGREY, {1.0f, 1.0f, 1.0f}, true},
    {VCharacterPassCommon::SHADERFLAG_FAINT, 0, {0.1f, 0.1f, 0.1f}, false},
};

// Per rule: whether the scale is the damage-effect rate, and whether blocking applies.
struct AttackedRule_t {
  bool m_bRate;
  bool m_bBlocked;
};
// Indexed directly by AttackedRule_e, so the rows must stay in the order of that enum.
const AttackedRule_t kAttackedRules[VCharacterPassCommon::ATTACKED_RULE_COUNT] = {
    {true, false},   // ATTACKED_RATE
    {true, true},    // ATTACKED_BLOCKED_RATE
    {false, false},  // ATTACKED_UNIT
    {false, true},   // ATTACKED_BLOCKED_UNIT
};
}  // namespace

int VCharacterPassCommon::ShaderFlagByte(const CMover& character) { return character.CShaderFlags::GetValue() & 0xFF; }

hkvVec4 VCharacterPassCommon::AttackedColor(const CMover& character, AttackedRule_e rule) {
  if (rule < 0 || rule >= ATTACKED_RULE_COUNT) return hkvVec4(0, 0, 0, 0);
  const AttackedRule_t& r = kAttackedRules[rule];
  const int flags = ShaderFlagByte(character);
  for (const AttackedRow_t& row : kAttackedRows) {
    if (!(flags & row.m_iBit)) continue;
    // A blocked row is passed over rather than ending the search: flags 0x26 under a blocked rule
    // drop grey and still give the faint (0.1, 0.1, 0.1).
    if (r.m_bBlocked && row.m_iBlockedBy && (flags & row.m_iBlockedBy)) continue;
    // The faint row ignores the rate; a red flash at rate 0.5 under a rate rule gives (0.5, 0, 0).
    const float s = !row.m_bScaled ? 1.0f : r.m_bRate ? character.GetDamageEffectRate() : 1.0f;
    return hkvVec4(row.m_fColor[0] * s, row.m_fColor[1] * s, row.m_fColor[2] * s, 0.0f);
  }
  return hkvVec4(0, 0, 0, 0);
}

VisBaseEntity_cl* VCharacterPassCommon::DrawnEntity(const VisRenderItem_t* pItem) {
  if (!pItem || !pItem->m_pObject) return nullptr;
  // The kind is tested before the cast, so objects of other kinds are turned away even if they
  // happen to be entities.
  if (pItem->m_iKind != VIS_RENDERITEM_ENTITY && pItem->m_iKind != VIS_RENDERITEM_ENTITYSUBMESH) return nullptr;
  return vdynamic_cast<VisBaseEntity_cl>(pItem->m_pObject);
}

CMover* VCharacterPassCommon::OwnerCharacter(VisBaseEntity_cl* pEntity) {
  if (!pEntity) return nullptr;
  if (CMover* m = vdynamic_cast<CMover>(pEntity)) return m;
  // Looks one level up only: an entity attached to something that is itself attached to a
  // character has no owner here.
  VisObject3D_cl* parent = pEntity->GetParent();
  return parent ? vdynamic_cast<CMover>(parent) : nullptr;
}

hkvVec4 VCharacterPassCommon::CharacterAlpha(const CMover& character) {
  const float a = character.GetGlobalAlpha();
  return hkvVec4(a, a, a, 0.0f);
}

bool VCharacterPassCommon::IsOutlinePass(const VCompiledShaderPass* pPass) {
  // "line" in any letter case, without a lower-cased copy of the name.
  const char* name = pPass ? pPass->GetName() : nullptr;
  if (!name) return false;
  // Tries every start position, so the match may sit anywhere: "Outline" matches, and so does
  // "Linear". Near the end of the name the comparison stops at the terminator.
  for (const char* p = name; *p; ++p)
    if (strncasecmp(p, "line", 4) == 0) return true;
  return false;
}

bool VCharacterPassCommon::SkipsOutline(const VCompiledShaderPass* pPass, const CMover& character) {
  return !character.IsOutlineRendering() && IsOutlinePass(pPass);
}

bool VCharacterPassCommon::IsInvisibleSurface(const VisRenderItem_t* pItem) {
  const VisSurface_cl* surface = pItem ? pItem->m_pSurface : nullptr;
  // This comparison is case-sensitive, unlike the outline test above.
  return surface && std::strcmp(surface->GetName(), "invisible") == 0;
}

bool VCharacterPassCommon::MeshBufferRecordAlpha(const VisRenderItem_t* pItem, float& alpha) {
  if (!pItem || pItem->m_iKind != VIS_RENDERITEM_MESHBUFFEROBJECT || !pItem->m_pObject) return false;
  const VisMeshBufferObject_cl* object = vdynamic_cast<VisMeshBufferObject_cl>(pItem->m_pObject);
  const void* record = object ? object->GetUserData() : nullptr;
  if (!record) return false;
  // Skips four 32-bit words, so the float is read from bytes 16 to 19 and the record must be at
  // least 20 bytes long. On the false paths alpha keeps the caller's value.
  std::memcpy(&alpha, static_cast<const char*>(record) + 4 * sizeof(uint32_t), sizeof(float));
  return true;
}

void VCharacterPassCommon::WriteLightVector(VCompiledShaderPass* pPass, int reg) {
  if (reg < 0) return;
  const hkvVec3& l = VQuenvarelSceneManager::GetInstance()->GetLightDiretion();
  Write(pPass, PASSCONSTANT_VERTEX, reg, l, 0.0f);
}

bool VCharacterPassCommon::TakeSocksTextureParam(VCompiledShaderPass* pPass, const char* szName) {
  if (!pPass || !szName || strcasecmp(szName, "SocksTexture") != 0) return false;
  const VShaderConstantBuffer* pixel = pPass->GetConstantBuffer(PASSCONSTANT_PIXEL);
  const VShaderConstantTableEntry_t* e = pixel ? pixel->m_Table.FindByName(szName) : nullptr;
  // Returning false lets the calling pass hand the parameter on to the engine's own handling.
  if (!e) return false;
  pPass->SetSamplerTextureType(e->m_iRegisterIndex, 4);
  return true;
}
