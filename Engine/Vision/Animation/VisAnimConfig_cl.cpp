/*
 * Ties a mesh to whatever animates it: a final skeletal result, a vertex deformer, a morphing
 * deformer or a mix, as put together by the static Create functions. Update advances the skeletal
 * result and the vertex deformer and raises a frame stamp. GetCurrentVertexResult compares that
 * stamp with the one in its stored result and skins on the processor only when the two differ or
 * the result does not fit. Skinning carries each vertex along with its one bone, from the bind
 * pose to the current pose.
 */
#include "Vision/Animation/VisAnimConfig_cl.h"

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalBone_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
// One value for all configs; it is only stored and handed back here.
int g_iProcessorCount = 0;
}

VisAnimConfig_cl::VisAnimConfig_cl(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl* finalResult)
    : m_pMesh(mesh), m_pFinalResult(finalResult) {
  if (m_pMesh) m_pMesh->AddRef();
  if (m_pFinalResult) m_pFinalResult->AddRef();
  // Skinning on the processor needs a result to skin into.
  if (m_pMesh && m_pMesh->GetMeshBuffer()) m_spVertexAnimResult = new VisVertexAnimResult_cl();
}

VisAnimConfig_cl::~VisAnimConfig_cl() {
  if (m_pFinalResult) m_pFinalResult->Release();
  if (m_pMesh) m_pMesh->Release();
}

VisAnimConfig_cl* VisAnimConfig_cl::CreateSkeletalConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult) {
  // Cleared first, so the caller finds null rather than an old pointer when no config is made.
  if (ppFinalResult) *ppFinalResult = nullptr;
  if (!mesh || !mesh->GetSkeleton()) return nullptr;
  VisAnimFinalSkeletalResult_cl* result = new VisAnimFinalSkeletalResult_cl(mesh->GetSkeleton());
  VisAnimConfig_cl* config = new VisAnimConfig_cl(mesh, result);
  // The config holds the reference; the pointer given out carries none of its own, so a caller who
  // wants it to outlast the config must add one.
  if (ppFinalResult) *ppFinalResult = result;
  return config;
}

VisAnimConfig_cl* VisAnimConfig_cl::CreateVertexConfig(VDynamicMesh* mesh, VisVertexAnimDeformer_cl** ppDeformer) {
  if (ppDeformer) *ppDeformer = nullptr;
  if (!mesh) return nullptr;
  VisAnimConfig_cl* config = new VisAnimConfig_cl(mesh, nullptr);
  config->m_spVertexDeformer = new VisVertexAnimDeformer_cl();
  if (ppDeformer) *ppDeformer = config->m_spVertexDeformer;
  return config;
}

VisAnimConfig_cl* VisAnimConfig_cl::CreateSkeletalVertexConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult,
                                                               VisVertexAnimDeformer_cl** ppDeformer) {
  if (ppDeformer) *ppDeformer = nullptr;
  // Also clears *ppFinalResult, which is why only the deformer pointer is reset above.
  VisAnimConfig_cl* config = CreateSkeletalConfig(mesh, ppFinalResult);
  if (!config) return nullptr;
  config->m_spVertexDeformer = new VisVertexAnimDeformer_cl();
  if (ppDeformer) *ppDeformer = config->m_spVertexDeformer;
  return config;
}

VisAnimConfig_cl* VisAnimConfig_cl::CreateMorphingConfig(VDynamicMesh* mesh, VisMorphingDeformer_cl** ppDeformer) {
  if (ppDeformer) *ppDeformer = nullptr;
  if (!mesh) return nullptr;
  VisAnimConfig_cl* config = new VisAnimConfig_cl(mesh, nullptr);
  VisMorphingDeformer_cl* deformer = config->GetOrCreateMorphingDeformer();
  if (ppDeformer) *ppDeformer = deformer;
  return config;
}

