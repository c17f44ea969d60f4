/*
 * Looks meshes up through the base manager's path functions and casts them to the mesh type; its
 * own work is building a mesh and loading it at once.
 */
#include "Vision/Animation/VMeshManager.h"

#include "Base/VResourceSystem.h"
#include "Vision/Animation/VDynamicMesh.h"

VMeshManager::VMeshManager() : VResourceManager(MANAGER_NAME) { VResourceSystem::RegisterManager(this, VColorRef(255, 160, 60, 255)); }

VMeshManager& VMeshManager::GlobalManager() {
  static VMeshManager s;
  return s;
}

VDynamicMesh* VMeshManager::FindDynamicMesh(const char* fileName) const {
  return static_cast<VDynamicMesh*>(FindResourceByPath(fileName));
}

VManagedResource* VMeshManager::FindEqualResource(const VManagedResource* pRes) const { return FindDynamicMesh(pRes->GetFilename()); }

VManagedResource* VMeshManager::CreateResource(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  VDynamicMesh* mesh = new VDynamicMesh(fileName, this);
  // A mesh that fails to load is destroyed here, so a caller never receives a half-made one.
  if (!mesh->EnsureLoaded()) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

VDynamicMesh* VMeshManager::LoadDynamicMesh(const char* fileName) { return static_cast<VDynamicMesh*>(LoadResourceByPath(fileName)); }
