// The movement record of one entity: while the effect runs it takes a copy of the
// entity at a fixed interval; each copy keeps the pose and place it was taken in
// and vanishes when its own lifetime has passed, and the remaining copies go with
// the record when the effect's duration has passed.
#pragma once

#include <memory>
#include <vector>

#include "Renderer/EntityEffects/VMovementSnapshot.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"
#include "Vision/Animation/VisAnimConfig_cl.h"

class VMovementObject : public VSpecialEffectRecord {
 public:
  explicit VMovementObject(VisBaseEntity_cl* pEntity);
  ~VMovementObject() override;

  // (Re)starts the effect: the entity must have an animation config; it is switched to
  // the special-effect skinning and one copy is taken at once; duration, interval and
  // copy lifetime and colour are set and the timing restarts (copies taken before keep
  // aging). False when the entity cannot be copied.
  bool SetUp(float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour);
  // Takes a copy of the entity's current skinned pose: a frozen mesh named
  // "meshbuffer_<model file>_ObjectMotionBlur" in the frozen-mesh layout (position and
  // normal, 24 bytes a vertex) with the model's vertex count, sharing the model mesh
  // buffer's indices, primitive count and type, and the entity's world matrix. False
  // when it has nothing to copy (no animation config or skinning result, no mesh or
  // mesh buffer).
  bool TakeCopy(float fLifetime, const VColorRef& colour);
  // Ages the copies and the record; takes a copy when the countdown runs out (never in a
  // frame of 0 s). A frame time that is not finite or below 0 counts as 0. False once
  // the duration has passed.
  bool Tick(float fFrameTime);

  const std::vector<std::unique_ptr<VMovementSnapshot>>& GetCopies() const { return m_Copies; }
  int GetVertexCount() const { return m_iVertexCount; }

  // The layout of every frozen mesh: empty (stride 0, no stream) until the manager
  // makes its first record, then position at 0 and normal at 12 in 24 bytes.
  static VisMBVertexDescriptor_t ms_FrozenMeshDescriptor;
  static void SetFrozenMeshLayout();

  float m_fCopyLifetime = 0.0f;
  float m_fDuration = 0.0f;
  float m_fElapsed = 0.0f;
  float m_fInterval = 0.0f;
  float m_fCountdown = 0.0f;
  VColorRef m_Colour{0, 0, 0, 0};

 private:
  std::vector<std::unique_ptr<VMovementSnapshot>> m_Copies;  // oldest first
  // Copies that ran out, kept to be taken again (their meshes keep their storage).
  std::vector<std::unique_ptr<VMovementSnapshot>> m_Spare;
  int m_iVertexCount = 0;
  // The config whose cached skinned vertices the copies read (dropped with the record).
  VSmartPtr<VisAnimConfig_cl> m_spConfig;
};
