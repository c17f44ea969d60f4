/*
 * Passes effect flags to one installed function, kept in a file-wide pointer; until it is
 * installed, Set answers false, as it does for a null entity or a flag out of range.
 */
#include "Renderer/EntityEffects/VPostEffectFlags.h"

namespace {
VPostEffectFlags::PFN_SetFlag s_pfnSetFlag = nullptr;
}  // namespace

void VPostEffectFlags::SetFlagFunction(PFN_SetFlag pfn) { s_pfnSetFlag = pfn; }

VPostEffectFlags::PFN_SetFlag VPostEffectFlags::GetFlagFunction() { return s_pfnSetFlag; }

bool VPostEffectFlags::Set(VisBaseEntity_cl* pEntity, ePostEffectFlag eFlag, bool bValue) {
  if (!pEntity || !s_pfnSetFlag || eFlag < 0 || eFlag >= POSTEFFECT_FLAG_COUNT) return false;
  return s_pfnSetFlag(pEntity, eFlag, bValue);
}
