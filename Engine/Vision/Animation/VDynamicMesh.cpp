/*
 * Builds a mesh from a model's XML text and answers questions about its surfaces, triangles, bones
 * and sequence sets. Reload hands the file's text to LoadFromText, which gathers everything in
 * local variables and moves it into the members once no check can fail any more. Surfaces can also
 * be added in code with AddSurface, and AddSubmesh then refers to them by index, so a surface has
 * to exist before its sub-mesh. The surface list and the surface info list run in parallel and
 * must grow together. The skeleton is counted by hand through SetSkeleton, while the other shared
 * objects sit in smart pointers.
 */
#include "Vision/Animation/VDynamicMesh.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimXmlUtil.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Vision.h"

using namespace VisAnimXmlUtil;

namespace {
// Returns false in every case, so a parsing step can store its message and leave in one statement;
// pError may be null.
bool Fail(std::string* pError, const std::string& text) {
  if (pError) *pError = text;
  return false;
}

// Exactly `count` finite numbers separated by spaces.
bool ReadNumbers(const TiXmlElement* e, const char* name, float* out, int count) {
  const char* text = e->Attribute(name);
  if (!text) return false;
  char* end = nullptr;
  // On failure, out may already hold the numbers read so far, so callers must discard it. With
  // count 3, "1 2" fails because the third strtof consumes nothing.
  for (int i = 0; i < count; ++i) {
    out[i] = strtof(text, &end);
    if (end == text || !std::isfinite(out[i])) return false;
    text = end;
  }
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  // Anything left after the white space, such as a fourth number when three are wanted, makes the
  // text invalid.
  return *text == 0;
}
}  // namespace

bool VDynamicMesh::AddSubmesh(int surface, const std::vector<VisMeshTriangle_t>& triangles) {
  // Comparing with the room left avoids adding two sizes. With 65530 triangles present, 6 more are
  // accepted and 7 are refused before anything is changed.
  if (surface < 0 || surface >= GetSurfaceCount() || triangles.size() > (size_t)(MAX_TRIANGLES - GetTriangleCount())) return false;
  m_SubmeshSurfaces.push_back(surface);
  // Works on a copy, because the surface index is overwritten: whatever index the caller left in
  // its triangles is ignored.
  for (VisMeshTriangle_t t : triangles) {
    t.m_iSurface = surface;
    m_Triangles.push_back(t);
  }
  return true;
}

VDynamicMesh::VDynamicMesh(const char* fileName, VResourceManager* pManager) : VManagedResource(pManager) {
  SetFilename(fileName ? fileName : "");
}

VDynamicMesh::~VDynamicMesh() { SetSkeleton(nullptr); }

void VDynamicMesh::SetSkeleton(VisSkeleton_cl* skeleton) {
  // The new reference is taken before the old one is released; otherwise setting the skeleton
  // already held could destroy it in between.
  if (skeleton) skeleton->AddRef();
  if (m_pSkeleton) m_pSkeleton->Release();
  m_pSkeleton = skeleton;
}

VDynamicMesh* VDynamicMesh::FindDynamicMesh(const char* fileName) { return VMeshManager::GlobalManager().FindDynamicMesh(fileName); }

VDynamicMesh* VDynamicMesh::LoadDynamicMesh(const char* fileName) { return VMeshManager::GlobalManager().LoadDynamicMesh(fileName); }

bool VDynamicMesh::Reload() {
  return VisAnimFileIO::LoadFile("Model file", GetFilename(),
                                 [this](const std::string& text, std::string* error) { return LoadFromText(text, error); });
}

