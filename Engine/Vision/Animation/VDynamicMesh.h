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
class VisSurface_cl;
class VisMeshBuffer_cl;

// A triangle of a mesh's geometry: the surface it is drawn with, its corners in
// the mesh's own space and their texture coordinates.
struct VISION_APIFUNC VisMeshTriangle_t {
  int m_iSurface = 0;
  hkvVec3 m_vCorner[3];
  float m_fUV[3][2] = {{0, 0}, {0, 0}, {0, 0}};
};

// What a surface is drawn with (recorded: the headless renderer keeps the values).
struct VISION_APIFUNC VisSurfaceInfo_t {
  VString m_sBaseTexture;  // file of the base texture ("" when none)
  bool m_bDoubleSided = false;
};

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
  const char* GetSurfaceName(int i) const;
  // The mesh's own surface (its material name, parameter text, effect and base texture).
  VisSurface_cl* GetSurface(int i) const;
  // All of them, by index.
  const std::vector<VSmartPtr<VisSurface_cl>>& GetSurfaces() const { return m_Surfaces; }
  // The index of the first surface of that name (exact); -1 when none.
  int GetSurfaceIndexByName(const char* name) const;
  void AddSurface(const char* name, const char* effect = nullptr);
  // The surface's texture file and sidedness as the model file gives them (null for a bad index).
  const VisSurfaceInfo_t* GetSurfaceInfo(int i) const { return i >= 0 && i < GetSurfaceCount() ? &m_SurfaceInfos[(size_t)i] : nullptr; }
  VisSurfaceInfo_t* GetSurfaceInfo(int i) { return i >= 0 && i < GetSurfaceCount() ? &m_SurfaceInfos[(size_t)i] : nullptr; }

  // Geometry: sub-meshes, each drawn with one surface, and the triangles of the
  // whole mesh (each names its surface).
  static constexpr int MAX_TRIANGLES = 65536;
  int GetSubmeshCount() const { return (int)m_SubmeshSurfaces.size(); }
  // The surface index of a sub-mesh (-1 for a bad index).
  int GetSubmeshSurface(int i) const { return i >= 0 && i < GetSubmeshCount() ? m_SubmeshSurfaces[(size_t)i] : -1; }
  int GetTriangleCount() const { return (int)m_Triangles.size(); }
  const VisMeshTriangle_t* GetTriangle(int i) const { return i >= 0 && i < GetTriangleCount() ? &m_Triangles[(size_t)i] : nullptr; }
  // A sub-mesh of an existing surface with its triangles; false (nothing added) for
  // a bad surface or when the mesh would pass MAX_TRIANGLES.
  bool AddSubmesh(int surface, const std::vector<VisMeshTriangle_t>& triangles);
  // The file of the surface's base texture (its texture 0; "" when none).
  const char* GetSurfaceBaseTextureFile(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_SurfaceInfos[(size_t)i].m_sBaseTexture.AsChar() : ""; }
  void SetSurfaceBaseTextureFile(int i, const char* file) {
    if (i >= 0 && i < GetSurfaceCount()) m_SurfaceInfos[(size_t)i].m_sBaseTexture = file ? file : "";
  }
  // The name of the shader effect the surface's technique was made from ("" when none).
  const char* GetSurfaceEffectName(int i) const;

  // The mesh's geometry as a mesh buffer (vertex and primitive counts of the
  // file's "geometry"); null when the file gives none.
  VisMeshBuffer_cl* GetMeshBuffer() const { return m_spMeshBuffer.GetPtr(); }
  void SetMeshBuffer(VisMeshBuffer_cl* pBuffer);

  // The vertices of the geometry (real): positions are the mesh buffer's; each vertex
  // also has a normal and the bone it moves with (rigid skinning). Unless set, the
  // normal is (0, 0, 1) and vertex i moves with bone i modulo the bone count (no bone
  // without a skeleton).
  hkvVec3 GetVertexNormal(int i) const {
    return i >= 0 && (size_t)i < m_VertexNormals.size() ? m_VertexNormals[(size_t)i] : hkvVec3(0.0f, 0.0f, 1.0f);
  }
  // A flag an entity class may set on its mesh (recorded; 0 by default).
  int GetRenderingFlag() const { return m_iRenderingFlag; }
  void SetRenderingFlag(int v) { m_iRenderingFlag = v; }
  // Whether the mesh carries light-grid lighting information (recorded; false by default).
  bool HasLightGridInfo() const { return m_bLightGridInfo; }
  void SetLightGridInfo(bool b) { m_bLightGridInfo = b; }
  // The bone a vertex moves with (-1: none).
  int GetVertexBone(int i) const;
  // Normals and bones of the vertices, by index (a shorter list leaves the rest as they were
  // by default; a bone outside the skeleton means none).
  void SetVertexSkinning(const std::vector<hkvVec3>& normals, const std::vector<int>& bones) {
    m_VertexNormals = normals;
    m_VertexBones = bones;
  }

  // The bounding box of the mesh in its own space (the file's "bounds"); invalid
  // when the file gives none.
  const hkvAlignedBBox& GetBoundingBox() const { return m_BoundingBox; }
  void SetBoundingBox(const hkvAlignedBBox& box) { m_BoundingBox = box; }

  // Brings the mesh's material flags up to date after its surfaces changed (recorded:
  // counted).
  void UpdateMaterialFlags() { ++m_iMaterialFlagUpdates; }
  int GetMaterialFlagUpdateCount() const { return m_iMaterialFlagUpdates; }
  // A value the engine keeps for the mesh's users (recorded; 0 until set).
  void SetUserValue(int iValue) { m_iUserValue = iValue; }
  int GetUserValue() const { return m_iUserValue; }

  // The mesh's own collection of sequence sets.
  bool ContainsSequenceSet(const VisAnimSequenceSet_cl* set) const;
  void AddSequenceSet(VisAnimSequenceSet_cl* set);
  int GetSequenceSetCount() const { return (int)m_SequenceSets.size(); }
  VisAnimSequenceSet_cl* GetSequenceSet(int i) const;
  // Releases every set of the collection and empties it (the sets live on with
  // their other holders).
  void ReleaseSequenceSets();

 // The largest vertex and triangle counts a model file's geometry may give.
  static constexpr int MAX_GEOMETRY_VERTICES = 65535;

 private:
  static VisMeshBuffer_cl* MakeGeometry(int vertices, int triangles);
  VisSkeleton_cl* m_pSkeleton = nullptr;
  std::vector<VSmartPtr<VisSurface_cl>> m_Surfaces;
  std::vector<VisSurfaceInfo_t> m_SurfaceInfos;  // beside m_Surfaces
  std::vector<int> m_SubmeshSurfaces;
  std::vector<VisMeshTriangle_t> m_Triangles;
  VSmartPtr<VisMeshBuffer_cl> m_spMeshBuffer;
  std::vector<hkvVec3> m_VertexNormals;
  std::vector<int> m_VertexBones;
  bool m_bLightGridInfo = false;
  int m_iRenderingFlag = 0;
  hkvAlignedBBox m_BoundingBox;
  std::vector<VSmartPtr<VisAnimSequenceSet_cl>> m_SequenceSets;
  int m_iMaterialFlagUpdates = 0;
  int m_iUserValue = 0;
};
