// A shader set: the technique each surface of a mesh is drawn with. An entity
// may have its own set (VisBaseEntity_cl::SetShaderSet) instead of its mesh's.
// Recorded: the headless renderer keeps the techniques and draws nothing with them.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

class VDynamicMesh;

// The passes a shader set assigns techniques for.
enum VPassType_e {
  VPT_PrimaryOpaquePass = 0,
  VPT_SecondaryOpaquePass = 1,
  VPT_TransparentPass = 2,
  VPT_Auto = 3,
  VPT_COUNT = 4,
};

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
  // The technique of a surface for another pass type (the primary pass is SetTechnique's).
  void SetTechnique(int iSurface, VCompiledTechnique* pTechnique, VPassType_e ePassType);
  VCompiledTechnique* GetTechnique(int iSurface, VPassType_e ePassType) const;

  // The draw calls of a pass type (recorded drawing): per sub-mesh of the mesh (per
  // surface when it has none) whose surface has a technique for that pass, the
  // sub-mesh, the mesh's surface and the technique's first pass. The list stays valid
  // until a technique of the set changes; *ppList is null for an empty list.
  int GetShaderAssignmentList(const VisDrawCallInfo_t** ppList, VPassType_e ePassType = VPT_PrimaryOpaquePass);
  // The set's lighting bits (mask 7: the lighting its techniques take; 0 none).
  unsigned int GetLightingMask() const { return m_iLightingMask; }
  void SetLightingMask(unsigned int iMask) { m_iLightingMask = iMask & 7u; }

 private:
  VDynamicMesh* m_pMesh = nullptr;  // referenced
  std::vector<VCompiledTechniquePtr> m_Techniques;                  // the primary pass's
  std::vector<VCompiledTechniquePtr> m_OtherTechniques[VPT_COUNT];  // other pass types, made on first use
  std::vector<VisDrawCallInfo_t> m_Lists[VPT_COUNT];
  bool m_bListValid[VPT_COUNT] = {false, false, false, false};
  unsigned int m_iLightingMask = 0;
};

typedef VSmartPtr<VisShaderSet_cl> VisShaderSetPtr;
