/*
 * Stores one record per surface, found by linear search on the surface pointer or the effect name;
 * the records are owned here, and callers get plain pointers to them.
 */
#include "Renderer/VKeepSurfaces.h"

#include <algorithm>
#include <cstring>

#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisSurface_cl.h"

VKeepSurfaces& VKeepSurfaces::GetInstance() {
  static VKeepSurfaces s_instance;
  return s_instance;
}

VKeepSurfaces::~VKeepSurfaces() { Cleanup(); }

VSurfaceInfo* VKeepSurfaces::Get(VisSurface_cl* pSurface) const {
  // The pointer stays valid while other records are added, since the vector moves the owning
  // pointers and not the records; Remove and Cleanup end its life.
  for (const auto& r : m_Records)
    if (r->m_pSurface == pSurface) return r.get();
  return nullptr;
}

VSurfaceInfo* VKeepSurfaces::IsEffect(const char* szName) const {
  if (!szName) return nullptr;
  for (const auto& r : m_Records)
    if (strcmp(r->m_sEffectName.AsChar(), szName) == 0) return r.get();
  return nullptr;
}

void VKeepSurfaces::Set(VisSurface_cl* pSurface) {
  // A second call must not replace the record, because by then the surface may already carry the
  // changed state.
  if (!pSurface || Get(pSurface)) return;
  // Only a surface whose shader effect came from an effect resource is kept.
  const char* effect = pSurface->GetEffectName();
  if (!effect || !*effect) return;
  auto r = std::make_unique<VSurfaceInfo>();
  r->m_pSurface = pSurface;
  r->m_sEffectName = effect;
  // Searched before the new record joins the list, so a hit is an earlier record, whose parameter
  // text is then shared by name.
  const VSurfaceInfo* same = IsEffect(effect);
  r->m_sEffectParams = same ? same->m_sEffectParams.AsChar() : pSurface->GetParamText();
  r->m_iEffectFlags = pSurface->GetEffectFlags();
  r->m_iDepthWrite = pSurface->GetDepthWrite();
  r->m_iTransparency = pSurface->GetTransparency();
  r->m_iDepthTest = pSurface->GetDepthTest();
  r->m_pTechnique = pSurface->GetTechnique();
  CDebugLog::GetInstance()->ShowLog(1, "Function Call(VKeepSurfaces::Set) : Alloc VSurfaceInfo(%p, %s, %s)", (void*)pSurface,
                                    r->m_sEffectName.AsChar(), r->m_sEffectParams.AsChar());
  m_Records.push_back(std::move(r));
}

void VKeepSurfaces::Remove(VisSurface_cl* pSurface) {
  auto it = std::find_if(m_Records.begin(), m_Records.end(), [&](const std::unique_ptr<VSurfaceInfo>& r) { return r->m_pSurface == pSurface; });
  if (it == m_Records.end()) return;
  // Logged before the erase, which destroys the strings being printed.
  CDebugLog::GetInstance()->ShowLog(1, "Function Call(VKeepSurfaces::Remove) : De-Alloc VSurfaceInfo(%p, %s, %s)", (void*)pSurface,
                                    (*it)->m_sEffectName.AsChar(), (*it)->m_sEffectParams.AsChar());
  m_Records.erase(it);
}

void VKeepSurfaces::Cleanup() { m_Records.clear(); }
