// A shader set: the technique each surface of a mesh is drawn with. An entity
// may have its own set (VisBaseEntity_cl::SetShaderSet) instead of its mesh's.
// Recorded: the headless renderer keeps the techniques and draws nothing with them.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class VDynamicMesh;

class VISION_APIFUNC VisShaderSet_cl : public VRefCounter {
 public:
  VisShaderSet_cl() = default;
  ~VisShaderSet_cl() override;

  // A set for the mesh with the technique on every surface (null technique: the
  // surfaces are listed without one); null without a mesh.
  static VisShaderSet_cl* BuildForDynamicMesh(VDynamicMesh* pMesh, VCompiledTechnique* pTechnique);
  // A copy with the same techniques.
  VisShaderSet_cl* Clone() const;

  VDynamicMesh* GetMesh() const { return m_pMesh; }
  int GetSurfaceCount() const { return (int)m_Techniques.size(); }
  VCompiledTechnique* GetTechnique(int iSurface) const {
    return iSurface >= 0 && iSurface < GetSurfaceCount() ? m_Techniques[(size_t)iSurface].GetPtr() : nullptr;
  }
  void SetTechnique(int iSurface, VCompiledTechnique* pTechnique);

 private:
  VDynamicMesh* m_pMesh = nullptr;  // referenced
  std::vector<VCompiledTechniquePtr> m_Techniques;
};

typedef VSmartPtr<VisShaderSet_cl> VisShaderSetPtr;
