#include "Renderer/Surfaces/VKeepSurfaces.h"

#include <cstring>

#include "Plugin/CDebugLog.h"

VKeepSurfaces* VKeepSurfaces::GetInstance() {
  static VKeepSurfaces s_Instance;
  return &s_Instance;
}

VKeepSurfaces::~VKeepSurfaces() { Cleanup(); }

void VKeepSurfaces::Set(VisSurface_cl* pSurface) {
  if (!pSurface || Get(pSurface)) return;
  VCompiledEffect* effect = pSurface->GetEffect();
  if (!effect || !effect->HasSourceEffect()) return;
  auto info = std::make_unique<VSurfaceInfo>();
  info->m_spSurface = pSurface;
  info->m_sEffectName = effect->GetSourceEffectName();
  // Surfaces of one effect are all given back the parameters of the first one kept.
  const VSurfaceInfo* same = IsEffect(info->m_sEffectName.AsChar());
  info->m_sEffectParams = same ? same->m_sEffectParams.AsChar() : effect->GetParamString();
  info->m_iEffectFlags = effect->GetCreationFlags();
  info->m_iDepthWrite = pSurface->GetDepthWrite();
  info->m_iTransparency = pSurface->GetTransparency();
  info->m_iLightingMode = pSurface->GetLightingMode();
  info->m_spTechnique = pSurface->GetTechnique();
  CDebugLog::GetInstance()->ShowLog(1, "Function Call(VKeepSurfaces::Set) : Alloc VSurfaceInfo(%p, %s, %s)", (void*)pSurface,
                                    info->m_sEffectName.AsChar(), info->m_sEffectParams.AsChar());
  m_BySurface[pSurface] = info.get();
  m_Records.push_back(std::move(info));
}

VSurfaceInfo* VKeepSurfaces::Get(VisSurface_cl* pSurface) const {
  auto it = m_BySurface.find(pSurface);
  return it == m_BySurface.end() ? nullptr : it->second;
}

void VKeepSurfaces::Remove(VisSurface_cl* pSurface) {
  for (auto it = m_Records.begin(); it != m_Records.end(); ++it) {
    if ((*it)->m_spSurface.GetPtr() != pSurface) continue;
    CDebugLog::GetInstance()->ShowLog(1, "Function Call(VKeepSurfaces::Remove) : De-Alloc VSurfaceInfo(%p, %s, %s)", (void*)pSurface,
                                      (*it)->m_sEffectName.AsChar(), (*it)->m_sEffectParams.AsChar());
    m_BySurface.erase(pSurface);
    m_Records.erase(it);
    return;
  }
}

VSurfaceInfo* VKeepSurfaces::IsEffect(const char* szName) const {
  if (!szName) return nullptr;
  for (const auto& r : m_Records)
    if (std::strcmp(r->m_sEffectName.AsChar(), szName) == 0) return r.get();
  return nullptr;
}

void VKeepSurfaces::Cleanup() {
  m_BySurface.clear();
  m_Records.clear();
}
