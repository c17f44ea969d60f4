/*
 * Builds one surface per mesh surface in the mesh's order, so indices match; a null mesh leaves
 * the list empty.
 */
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"

#include "Vision/Animation/VDynamicMesh.h"

VisSurfaceTextureSet_cl::VisSurfaceTextureSet_cl(VDynamicMesh* pMesh, bool bCopy) : m_spMesh(pMesh) {
  for (int i = 0; pMesh && i < pMesh->GetSurfaceCount(); ++i) {
    VisSurface_cl* s = pMesh->GetSurface(i);
    m_Surfaces.emplace_back(bCopy ? s->Clone() : new VisSurface_cl(s->GetName()));
  }
}

VisSurfaceTextureSet_cl::~VisSurfaceTextureSet_cl() = default;
