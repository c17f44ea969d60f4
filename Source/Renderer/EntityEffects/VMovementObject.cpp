/*
 * Takes frozen copies of an entity's skinned mesh at intervals and ages them. SetUp takes the
 * first copy and starts the timing; Tick ages the copies, then ends the effect or calls TakeCopy
 * when the countdown runs out. A copy whose lifetime ends moves from m_Copies to m_Spare, where
 * TakeCopy looks before it makes a new one. The skinned vertices come from a shared cache looked
 * up by animation config, which the record holds so that it can remove the entry later.
 * SetFrozenMeshLayout has to run before the first copy.
 */
#include "Renderer/EntityEffects/VMovementObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Renderer/Frame/VEffectFrameTime.h"
#include "Renderer/EntityEffects/VShaderMeshBufferManager_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"

VisMBVertexDescriptor_t VMovementObject::ms_FrozenMeshDescriptor = {0, -1, -1, -1, -1};

void VMovementObject::SetFrozenMeshLayout() {
  ms_FrozenMeshDescriptor.m_iStride = 24;
  ms_FrozenMeshDescriptor.m_iPosOfs = 0;
  ms_FrozenMeshDescriptor.m_iNormalOfs = 12;
}

VMovementObject::VMovementObject(VisBaseEntity_cl* pEntity) : VSpecialEffectRecord(pEntity, SPECIALEFFECT_MOVEMENT, false) {}

VMovementObject::~VMovementObject() {
  // The cached skinned vertices of the entity are dropped with the record.
  if (m_spConfig) VShaderMeshBufferManager_cl::GetInstance().Remove(m_spConfig);
}

bool VMovementObject::SetUp(float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour) {
  VisBaseEntity_cl* entity = GetEntity();
  if (!entity || !entity->GetAnimConfig()) return false;
  SwitchToSpecialEffectSkinning();
  // The copy comes before the fields are set, so a restart that fails leaves the old timing and
  // colour in place.
  if (!TakeCopy(fCopyLifetime, colour)) return false;
  m_fDuration = fDuration;
  m_fElapsed = 0.0f;
  m_fInterval = m_fCountdown = fInterval;
  m_fCopyLifetime = fCopyLifetime;
  m_Colour = colour;
  return true;
}

