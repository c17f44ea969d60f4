// A placed instance of a static mesh: an object of the scene with a place, a
// mesh file, a collision bitmask and components. The game lists the instances of
// the scene and disposes of them at the scene's unload and at shut-down; hold one
// across frames by its weak handle (VisStaticMeshInstanceWeakRef).
#pragma once

#include <memory>
#include <vector>

#include "Base/VString.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisObject3D_cl.h"

class VisStaticMeshInstance_cl;

// One sub-mesh of a placed static mesh: it belongs to its mesh instance and lives
// as long as it, and draws with the instance's own surface (a copy of the model's:
// changing its base texture changes only this instance; none for an instance whose
// sub-meshes were only counted).
class VISION_APIFUNC VisStaticSubmeshInstance_cl {
 public:
  VisStaticSubmeshInstance_cl(VisStaticMeshInstance_cl* pOwner, int iIndex, VisSurface_cl* pSurface = nullptr)
      : m_pOwner(pOwner), m_iIndex(iIndex), m_spSurface(pSurface) {}
  VisStaticMeshInstance_cl* GetMeshInstance() const { return m_pOwner; }
  int GetSubmeshIndex() const { return m_iIndex; }
  VisSurface_cl* GetSurface() const { return m_spSurface.GetPtr(); }

 private:
  VisStaticMeshInstance_cl* m_pOwner;
  int m_iIndex;
  VisSurfacePtr m_spSurface;
};

// An ordered list of sub-mesh instances gathered for drawing (not held).
class VISION_APIFUNC VisStaticGeometryInstanceCollection_cl {
 public:
  explicit VisStaticGeometryInstanceCollection_cl(int initialSize = 0, int growBy = 256) : m_iGrowBy(growBy) {
    if (initialSize > 0) m_Entries.reserve((size_t)initialSize);
  }
  void AppendEntry(VisStaticSubmeshInstance_cl* p) {
    if (p) m_Entries.push_back(p);
  }
  void Clear() { m_Entries.clear(); }
  int GetNumEntries() const { return (int)m_Entries.size(); }
  VisStaticSubmeshInstance_cl* GetEntry(int i) const { return i >= 0 && i < GetNumEntries() ? m_Entries[(size_t)i] : nullptr; }
  int GetGrowBy() const { return m_iGrowBy; }

 private:
  std::vector<VisStaticSubmeshInstance_cl*> m_Entries;
  int m_iGrowBy;
};

class VISION_APIFUNC VisStaticMeshInstance_cl : public VisObject3D_cl {
 public:
  VisStaticMeshInstance_cl() = default;
  ~VisStaticMeshInstance_cl() override;

  // A new instance of the mesh file at the place, listed by the game. A ".model" file
  // that exists gives the instance its sub-meshes, each with a copy of its surface.
  static VisStaticMeshInstance_cl* Create(const char* szMeshFile, const hkvVec3& vPos, const char* szKey = nullptr);

  const char* GetMeshFileName() const { return m_sMeshFile.AsChar(); }
  void SetMeshFileName(const char* file) { m_sMeshFile = file ? file : ""; }
  // The bitmask of the collision layers the instance takes part in.
  void SetCollisionBitmask(unsigned int mask) { m_iCollisionBitmask = mask; }
  unsigned int GetCollisionBitmask() const { return m_iCollisionBitmask; }

  // Its sub-mesh instances, without surfaces (a count is bounded to 0..256; none until
  // set, unless a model file gave them).
  void SetSubmeshCount(int n);
  int GetSubmeshInstanceCount() const { return (int)m_Submeshes.size(); }
  VisStaticSubmeshInstance_cl* GetSubmeshInstance(int i) const {
    return i >= 0 && i < GetSubmeshInstanceCount() ? m_Submeshes[(size_t)i].get() : nullptr;
  }
  // The instance's flag word, which its sub-mesh instances' draws read (0 by default).
  void SetInstanceFlags(unsigned int flags) { m_iInstanceFlags = flags; }
  unsigned int GetInstanceFlags() const { return m_iInstanceFlags; }

  // Takes the instance out of the game: its components come off, its weak
  // references are cleared; it is destroyed with its last reference.
  void DisposeObject();
  bool IsDisposed() const { return IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED); }

  V_DECLARE_DYNCREATE(VisStaticMeshInstance_cl)

 private:
  VString m_sMeshFile;
  unsigned int m_iCollisionBitmask = 0xFFFFFFFFu;
  unsigned int m_iInstanceFlags = 0;
  std::vector<std::unique_ptr<VisStaticSubmeshInstance_cl>> m_Submeshes;
};

typedef VSmartPtr<VisStaticMeshInstance_cl> VisStaticMeshInstancePtr;
typedef VWeakRef<VisStaticMeshInstance_cl> VisStaticMeshInstanceWeakRef;