VisAnimConfig_cl* VisAnimConfig_cl::CreateSkeletalMorphingConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult,
                                                                 VisMorphingDeformer_cl** ppDeformer) {
  if (ppDeformer) *ppDeformer = nullptr;
  VisAnimConfig_cl* config = CreateSkeletalConfig(mesh, ppFinalResult);
  if (!config) return nullptr;
  VisMorphingDeformer_cl* deformer = config->GetOrCreateMorphingDeformer();
  if (ppDeformer) *ppDeformer = deformer;
  return config;
}

VisMeshBuffer_cl* VisAnimConfig_cl::GetSkinningMeshBuffer() {
  VisMeshBuffer_cl* source = m_pMesh ? m_pMesh->GetMeshBuffer() : nullptr;
  if (!source) return nullptr;
  // The copy is made on first use and again when the vertex count changes; otherwise the same
  // buffer is returned on each call.
  if (!m_spSkinningResult || m_spSkinningResult->GetVertexCount() != source->GetVertexCount()) {
    m_spSkinningResult = new VisMeshBuffer_cl();
    m_spSkinningResult->CopyVerticesFrom(*source);
    m_spSkinningResult->SetPrimitiveType(source->GetPrimitiveType());
    m_spSkinningResult->SetPrimitiveCount(source->GetPrimitiveCount());
  }
  return m_spSkinningResult;
}

// Replaces a deformer that is already there and drops the config's reference to it;
// GetOrCreateMorphingDeformer keeps the existing one.
VisMorphingDeformer_cl* VisAnimConfig_cl::CreateMorphingDeformer() {
  m_spMorphingDeformer = new VisMorphingDeformer_cl();
  return m_spMorphingDeformer;
}

VisVertexAnimDeformer_cl* VisAnimConfig_cl::GetVertexAnimDeformer() const { return m_spVertexDeformer; }
VisMorphingDeformer_cl* VisAnimConfig_cl::GetMorphingDeformer() const { return m_spMorphingDeformer; }

VisMorphingDeformer_cl* VisAnimConfig_cl::GetOrCreateMorphingDeformer() {
  if (!m_spMorphingDeformer) m_spMorphingDeformer = new VisMorphingDeformer_cl();
  return m_spMorphingDeformer;
}

VisSkeleton_cl* VisAnimConfig_cl::GetSkeleton() const { return m_pMesh ? m_pMesh->GetSkeleton() : nullptr; }

void VisAnimConfig_cl::Update(float dt) {
  // On hold the stamp stands still too, so a vertex result that is already skinned stays current.
  if (m_bHold) return;
  ++m_iFrameStamp;
  if (m_pFinalResult) m_pFinalResult->Update(dt);
  if (m_spVertexDeformer) m_spVertexDeformer->Update(dt);
}

// With null set here GetCurrentVertexResult has nothing to skin into and returns null.
void VisAnimConfig_cl::SetVertexAnimResult(VisVertexAnimResult_cl* pResult) { m_spVertexAnimResult = pResult; }
void VisAnimConfig_cl::SetOverrideOwner(VisBaseEntity_cl* pOwner) { m_OverrideOwner = pOwner; }

int VisAnimConfig_cl::GetThreadManagerProcessorCount() { return g_iProcessorCount; }
// Negative counts are stored as 0.
void VisAnimConfig_cl::SetThreadManagerProcessorCount(int n) { g_iProcessorCount = n < 0 ? 0 : n; }

// Asks the mesh's sequence sets in turn and stops at the first skeletal sequence of that name; a
// sequence of another kind does not count. A missing entity, mesh or name gives false.
bool VisAnimConfig_cl::IsExistSkeletalAnimation(const VisBaseEntity_cl* entity, const char* name) {
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  if (!mesh || !name) return false;
  for (int i = 0; i < mesh->GetSequenceSetCount(); ++i)
    if (VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(i))
      if (set->GetSequence(name, VIS_MODELANIM_SKELETAL)) return true;
  return false;
}

