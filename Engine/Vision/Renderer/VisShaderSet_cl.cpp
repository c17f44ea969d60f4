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
  return set;
}

void VisShaderSet_cl::SetTechnique(int iSurface, VCompiledTechnique* pTechnique) {
  if (iSurface >= 0 && iSurface < GetSurfaceCount()) m_Techniques[(size_t)iSurface] = pTechnique;
}
