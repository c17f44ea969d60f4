// A shader set: the technique each surface of a mesh is drawn with. An entity
// may have its own set (VisBaseEntity_cl::SetShaderSet) instead of its mesh's.
// Recorded: the headless renderer keeps the techniques and draws nothing with them.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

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

  // The draw calls of the set: for every sub-mesh of the mesh (every surface of a mesh
  // without sub-meshes) whose surface has a technique with a pass, the sub-mesh, the
  // mesh's surface and the technique's first pass. Answers the count (0: nothing to draw).
  int GetShaderAssignmentList(const VisDrawCallInfo_t*& pList) const;
  // Flags of the set; bits 0 to 2 ask for light-grid lighting.
  int GetFlags() const { return m_iFlags; }
  void SetFlags(int flags) { m_iFlags = flags; }

 private:
  VDynamicMesh* m_pMesh = nullptr;  // referenced
  std::vector<VCompiledTechniquePtr> m_Techniques;
  int m_iFlags = 0;
  mutable std::vector<VisDrawCallInfo_t> m_Assignments;
  mutable bool m_bAssignmentsBuilt = false;
};

typedef VSmartPtr<VisShaderSet_cl> VisShaderSetPtr;
