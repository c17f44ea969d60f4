// A set of surfaces an entity is drawn with instead of its mesh's own (the
// entity's custom texture set): copies of the mesh's surfaces, changed freely. A
// set for a mesh without surfaces has no surface list; its default textures (a
// surface of its own, "Default") stand for every surface.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Renderer/VisSurface_cl.h"

class VDynamicMesh;

class VISION_APIFUNC VisSurfaceTextureSet_cl : public VRefCounter {
 public:
  // Copies of every surface of the mesh (bCopy false: the same, empty surfaces by name).
  VisSurfaceTextureSet_cl(VDynamicMesh* pMesh, bool bCopy);
  ~VisSurfaceTextureSet_cl() override;
  VDynamicMesh* GetMesh() const { return m_spMesh.GetPtr(); }
  int GetSurfaceCount() const { return (int)m_Surfaces.size(); }
  VisSurface_cl* GetSurface(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_Surfaces[(size_t)i].GetPtr() : nullptr; }
  const std::vector<VisSurfacePtr>& GetSurfaces() const { return m_Surfaces; }
  // The textures the set gives where it has no surface list.
  VisSurface_cl* GetDefaultTextures() { return &m_DefaultTextures; }

 private:
  // Held: the set is made for this mesh and tells it by its address, which a mesh let go of
  // (a purge) could hand to another. The mesh holds no reference back; an entity's set goes
  // when its mesh changes.
  VSmartPtr<VDynamicMesh> m_spMesh;
  std::vector<VisSurfacePtr> m_Surfaces;
  VisSurface_cl m_DefaultTextures{"Default"};
};

typedef VSmartPtr<VisSurfaceTextureSet_cl> VisSurfaceTextureSetPtr;
