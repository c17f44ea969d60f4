// A dynamic (skinned) mesh: its skeleton, surface names and the sequence sets
// that belong to it. Loaded from a ".model" file (stand-in XML, docs/formats/model.md).
#pragma once

#include <string>
#include <vector>

#include "Base/VManagedResource.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"

class VisSkeleton_cl;
class VisAnimSequenceSet_cl;

// A managed resource of the engine's mesh manager (VMeshManager), which keeps
// it from its first load until the engine stops; holders keep it longer.
class VISION_APIFUNC VDynamicMesh : public VManagedResource {
 public:
  explicit VDynamicMesh(const char* fileName = nullptr, VResourceManager* pManager = nullptr);
  ~VDynamicMesh() override;

  // The mesh of a file, loaded once and kept by the mesh manager; null (warning
  // written) when the file is missing or malformed.
  static VDynamicMesh* LoadDynamicMesh(const char* fileName);
  static VDynamicMesh* FindDynamicMesh(const char* fileName);

  // Reads the file; false (warning written, nothing kept) when it is missing or malformed.
  bool Reload() override;
  // Parses a model text; false on any malformed part (nothing kept).
  bool LoadFromText(const std::string& text, std::string* pError = nullptr);

  VisSkeleton_cl* GetSkeleton() const { return m_pSkeleton; }
  void SetSkeleton(VisSkeleton_cl* skeleton);
  int GetSurfaceCount() const { return (int)m_Surfaces.size(); }
  const char* GetSurfaceName(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_Surfaces[(size_t)i].AsChar() : nullptr; }
  void AddSurface(const char* name, const char* effect = nullptr) {
    m_Surfaces.push_back(name);
    m_SurfaceEffects.push_back(effect ? effect : "");
    m_SurfaceTextures.push_back("");
  }
  // The file of the surface's base texture (its texture 0; "" when none).
  const char* GetSurfaceBaseTextureFile(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_SurfaceTextures[(size_t)i].AsChar() : ""; }
  void SetSurfaceBaseTextureFile(int i, const char* file) {
    if (i >= 0 && i < GetSurfaceCount()) m_SurfaceTextures[(size_t)i] = file ? file : "";
  }
  // The name of the shader effect the surface's technique was made from ("" when none).
  const char* GetSurfaceEffectName(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_SurfaceEffects[(size_t)i].AsChar() : nullptr; }

  // The bounding box of the mesh in its own space (the file's "bounds"); invalid
  // when the file gives none.
  const hkvAlignedBBox& GetBoundingBox() const { return m_BoundingBox; }
  void SetBoundingBox(const hkvAlignedBBox& box) { m_BoundingBox = box; }

  // The mesh's own collection of sequence sets.
  bool ContainsSequenceSet(const VisAnimSequenceSet_cl* set) const;
  void AddSequenceSet(VisAnimSequenceSet_cl* set);
  int GetSequenceSetCount() const { return (int)m_SequenceSets.size(); }
  VisAnimSequenceSet_cl* GetSequenceSet(int i) const;
  // Releases every set of the collection and empties it (the sets live on with
  // their other holders).
  void ReleaseSequenceSets();

 private:
  VisSkeleton_cl* m_pSkeleton = nullptr;
  std::vector<VString> m_Surfaces;
  std::vector<VString> m_SurfaceEffects;   // beside m_Surfaces
  std::vector<VString> m_SurfaceTextures;  // beside m_Surfaces
  hkvAlignedBBox m_BoundingBox;
  std::vector<VSmartPtr<VisAnimSequenceSet_cl>> m_SequenceSets;
};