bool VMovementObject::TakeCopy(float fLifetime, const VColorRef& colour) {
  VisBaseEntity_cl* entity = GetEntity();
  VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  VisMeshBuffer_cl* model = mesh ? mesh->GetMeshBuffer() : nullptr;
  if (!config || !model) return false;
  // A changed config means another cache entry. The old one is removed before the pointer is
  // overwritten, since afterwards the record could no longer name it.
  if (m_spConfig != config) {
    if (m_spConfig) VShaderMeshBufferManager_cl::GetInstance().Remove(m_spConfig);
    m_spConfig = config;
  }
  VShaderMeshBufferManager_cl& cache = VShaderMeshBufferManager_cl::GetInstance();
  int posStride = 0, normalStride = 0;
  const float* positions = cache.GetDestVertexPosition(config, posStride);
  const float* normals = cache.GetDestVertexNormal(config, normalStride);
  if (!positions || !normals) return false;  // no skinning result
  m_iVertexCount = model->GetVertexCount();

  std::unique_ptr<VMovementSnapshot> copy;
  // The checks that return false are all above this point, so a spare taken here is not lost on a
  // failed copy.
  if (!m_Spare.empty()) {
    copy = std::move(m_Spare.back());
    m_Spare.pop_back();
  } else {
    copy = std::make_unique<VMovementSnapshot>();
  }
  if (!copy->m_spMeshBuffer) copy->m_spMeshBuffer = new VisMeshBuffer_cl();
  VisMeshBuffer_cl* frozen = copy->m_spMeshBuffer;
  // The name, made once per buffer: "meshbuffer_<model file>_ObjectMotionBlur".
  const char* file = mesh->GetFilename();
  const size_t fileLen = strlen(file);
  const char* name = frozen->GetFilename();
  // 28 is the 11 characters of the prefix plus the 17 of the suffix, so a 10-character model file
  // gives a name of 38. A reused buffer whose name already fits keeps it, which saves building the
  // string again.
  if (strlen(name) != fileLen + 28 || strncmp(name + 11, file, fileLen) != 0) {
    std::string n = "meshbuffer_";
    n += file;
    n += "_ObjectMotionBlur";
    frozen->SetFilename(n.c_str());
  }
  frozen->AllocateVertices(ms_FrozenMeshDescriptor, m_iVertexCount, VisMeshBuffer_cl::VIS_MEMUSAGE_DYNAMIC);
  frozen->SetIndexSource(model);
  frozen->SetPrimitiveCount(model->GetPrimitiveCount());
  frozen->SetPrimitiveType(model->GetPrimitiveType());

  // Never more vertices than the skinned result holds (the mesh may have grown since).
  const int count = std::min(m_iVertexCount, cache.GetVertexCount(config));
  const VisMBVertexDescriptor_t& d = frozen->GetVertexDescriptor();
  if (auto* out = static_cast<uint8_t*>(frozen->LockVertices())) {
    if (d.m_iStride >= 24 && d.m_iPosOfs >= 0 && d.m_iNormalOfs >= 0) {
      const auto* pos = reinterpret_cast<const uint8_t*>(positions);
      const auto* nrm = reinterpret_cast<const uint8_t*>(normals);
      for (int i = 0; i < count; ++i) {
        // Strides and offsets are in bytes, and 12 bytes are three floats: with a stride of 24,
        // vertex 2 gets its position at byte 48 and its normal at byte 60. The source strides are
        // the cache's own and may differ from 24.
        memcpy(out + (size_t)i * d.m_iStride + d.m_iPosOfs, pos + (size_t)i * posStride, 12);
        memcpy(out + (size_t)i * d.m_iStride + d.m_iNormalOfs, nrm + (size_t)i * normalStride, 12);
      }
    }
    frozen->UnLockVertices();
  }

  hkvMat3 rotation = entity->GetRotationMatrix();
  const hkvVec3& scaling = entity->GetScaling();
  for (int row = 0; row < 3; ++row) {
    // Each column takes one axis of the scaling, so the scale acts along the entity's own axes
    // before the rotation: a scaling of (2, 1, 1) doubles column 0 only.
    rotation(row, 0) *= scaling.x;
    rotation(row, 1) *= scaling.y;
    rotation(row, 2) *= scaling.z;
  }
  copy->m_mWorld = hkvMat4(rotation, entity->GetPosition());
  copy->m_fLifetime = fLifetime;
  copy->m_fElapsed = 0.0f;
  copy->m_Colour = colour;
  m_Copies.push_back(std::move(copy));
  return true;
}

bool VMovementObject::Tick(float fFrameTime) {
  const float t = VEffectFrameTime(fFrameTime);
  for (size_t i = 0; i < m_Copies.size();) {
    m_Copies[i]->m_fElapsed += t;
    // A lifetime of 0 ends at the next tick, even one in which no time passes. Erasing moves the
    // later copies down, so the index stays where it is.
    if (m_Copies[i]->m_fElapsed >= m_Copies[i]->m_fLifetime) {
      m_Spare.push_back(std::move(m_Copies[i]));
      m_Copies.erase(m_Copies.begin() + (ptrdiff_t)i);
    } else {
      ++i;
    }
  }
  m_fElapsed += t;
  // In the tick in which the duration passes no new copy is taken; the false answer makes
  // VMovementManager delete the record with its remaining copies.
  if (m_fElapsed >= m_fDuration) return false;
  // A frame in which no time passes takes no copy: with an interval of 0 the countdown
  // stays run out, and a paused game would otherwise pile up a copy every frame.
  if (t == 0.0f) return true;
  m_fCountdown -= t;
  // One tick takes one copy at most, however many intervals the frame covered.
  if (m_fCountdown <= 0.0f) {
    TakeCopy(m_fCopyLifetime, m_Colour);  // a copy that fails is skipped
    // The next countdown is the interval plus the time by which this one overran.
    m_fCountdown = m_fInterval - m_fCountdown;
  }
  return true;
}
