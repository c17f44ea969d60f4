// Clip kind 12, "OrientationActor": sets an entity's orientation.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

// Holds an entity key and the orientation that Call hands to that entity. The setters change the
// clip and not the entity, and SetOrientation ignores a vector that fails isValid, so the previous
// value stays in force.
class V_EXPORT CutSceneClip_OrientationActor : public CutSceneClip {
 public:
  explicit CutSceneClip_OrientationActor(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;

  const char* GetEntityName() const { return m_sEntityName.AsChar(); }
  void SetEntityName(const char* value) { m_sEntityName = value; }
  const hkvVec3& GetOrientation() const { return m_vOrientation; }
  void SetOrientation(const hkvVec3& value) { if (value.isValid()) m_vOrientation = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sEntityName;
  hkvVec3 m_vOrientation;
};
