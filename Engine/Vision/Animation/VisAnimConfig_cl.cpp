#include "Vision/Animation/VisAnimConfig_cl.h"

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
int g_iProcessorCount = 0;
}

VisAnimConfig_cl::VisAnimConfig_cl(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl* finalResult)
    : m_pMesh(mesh), m_pFinalResult(finalResult) {
  if (m_pMesh) m_pMesh->AddRef();
  if (m_pFinalResult) m_pFinalResult->AddRef();
}

VisAnimConfig_cl::~VisAnimConfig_cl() {
  if (m_pFinalResult) m_pFinalResult->Release();
  if (m_pMesh) m_pMesh->Release();
}

VisAnimConfig_cl* VisAnimConfig_cl::CreateSkeletalConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult) {
  if (ppFinalResult) *ppFinalResult = nullptr;
  if (!mesh || !mesh->GetSkeleton()) return nullptr;
  VisAnimFinalSkeletalResult_cl* result = new VisAnimFinalSkeletalResult_cl(mesh->GetSkeleton());
  VisAnimConfig_cl* config = new VisAnimConfig_cl(mesh, result);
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
  if (!m_spSkinningResult || m_spSkinningResult->GetVertexCount() != source->GetVertexCount()) {
    m_spSkinningResult = new VisMeshBuffer_cl();
    m_spSkinningResult->CopyVerticesFrom(*source);
    m_spSkinningResult->SetPrimitiveType(source->GetPrimitiveType());
    m_spSkinningResult->SetPrimitiveCount(source->GetPrimitiveCount());
  }
  return m_spSkinningResult;
}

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
  if (m_bHold) return;
  if (m_pFinalResult) m_pFinalResult->Update(dt);
  if (m_spVertexDeformer) m_spVertexDeformer->Update(dt);
}

void VisAnimConfig_cl::SetVertexAnimResult(VisVertexAnimResult_cl* pResult) { m_spVertexAnimResult = pResult; }
void VisAnimConfig_cl::SetOverrideOwner(VisBaseEntity_cl* pOwner) { m_OverrideOwner = pOwner; }

int VisAnimConfig_cl::GetThreadManagerProcessorCount() { return g_iProcessorCount; }
void VisAnimConfig_cl::SetThreadManagerProcessorCount(int n) { g_iProcessorCount = n < 0 ? 0 : n; }

bool VisAnimConfig_cl::IsExistSkeletalAnimation(const VisBaseEntity_cl* entity, const char* name) {
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  if (!mesh || !name) return false;
  for (int i = 0; i < mesh->GetSequenceSetCount(); ++i)
    if (VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(i))
      if (set->GetSequence(name, VIS_MODELANIM_SKELETAL)) return true;
  return false;
}