bool VDynamicMesh::LoadFromText(const std::string& text, std::string* pError) {
  TiXmlDocument doc;
  if (!VisAnimFileIO::ParseXml(text, doc, pError)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (strcmp(root->Value(), "model") != 0) return Fail(pError, "root element is not 'model'");
  VSmartPtr<VisSkeleton_cl> skeleton;
  if (const TiXmlElement* sk = root->FirstChildElement("skeleton")) {
    skeleton = new VisSkeleton_cl();
    for (const TiXmlElement* b = sk->FirstChildElement("bone"); b; b = b->NextSiblingElement("bone")) {
      const char* name = Text(b, "name");
      const char* parent = Text(b, "parent");
      int parentIndex = -1;
      if (*parent) {
        // The lookup sees just the bones added so far, so a parent must stand before its children
        // in the file. An empty parent name leaves -1, a bone without a parent.
        parentIndex = skeleton->GetBoneIndexByName(parent);
        if (parentIndex < 0) return Fail(pError, std::string("unknown parent bone '") + parent + "'");
      }
      hkvVec3 pos;
      hkvQuat rot;
      if (!ReadVec3(b, "pos", pos) || !ReadQuat(b, "rot", rot)) return Fail(pError, std::string("bad bind pose of '") + name + "'");
      if (strlen(name) > VisSkeleton_cl::MAX_BONE_NAME_LEN) return Fail(pError, std::string("bone name too long '") + name + "'");
      if (skeleton->AddBone(name, parentIndex, pos, rot) < 0) return Fail(pError, std::string("bad or repeated bone '") + name + "'");
    }
  }
  std::vector<VSmartPtr<VisSurface_cl>> surfaces;
  std::vector<VisSurfaceInfo_t> infos;
  for (const TiXmlElement* s = root->FirstChildElement("surface"); s; s = s->NextSiblingElement("surface")) {
    VisSurface_cl* surface = new VisSurface_cl(Text(s, "name"));
    // The list holds the surface from here on, so the early returns below need no cleanup.
    surfaces.emplace_back(surface);
    surface->SetEffectName(Text(s, "effect"));
    surface->SetMaterialName(Text(s, "material"));
    surface->SetParamText(Text(s, "params"));
    if (*Text(s, "texture")) {
      VTextureObject* t = Vision::TextureManager.Load2DTexture(Text(s, "texture"));
      // When the texture does not load, an object created under the same name takes its place.
      surface->SetBaseTexture(t ? t : Vision::TextureManager.CreateTextureObject(Text(s, "texture")));
    }
    VisSurfaceInfo_t info;
    info.m_sBaseTexture = Text(s, "texture");
    const char* sided = Text(s, "doublesided");
    // An empty value is accepted and counts as false; other spellings such as "1" are an error.
    if (*sided && strcmp(sided, "true") != 0 && strcmp(sided, "false") != 0) return Fail(pError, "bad doublesided of a surface");
    info.m_bDoubleSided = strcmp(sided, "true") == 0;
    infos.push_back(info);
  }
  std::vector<int> submeshes;
  std::vector<VisMeshTriangle_t> triangles;
  for (const TiXmlElement* m = root->FirstChildElement("submesh"); m; m = m->NextSiblingElement("submesh")) {
    int surface = -1;
    const char* surfaceName = Text(m, "surface");
    // The first surface of that name wins, as in GetSurfaceIndexByName, so a later one with a
    // repeated name cannot be reached from a submesh.
    for (size_t i = 0; i < surfaces.size(); ++i)
      if (strcmp(surfaces[i]->GetName(), surfaceName) == 0) {
        surface = (int)i;
        break;
      }
    if (surface < 0) return Fail(pError, std::string("submesh of an unknown surface '") + surfaceName + "'");
    submeshes.push_back(surface);
    for (const TiXmlElement* t = m->FirstChildElement("tri"); t; t = t->NextSiblingElement("tri")) {
      // Tested before the triangle is read, across all sub-meshes together: number 65536 still
      // fits, the next one fails the whole load.
      if (triangles.size() >= (size_t)MAX_TRIANGLES) return Fail(pError, "too many triangles");
      VisMeshTriangle_t tri;
      tri.m_iSurface = surface;
      float p[9];
      if (!ReadNumbers(t, "pos", p, 9)) return Fail(pError, "bad triangle corners");
      // The nine numbers are x, y, z corner by corner; corner 1 takes p[3] to p[5].
      for (int c = 0; c < 3; ++c) tri.m_vCorner[c].set(p[3 * c], p[3 * c + 1], p[3 * c + 2]);
      // Texture coordinates are optional and stay zero when absent, but if given they must be six
      // valid numbers.
      if (t->Attribute("uv") && !ReadNumbers(t, "uv", &tri.m_fUV[0][0], 6)) return Fail(pError, "bad triangle texture coordinates");
      triangles.push_back(tri);
    }
  }
  VSmartPtr<VisMeshBuffer_cl> geometry;
  if (const TiXmlElement* g = root->FirstChildElement("geometry")) {
    int vertices = -1, triangleCount = -1;
    if (g->QueryIntAttribute("vertices", &vertices) != TIXML_SUCCESS || g->QueryIntAttribute("triangles", &triangleCount) != TIXML_SUCCESS ||
        vertices < 0 || vertices > MAX_GEOMETRY_VERTICES || triangleCount < 0 || triangleCount > MAX_GEOMETRY_VERTICES)
      return Fail(pError, "bad geometry");
    geometry = MakeGeometry(vertices, triangleCount);
  }
  hkvAlignedBBox bounds;
  if (const TiXmlElement* b = root->FirstChildElement("bounds")) {
    if (!ReadVec3(b, "min", bounds.m_vMin, true) || !ReadVec3(b, "max", bounds.m_vMax, true) || !bounds.isValid())
      return Fail(pError, "bad bounds");
  }
  // Just the file names are collected here; loading waits until the rest of the model has been
  // accepted.
  std::vector<VString> sets;
  for (const TiXmlElement* s = root->FirstChildElement("sequenceset"); s; s = s->NextSiblingElement("sequenceset")) {
    if (!*Text(s, "file")) return Fail(pError, "sequenceset without a file");
    sets.push_back(Text(s, "file"));
  }
  // Nothing below returns false, so a failed load leaves the mesh's earlier contents as they were.
  // A model without a skeleton clears the old one. Sequence sets are added to those already
  // present, not exchanged for them.
  SetSkeleton(skeleton.GetPtr());
  m_Surfaces = surfaces;
  m_SurfaceInfos = infos;
  m_SubmeshSurfaces = submeshes;
  m_Triangles = triangles;
  m_spMeshBuffer = geometry;
  m_BoundingBox = bounds;
  // The model's own sequence sets; one that does not load is left out (its warning written).
  for (const VString& file : sets)
    AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(file));
  return true;
}

