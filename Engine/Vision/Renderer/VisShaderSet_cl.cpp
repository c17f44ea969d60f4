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
  set->m_Techniques.assign((size_t)pMesh->GetSurfaceCount(), VCompiledTechniquePtr(pTechnique));
  return set;
}

VisShaderSet_cl* VisShaderSet_cl::Clone() const {
  VisShaderSet_cl* set = new VisShaderSet_cl();
  set->m_pMesh = m_pMesh;
  if (m_pMesh) m_pMesh->AddRef();
  set->m_Techniques = m_Techniques;
  set->m_iFlags = m_iFlags;
  return set;
}

void VisShaderSet_cl::SetTechnique(int iSurface, VCompiledTechnique* pTechnique) {
  if (iSurface >= 0 && iSurface < GetSurfaceCount()) m_Techniques[(size_t)iSurface] = pTechnique;
  m_bAssignmentsBuilt = false;
}

int VisShaderSet_cl::GetShaderAssignmentList(const VisDrawCallInfo_t*& pList) const {
  if (!m_bAssignmentsBuilt) {
    m_bAssignmentsBuilt = true;
    m_Assignments.clear();
    if (m_pMesh) {
      const int submeshes = m_pMesh->GetSubmeshCount();
      const int count = submeshes > 0 ? submeshes : GetSurfaceCount();
      for (int i = 0; i < count; ++i) {
        const int surface = submeshes > 0 ? m_pMesh->GetSubmeshSurface(i) : i;
        VCompiledTechnique* t = GetTechnique(surface);
        VCompiledShaderPass* pass = t ? t->GetShader(0) : nullptr;
        if (!pass) continue;
        VisDrawCallInfo_t call;
        call.Set(i, m_pMesh->GetSurface(surface), pass);
        m_Assignments.push_back(call);
      }
    }
  }
  pList = m_Assignments.empty() ? nullptr : m_Assignments.data();
  return (int)m_Assignments.size();
}
