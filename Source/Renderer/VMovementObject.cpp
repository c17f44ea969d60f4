/*
 * Keeps the after-images of one entity while the movement effect runs on it. SetUp checks the
 * entity, takes a first copy and starts the timers; Tick then ages the copies, drops the expired
 * ones and takes a new one whenever the countdown runs out. Both go through TakeCopy, which
 * appends to m_Copies, so the oldest copy stands first.
 */
#include "Renderer/VMovementObject.h"

#include "Vision/Animation/VisAnimConfig_cl.h"

VMovementObject::VMovementObject(VisBaseEntity_cl* pEntity) : VSpecialEffectRecord(pEntity, SPECIALEFFECT_MOVEMENT, false) {}

VMovementObject::~VMovementObject() = default;

bool VMovementObject::SetUp(float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour) {
  VisBaseEntity_cl* entity = GetEntity();
  if (!entity || !entity->GetAnimConfig()) return false;
  // This comes before TakeCopy, which refuses an entity that has no vertex animation result. The
  // timers are written only after the first copy succeeds, so a failed call leaves them as they
  // were.
  SwitchToSpecialEffectSkinning();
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
  // A non-null config implies a non-null entity, so the entity needs no test of its own here.
  if (!config || !config->GetVertexAnimResult() || !entity->GetMesh()) return false;
  auto copy = std::make_unique<VMovementSnapshot>();
  hkvMat3 rotation = entity->GetRotationMatrix();
  const hkvVec3& scaling = entity->GetScaling();
  // Scaling whole columns applies the scale along the entity's own axes before the rotation. With
  // scaling (2, 1, 1) and a quarter turn about z, column 0 goes from (0, 1, 0) to (0, 2, 0). The
  // matrix is a local copy, so the entity keeps its rotation.
  for (int row = 0; row < 3; ++row) {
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

// Returns false once the duration is used up, and takes no copy in that tick. Existing copies age
// first, so one taken below starts at age zero and is first aged by the next tick.
bool VMovementObject::Tick(float fFrameTime) {
  for (size_t i = 0; i < m_Copies.size();) {
    m_Copies[i]->m_fElapsed += fFrameTime;
    // Erasing moves the next copy into slot i, so the index advances only when nothing was
    // removed.
    if (m_Copies[i]->m_fElapsed >= m_Copies[i]->m_fLifetime) m_Copies.erase(m_Copies.begin() + (ptrdiff_t)i);
    else ++i;
  }
  m_fElapsed += fFrameTime;
  if (m_fElapsed >= m_fDuration) return false;
  m_fCountdown -= fFrameTime;
  // At most one copy is taken per tick, however long the frame: with an interval of 0.1, a frame
  // of 0.35 still adds just one.
  if (m_fCountdown <= 0.0f) {
    TakeCopy(m_fCopyLifetime, m_Colour);  // a copy that fails is skipped
    // The next countdown is the interval plus the time by which this one overran.
    m_fCountdown = m_fInterval - m_fCountdown;
  }
  return true;
}
