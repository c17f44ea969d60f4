/*
 * Holds one primary technique per mesh surface, plus lists for the other pass types, and turns
 * them into draw call lists on demand. SetTechnique marks just the list of its own pass type as
 * stale; the next GetShaderAssignmentList for that type rebuilds it, and later calls return the
 * cached one. The set holds a counted reference to its mesh, taken when it is built or cloned and
 * given back in the destructor.
 */
#include "Vision/Renderer/VisShaderSet_cl.h"

#include "Vision/Animation/VDynamicMesh.h"

VisShaderSet_cl::~VisShaderSet_cl() {
  if (m_pMesh) m_pMesh->Release();
}

VisShaderSet_cl* VisShaderSet_cl::BuildForDynamicMesh(VDynamicMesh* pMesh, VCompiledTechnique* pTechnique) {
  if (!pMesh) return nullptr;
  VisShaderSet_cl* set = new VisShaderSet_cl();
  set->m_pMesh = pMesh;
  pMesh->AddRef();
  // Fixes the surface count: SetTechnique ignores indices beyond it and does not grow the list.
  set->m_Techniques.assign((size_t)pMesh->GetSurfaceCount(), VCompiledTechniquePtr(pTechnique));
  return set;
}

// The copy shares the technique objects. Cached draw calls are left out, so it builds its own
// lists on first request.
VisShaderSet_cl* VisShaderSet_cl::Clone() const {
  VisShaderSet_cl* set = new VisShaderSet_cl();
  set->m_pMesh = m_pMesh;
  if (m_pMesh) m_pMesh->AddRef();
  set->m_Techniques = m_Techniques;
  for (int p = 0; p < VPT_COUNT; ++p) set->m_OtherTechniques[p] = m_OtherTechniques[p];
  set->m_iLightingMask = m_iLightingMask;
  return set;
}

void VisShaderSet_cl::SetTechnique(int iSurface, VCompiledTechnique* pTechnique) { SetTechnique(iSurface, pTechnique, VPT_PrimaryOpaquePass); }

void VisShaderSet_cl::SetTechnique(int iSurface, VCompiledTechnique* pTechnique, VPassType_e ePassType) {
  if (iSurface < 0 || iSurface >= GetSurfaceCount() || ePassType < 0 || ePassType >= VPT_COUNT) return;
  if (ePassType == VPT_PrimaryOpaquePass) {
    m_Techniques[(size_t)iSurface] = pTechnique;
  } else {
    std::vector<VCompiledTechniquePtr>& list = m_OtherTechniques[ePassType];
    // Brings the list to the surface count on first use; later calls find that length already and
    // keep the other entries.
    list.resize(m_Techniques.size());
    list[(size_t)iSurface] = pTechnique;
  }
  m_bListValid[ePassType] = false;
}

VCompiledTechnique* VisShaderSet_cl::GetTechnique(int iSurface, VPassType_e ePassType) const {
  if (ePassType == VPT_PrimaryOpaquePass) return GetTechnique(iSurface);
  if (ePassType < 0 || ePassType >= VPT_COUNT) return nullptr;
  const std::vector<VCompiledTechniquePtr>& list = m_OtherTechniques[ePassType];
  // The bound is the list's own size, since it stays empty until a technique is set for this pass
  // type.
  return iSurface >= 0 && (size_t)iSurface < list.size() ? list[(size_t)iSurface].GetPtr() : nullptr;
}

int VisShaderSet_cl::GetShaderAssignmentList(const VisDrawCallInfo_t** ppList, VPassType_e ePassType) {
  if (ppList) *ppList = nullptr;
  if (ePassType < 0 || ePassType >= VPT_COUNT) return 0;
  std::vector<VisDrawCallInfo_t>& list = m_Lists[ePassType];
  if (!m_bListValid[ePassType]) {
    list.clear();
    const int submeshes = m_pMesh ? m_pMesh->GetSubmeshCount() : 0;
    // Three sub-meshes on surfaces 0, 1 and 1, with a technique on surface 1 alone, give two
    // calls, for sub-meshes 1 and 2.
    const int calls = submeshes > 0 ? submeshes : GetSurfaceCount();
    for (int i = 0; i < calls; ++i) {
      const int surface = submeshes > 0 ? m_pMesh->GetSubmeshSurface(i) : i;
      VCompiledTechnique* t = GetTechnique(surface, ePassType);
      VCompiledShaderPass* pass = t ? t->GetShader(0) : nullptr;
      if (!pass) continue;
      VisDrawCallInfo_t call;
      call.Set(i, m_pMesh ? m_pMesh->GetSurface(surface) : nullptr, pass);
      list.push_back(call);
    }
    m_bListValid[ePassType] = true;
  }
  if (ppList) *ppList = list.empty() ? nullptr : list.data();
  return (int)list.size();
}
