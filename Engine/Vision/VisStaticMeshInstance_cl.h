// A placed instance of a static mesh: an object of the scene with a place, a
// mesh file, a collision bitmask and components. The game lists the instances of
// the scene and disposes of them at the scene's unload and at shut-down; hold one
// across frames by its weak handle (VisStaticMeshInstanceWeakRef).
#pragma once

#include <vector>

#include "Base/VString.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisObject3D_cl.h"

// One sub-mesh of a placed static mesh with the instance's own surface (a copy of
// the model's: changing its base texture changes only this instance).
class VISION_APIFUNC VisStaticSubmeshInstance_cl {
 public:
  explicit VisStaticSubmeshInstance_cl(VisSurface_cl* pSurface) : m_spSurface(pSurface) {}
  VisSurface_cl* GetSurface() const { return m_spSurface.GetPtr(); }

 private:
  VisSurfacePtr m_spSurface;
};

class VISION_APIFUNC VisStaticMeshInstance_cl : public VisObject3D_cl {
 public:
  VisStaticMeshInstance_cl() = default;
  ~VisStaticMeshInstance_cl() override;

  // A new instance of the mesh file at the place, listed by the game. A ".model" file
  // that exists gives the instance its sub-meshes, each with a copy of its surface.
  static VisStaticMeshInstance_cl* Create(const char* szMeshFile, const hkvVec3& vPos, const char* szKey = nullptr);

  int GetSubmeshInstanceCount() const { return (int)m_Submeshes.size(); }
  VisStaticSubmeshInstance_cl* GetSubmeshInstance(int i) const {
    return i >= 0 && i < GetSubmeshInstanceCount() ? const_cast<VisStaticSubmeshInstance_cl*>(&m_Submeshes[(size_t)i]) : nullptr;
  }

  const char* GetMeshFileName() const { return m_sMeshFile.AsChar(); }
  void SetMeshFileName(const char* file) { m_sMeshFile = file ? file : ""; }
  // The bitmask of the collision layers the instance takes part in.
  void SetCollisionBitmask(unsigned int mask) { m_iCollisionBitmask = mask; }
  unsigned int GetCollisionBitmask() const { return m_iCollisionBitmask; }

  // Takes the instance out of the game: its components come off, its weak
  // references are cleared; it is destroyed with its last reference.
  void DisposeObject();
  bool IsDisposed() const { return IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED); }

  V_DECLARE_DYNCREATE(VisStaticMeshInstance_cl)

 private:
  VString m_sMeshFile;
  unsigned int m_iCollisionBitmask = 0xFFFFFFFFu;
  std::vector<VisStaticSubmeshInstance_cl> m_Submeshes;
};

typedef VSmartPtr<VisStaticMeshInstance_cl> VisStaticMeshInstancePtr;
typedef VWeakRef<VisStaticMeshInstance_cl> VisStaticMeshInstanceWeakRef;
