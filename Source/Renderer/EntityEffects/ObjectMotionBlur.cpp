/*
 * Pairs an entity's current skinned pose with an earlier one, so that a mesh carries both
 * positions for every vertex. PrepareVelocityMesh writes the mesh and alone sizes the array of
 * earlier positions; Sample overwrites that array once the interval has passed. Before the first
 * successful prepare the array is empty, so Sample then stores only the matrices. Both keep
 * m_spConfig at the config whose cached buffer this record has to remove.
 */
#include "Renderer/EntityEffects/ObjectMotionBlur.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Renderer/Frame/VEffectFrameTime.h"
#include "Renderer/EntityEffects/VShaderMeshBufferManager_cl.h"
#include "Vision/Animation/VDynamicMesh.h"

float ObjectMotionBlur::ms_fSampleInterval = 0.1f;

namespace {
// Position, normal, then the sampled position and 1.0 in texture coordinate set 0.
const VisMBVertexDescriptor_t kVelocityLayout = {40, 0, -1, 12, 24};
}  // namespace

ObjectMotionBlur::ObjectMotionBlur(VisBaseEntity_cl* pEntity)
    : VSpecialEffectRecord(pEntity, SPECIALEFFECT_MOTIONBLUR, true), m_fTimeSinceSample(ms_fSampleInterval) {}

ObjectMotionBlur::~ObjectMotionBlur() {
  if (m_spConfig) VShaderMeshBufferManager_cl::GetInstance().Remove(m_spConfig);
}

// With a duration of 1.0 and frames of 0.25 s the fourth call returns true: reaching the duration
// exactly already ends the record.
bool ObjectMotionBlur::Advance(float frameTime) {
  m_fElapsed += VEffectFrameTime(frameTime);
  return !m_bLasting && m_fDuration <= m_fElapsed;
}

bool ObjectMotionBlur::PrepareVelocityMesh() {
  VisBaseEntity_cl* entity = GetEntity();
  VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  VisMeshBuffer_cl* model = mesh ? mesh->GetMeshBuffer() : nullptr;
  if (!config || !model) return false;
  VisVertexAnimResult_cl* result = config->GetCurrentVertexResult(1, true);
  int posStride = 0, normalStride = 0;
  const float* positions = result ? result->GetDestVertexPosition(posStride) : nullptr;
  const float* normals = result ? result->GetDestVertexNormal(normalStride) : nullptr;
  if (!positions || !normals) return false;
  if (m_spConfig != config) {
    if (m_spConfig) VShaderMeshBufferManager_cl::GetInstance().Remove(m_spConfig);
    m_spConfig = config;
  }
  const int count = model->GetVertexCount();
  // The sampled positions follow the vertex count: new vertices start without smear.
  const size_t known = m_spMeshBuffer ? m_PreviousPositions.size() : 0;
  if (!m_spMeshBuffer) {
    m_spMeshBuffer = new VisMeshBuffer_cl();
    std::string name = std::string("meshbuffer_") + mesh->GetFilename() + "_ObjectMotionBlur";
    m_spMeshBuffer->SetFilename(name.c_str());
  }
  // Resizing keeps the old samples, and known still holds the size from before it. Growing from
  // 100 to 120 vertices leaves samples 0 to 99 alone, and the loop below gives 100 to 119 their
  // first value.
  if (count != m_iVertexCount || m_spMeshBuffer->GetVertexCount() != count) {
    m_spMeshBuffer->AllocateVertices(kVelocityLayout, count, VisMeshBuffer_cl::VIS_MEMUSAGE_DYNAMIC);
    m_PreviousPositions.resize((size_t)count);
    m_iVertexCount = count;
  }
  // The primitives use the model's own indices, so vertex i here must stay vertex i of the model.
  m_spMeshBuffer->SetIndexSource(model);
  m_spMeshBuffer->SetPrimitiveCount(model->GetPrimitiveCount());
  m_spMeshBuffer->SetPrimitiveType(model->GetPrimitiveType());
  const int skinned = std::min(count, result->GetVertexCount());
  auto* out = static_cast<uint8_t*>(m_spMeshBuffer->LockVertices());
  if (!out) return true;  // no vertices
  const auto* pos = reinterpret_cast<const uint8_t*>(positions);
  const auto* nrm = reinterpret_cast<const uint8_t*>(normals);
  for (int i = 0; i < count; ++i) {
    // Vertex 3 starts at byte 120, its normal at 132 and its sampled position at 144. The sources
    // have strides of their own, so each element is copied singly.
    uint8_t* v = out + (size_t)i * 40;
    hkvVec3 p;
    if (i < skinned) {
      memcpy(v, pos + (size_t)i * posStride, 12);
      memcpy(v + 12, nrm + (size_t)i * normalStride, 12);
      memcpy(&p.x, v, 12);
    }
    if ((size_t)i >= known) m_PreviousPositions[(size_t)i] = p;  // first fill
    const hkvVec3& prev = m_PreviousPositions[(size_t)i];
    const float tex[4] = {prev.x, prev.y, prev.z, 1.0f};
    memcpy(v + 24, tex, 16);
  }
  m_spMeshBuffer->UnLockVertices();
  return true;
}

void ObjectMotionBlur::Sample(const hkvMat4& projection, const hkvMat4& view, float frameTime) {
  m_fTimeSinceSample += VEffectFrameTime(frameTime);
  // After a reset, frames of 0.016 s against the default 0.1 sample on the seventh frame (0.112),
  // as six reach only 0.096.
  if (!(m_fTimeSinceSample > ms_fSampleInterval)) return;
  m_fTimeSinceSample = 0.0f;
  m_mSampledProjection = projection;
  m_mSampledView = view;
  VisBaseEntity_cl* entity = GetEntity();
  VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  if (!config) return;
  VShaderMeshBufferManager_cl& cache = VShaderMeshBufferManager_cl::GetInstance();
  // The record answers for the cached buffer it makes: it drops it when it goes.
  if (m_spConfig != config) {
    if (m_spConfig) cache.Remove(m_spConfig);
    m_spConfig = config;
  }
  int stride = 0;
  const auto* pos = reinterpret_cast<const uint8_t*>(cache.GetDestVertexPosition(config, stride));
  if (!pos) return;
  // The smaller count keeps both the read and the write in range when the two sizes differ.
  const int count = std::min((int)m_PreviousPositions.size(), cache.GetVertexCount(config));
  for (int i = 0; i < count; ++i) memcpy(&m_PreviousPositions[(size_t)i].x, pos + (size_t)i * stride, 12);
}
