/*
 * Stores surface material state in one list that owns the records, with two indexes pointing into
 * it: a map by surface and, per effect name, a linked chain through the records. Saving appends to
 * the list and then enters the record in both indexes; removal unlinks it from both before freeing
 * it. The three containers must change together, or an index would point at a freed record.
 */
#include "Renderer/Surfaces/VKeepSurfaces.h"

#include "Plugin/CDebugLog.h"

VKeepSurfaces* VKeepSurfaces::GetInstance() {
  static VKeepSurfaces s_Instance;
  return &s_Instance;
}

VKeepSurfaces::~VKeepSurfaces() { Cleanup(); }

void VKeepSurfaces::Set(VisSurface_cl* pSurface) {
  if (!pSurface || Get(pSurface)) return;
  VCompiledEffect* effect = pSurface->GetEffect();
  // Such a surface gets no record, so a later Get returns null for it.
  if (!effect || !effect->HasSourceEffect()) return;
  const char* name = effect->GetSourceEffectName();
  // Surfaces of one effect are all given back the parameters of the first one kept.
  const VSurfaceInfo* same = IsEffect(name);
  const VString params = same ? same->m_sEffectParams.AsChar() : effect->GetParamString();
  // List nodes stay in place as others come and go, so the stored iterators and the chain's raw
  // pointers remain valid.
  const auto it = m_Records.emplace(m_Records.end(), pSurface, name);
  VSurfaceInfo& info = it->m_Info;
  info.m_sEffectParams = params;
  info.m_iEffectFlags = effect->GetCreationFlags();
  info.m_iDepthWrite = pSurface->GetDepthWrite();
  info.m_iTransparency = pSurface->GetTransparency();
  info.m_iLightingMode = pSurface->GetLightingMode();
  info.m_spTechnique = pSurface->GetTechnique();
  m_BySurface.emplace(pSurface, it);
  // Creates an empty chain for the first record of a name, which then becomes both first and last.
  NameChain& chain = m_ByName[info.m_sEffectName.str()];
  it->m_pPrevSameName = chain.m_pLast;
  if (chain.m_pLast) chain.m_pLast->m_pNextSameName = &*it;
  else chain.m_pFirst = &*it;
  chain.m_pLast = &*it;
  CDebugLog::GetInstance()->ShowLog(1, "Function Call(VKeepSurfaces::Set) : Alloc VSurfaceInfo(%p, %s, %s)", (void*)pSurface,
                                    info.m_sEffectName.AsChar(), info.m_sEffectParams.AsChar());
}

VSurfaceInfo* VKeepSurfaces::Get(VisSurface_cl* pSurface) const {
  auto it = m_BySurface.find(pSurface);
  return it == m_BySurface.end() ? nullptr : &it->second->m_Info;
}

void VKeepSurfaces::Remove(VisSurface_cl* pSurface) {
  auto found = m_BySurface.find(pSurface);
  if (found == m_BySurface.end()) return;
  const std::list<Node>::iterator it = found->second;
  Node& node = *it;
  CDebugLog::GetInstance()->ShowLog(1, "Function Call(VKeepSurfaces::Remove) : De-Alloc VSurfaceInfo(%p, %s, %s)", (void*)pSurface,
                                    node.m_Info.m_sEffectName.AsChar(), node.m_Info.m_sEffectParams.AsChar());
  auto chain = m_ByName.find(node.m_Info.m_sEffectName.str());
  // Removing B from A, B, C links A to C; with no neighbour on a side, the chain's own end moves
  // instead.
  if (node.m_pPrevSameName) node.m_pPrevSameName->m_pNextSameName = node.m_pNextSameName;
  else chain->second.m_pFirst = node.m_pNextSameName;
  if (node.m_pNextSameName) node.m_pNextSameName->m_pPrevSameName = node.m_pPrevSameName;
  else chain->second.m_pLast = node.m_pPrevSameName;
  // An empty chain must go, since IsEffect dereferences the first record of any chain it finds.
  if (!chain->second.m_pFirst) m_ByName.erase(chain);
  m_BySurface.erase(found);
  // Comes last because node and the iterator refer to this record until here.
  m_Records.erase(it);
}

VSurfaceInfo* VKeepSurfaces::IsEffect(const char* szName) const {
  if (!szName) return nullptr;
  auto it = m_ByName.find(std::string_view(szName));
  return it == m_ByName.end() ? nullptr : &it->second.m_pFirst->m_Info;
}

void VKeepSurfaces::Cleanup() {
  m_BySurface.clear();
  m_ByName.clear();
  m_Records.clear();
}
