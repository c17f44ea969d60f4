/*
 * Creates static mesh instances, fills their submesh lists and takes them out of the world again.
 * Create builds an instance from a mesh file and enters it in the game's list; DisposeObject
 * undoes that entry.
 */
#include "Vision/VisStaticMeshInstance_cl.h"

#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "Base/VPathHelper.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/VisGame_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VisStaticMeshInstance_cl, VisObject3D_cl, &Vision::GetEngineModule())

VisStaticMeshInstance_cl::~VisStaticMeshInstance_cl() = default;

void VisStaticMeshInstance_cl::SetSubmeshCount(int n) {
  // Clamped to 0 to 256. The existing submeshes are dropped and new ones made even if the count is
  // unchanged.
  n = n < 0 ? 0 : (n > 256 ? 256 : n);
  m_Submeshes.clear();
  for (int i = 0; i < n; ++i) m_Submeshes.push_back(std::make_unique<VisStaticSubmeshInstance_cl>(this, i));
}

VisStaticMeshInstance_cl* VisStaticMeshInstance_cl::Create(const char* szMeshFile, const hkvVec3& vPos, const char* szKey) {
  VisStaticMeshInstancePtr instance = new VisStaticMeshInstance_cl();
  instance->SetMeshFileName(szMeshFile);
  instance->SetPosition(vPos);
  instance->SetObjectKey(szKey ? szKey : "");
  // A name without the "model" extension, or a missing or unloadable file, is no failure: the
  // instance joins the game without submeshes. Submeshes lacking a surface are skipped and the
  // rest numbered without gaps.
  if (szMeshFile && VPathHelper::HasExtension(szMeshFile, "model") && VFileAccessManager::GetInstance().Exists(szMeshFile))
    if (VDynamicMesh* mesh = VDynamicMesh::LoadDynamicMesh(szMeshFile))
      for (int i = 0; i < mesh->GetSubmeshCount(); ++i)
        if (VisSurface_cl* surface = mesh->GetSurface(mesh->GetSubmeshSurface(i)))
          instance->m_Submeshes.push_back(std::make_unique<VisStaticSubmeshInstance_cl>(
              instance.GetPtr(), (int)instance->m_Submeshes.size(), surface->Clone()));
  Vision::Game.AddStaticMeshInstance(instance);
  return instance.GetPtr();
}

void VisStaticMeshInstance_cl::DisposeObject() {
  if (IsDisposed()) return;
  // Declared before the exit guard and so released after it: the guard still uses this once the
  // game's list has let go.
  VisStaticMeshInstancePtr keep = this;
  SetObjectFlag(VIS_OBJECTFLAG_DISPOSED);
  // However its components' leaving ends (a component that throws passes its exception on),
  // the instance leaves the world: off the game's list, its weak references cleared.
  const VOnExit leave([this] {
    Vision::Game.RemoveStaticMeshInstance(this);
    ClearWeakReferences();
  });
  RemoveAllComponents();
}