VisVertexAnimResult_cl* VisAnimConfig_cl::GetCurrentVertexResult(int, bool) {
  VisVertexAnimResult_cl* r = m_spVertexAnimResult;
  VisMeshBuffer_cl* source = m_pMesh ? m_pMesh->GetMeshBuffer() : nullptr;
  if (!r) return nullptr;
  const int count = source ? source->GetVertexCount() : 0;
  // The stored vertices serve again only if they are valid, date from the current stamp and match
  // the mesh's vertex count.
  if (r->m_bValid && r->m_iFrameStamp == m_iFrameStamp && r->GetVertexCount() == count) return r;
  // Six floats per vertex, position then normal: 100 vertices take 600 floats.
  r->m_Vertices.resize((size_t)count * 6);
  // Per bone: the bind pose in object space and the current pose.
  VisSkeleton_cl* skeleton = GetSkeleton();
  // Without a skeleton or a final result there are no bones, and the loop below copies the
  // vertices unmoved.
  const int bones = skeleton && m_pFinalResult ? skeleton->GetBoneCount() : 0;
  r->m_BoneRotations.resize((size_t)bones);
  r->m_BoneBindPositions.resize((size_t)bones);
  r->m_BoneCurrentPositions.resize((size_t)bones);
  r->m_BindRotations.resize((size_t)bones);
  for (int b = 0; b < bones; ++b) {
    const VisSkeletalBone_cl* bone = skeleton->GetBone(b);
    const int parent = bone->m_iParentIndex;
    const hkvMat3 local = bone->m_LocalRotation.getAsMat3();
    // Parents come before their children.
    if (parent >= 0 && parent < b) {
      // The parent's object-space values are already complete here. Its rotation turns the child's
      // local offset, then its position is added: an unturned parent at (0,0,10) and an offset of
      // (0,0,5) put the child at (0,0,15).
      r->m_BindRotations[(size_t)b] = r->m_BindRotations[(size_t)parent] * local;
      r->m_BoneBindPositions[(size_t)b] = r->m_BindRotations[(size_t)parent].transform(bone->m_LocalTranslation) + r->m_BoneBindPositions[(size_t)parent];
    } else {
      // A root bone is already in object space. A parent index not below b lands here too, as that
      // parent has not been worked out yet.
      r->m_BindRotations[(size_t)b] = local;
      r->m_BoneBindPositions[(size_t)b] = bone->m_LocalTranslation;
    }
    hkvMat3 current;
    hkvVec3 position;
    if (!m_pFinalResult->GetBoneObjectSpaceTransform(b, current, position)) {
      // A bone without a current transform stays in its bind pose, so its vertices do not move.
      current = r->m_BindRotations[(size_t)b];
      position = r->m_BoneBindPositions[(size_t)b];
    }
    // The transpose of a rotation is its inverse: this first undoes the bind rotation, then
    // applies the current one. If both are equal the product is the identity.
    r->m_BoneRotations[(size_t)b] = current * r->m_BindRotations[(size_t)b].getTransposed();
    r->m_BoneCurrentPositions[(size_t)b] = position;
  }
  float* out = r->m_Vertices.data();
  for (int i = 0; i < count; ++i, out += 6) {
    hkvVec3 p = source->GetVertexPosition(i);
    hkvVec3 n = m_pMesh->GetVertexNormal(i);
    const int b = m_pMesh->GetVertexBone(i);
    // Vertices with no bone, or with an index outside the skeleton, keep their source position and
    // normal.
    if (b >= 0 && b < bones) {
      const hkvMat3& m = r->m_BoneRotations[(size_t)b];
      // The vertex is taken relative to the bone's bind position, turned, and set down at its
      // current position. With no turn, a bone moved from (0,0,10) to (2,0,10) takes a vertex from
      // (1,0,12) to (3,0,12).
      p = m.transform(p - r->m_BoneBindPositions[(size_t)b]) + r->m_BoneCurrentPositions[(size_t)b];
      // A normal is a direction, so it is turned but not shifted.
      n = m.transform(n);
    }
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
    out[3] = n.x, out[4] = n.y, out[5] = n.z;
  }
  // Taking over the stamp lets further calls before the next Update return early; m_iSkinCount
  // therefore counts real skinning passes, not calls.
  r->m_iFrameStamp = m_iFrameStamp;
  r->m_bValid = true;
  ++r->m_iSkinCount;
  return r;
}
