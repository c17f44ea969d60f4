// A light entity that follows a bone of another skeletal entity with a fixed
// offset, every frame. It keeps its target by bone index and holds it weakly: a
// target disposed while followed simply ends the following.
#pragma once

#include <cstdint>

#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT AttachNodeEntity_cl : public VisBaseEntity_cl {
 public:
  AttachNodeEntity_cl() = default;
  ~AttachNodeEntity_cl() override;

  // Follows bone of target with the offset (rotation, translation) relative to the
  // bone. 0 for a missing target or bone name, or a target without model or
  // skeleton. A bone name the skeleton lacks is accepted: the node then never moves.
  int Attach(VisBaseEntity_cl* target, const char* bone, const hkvQuat& rotation, const hkvVec3& translation);
  void Detach();

  void ThinkFunction() override { UpdateTransform(); }

  bool IsAttached() const { return m_iAttached != 0; }
  int GetBoneIndex() const { return m_iBoneIndex; }
  VisBaseEntity_cl* GetTarget() const { return m_Target.Get(); }

  V_DECLARE_SERIAL(AttachNodeEntity_cl, V_EXPORT)
  V_DECLARE_VARTABLE(AttachNodeEntity_cl)

 private:
  void UpdateTransform();

  uint32_t m_iAttached = 0;
  int32_t m_iBoneIndex = -1;
  hkvQuat m_qLocalRotation;
  hkvVec3 m_vLocalTranslation;
  VisBaseEntityWeakRef m_Target;
};