const char* VDynamicMesh::GetSurfaceName(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_Surfaces[(size_t)i]->GetName() : nullptr; }

VisSurface_cl* VDynamicMesh::GetSurface(int i) const { return i >= 0 && i < GetSurfaceCount() ? m_Surfaces[(size_t)i].GetPtr() : nullptr; }

int VDynamicMesh::GetSurfaceIndexByName(const char* name) const {
  // A null name ends the loop at once and gives -1.
  for (int i = 0; name && i < GetSurfaceCount(); ++i)
    if (strcmp(m_Surfaces[(size_t)i]->GetName(), name) == 0) return i;
  return -1;
}

void VDynamicMesh::AddSurface(const char* name, const char* effect) {
  VisSurface_cl* s = new VisSurface_cl(name ? name : "");
  s->SetEffectName(effect ? effect : "");
  m_Surfaces.emplace_back(s);
  // Adds the matching default info; the info getters check their index against the surface count
  // alone and would otherwise read past the end.
  m_SurfaceInfos.emplace_back();
}

const char* VDynamicMesh::GetSurfaceEffectName(int i) const {
  return i >= 0 && i < GetSurfaceCount() ? m_Surfaces[(size_t)i]->GetEffectName() : nullptr;
}

void VDynamicMesh::SetMeshBuffer(VisMeshBuffer_cl* pBuffer) { m_spMeshBuffer = pBuffer; }

int VDynamicMesh::GetVertexBone(int i) const {
  const int bones = m_pSkeleton ? m_pSkeleton->GetBoneCount() : 0;
  if (i < 0 || bones == 0) return -1;
  // A set bone is checked against the current skeleton, which may have changed since: bone 7 with
  // 4 bones gives -1.
  if ((size_t)i < m_VertexBones.size()) return m_VertexBones[(size_t)i] < bones ? m_VertexBones[(size_t)i] : -1;
  // Vertices beyond the set list are spread over the bones in turn: with 4 bones, vertex 6 moves
  // with bone 2.
  return i % bones;
}

VisMeshBuffer_cl* VDynamicMesh::MakeGeometry(int vertices, int triangles) {
  VisMeshBuffer_cl* buffer = new VisMeshBuffer_cl();
  VisMBVertexDescriptor_t desc;
  desc.m_iStride = (int)sizeof(VisMBSimpleVertex_t);
  desc.m_iPosOfs = 0;
  // The colour follows the three 4-byte floats of the position.
  desc.m_iColorOfs = 12;
  buffer->AllocateVertices(desc, vertices);
  // Every vertex has its own place (its index along x), so that copies can be told apart.
  auto* v = static_cast<VisMBSimpleVertex_t*>(buffer->LockVertices());
  for (int i = 0; v && i < vertices; ++i) v[i] = VisMBSimpleVertex_t{{(float)i, 0.0f, 0.0f}, 0xFFFFFFFFu};
  buffer->UnLockVertices();
  buffer->AllocateIndexList(triangles * 3);
  uint16_t* idx = buffer->LockIndices();
  // Indices run through the vertices and start over: 4 vertices and 2 triangles give 0 1 2, 3 0 1.
  // Without vertices they are all 0, which also avoids a modulo by zero. The limit of 65535
  // vertices keeps each index within 16 bits.
  for (int i = 0; idx && i < triangles * 3; ++i) idx[i] = (uint16_t)(vertices > 0 ? i % vertices : 0);
  buffer->UnLockIndices();
  buffer->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_TRILIST);
  buffer->SetPrimitiveCount(triangles);
  return buffer;
}

bool VDynamicMesh::ContainsSequenceSet(const VisAnimSequenceSet_cl* set) const {
  for (const auto& s : m_SequenceSets)
    if (s.GetPtr() == set) return true;
  return false;
}

void VDynamicMesh::AddSequenceSet(VisAnimSequenceSet_cl* set) {
  // Null is ignored, so a failed load can be passed straight in, and a set already held is not
  // added twice.
  if (set && !ContainsSequenceSet(set)) m_SequenceSets.push_back(set);
}

VisAnimSequenceSet_cl* VDynamicMesh::GetSequenceSet(int i) const {
  return i >= 0 && i < GetSequenceSetCount() ? m_SequenceSets[(size_t)i].GetPtr() : nullptr;
}

void VDynamicMesh::ReleaseSequenceSets() {
  std::vector<VSmartPtr<VisAnimSequenceSet_cl>> gone;
  // If releasing a set leads back to this mesh, it finds an empty collection instead of one being
  // torn down.
  gone.swap(m_SequenceSets);  // released after the collection is empty
}
