// Base of the records of the per-entity effects that need an entity's skinned
// vertices on the processor (movement, rim lighting, motion blur, screen focusing,
// sway). A record holds its entity weakly. Creating one switches the entity's
// animation config to the special-effect skinning (unless it is in it already);
// destroying one restores the entity's own skinning unless another special-effect
// manager still holds the entity. A record whose entity is gone does neither.
#pragma once

#include "Vision/VisBaseEntity_cl.h"

// Which manager a record belongs to, as the scene manager's IsSpecialEffectsObjectList
// takes it: it searches every manager but the record's own (5: every manager).
enum eSpecialEffectType : int {
  SPECIALEFFECT_RIMLIGHTING = 0,
  SPECIALEFFECT_SCREENFOCUSING = 1,
  SPECIALEFFECT_MOVEMENT = 2,
  SPECIALEFFECT_MOTIONBLUR = 3,
  SPECIALEFFECT_SWAY = 4,
  SPECIALEFFECT_ALL = 5,
};

class VSpecialEffectRecord {
 public:
  virtual ~VSpecialEffectRecord();
  VSpecialEffectRecord(const VSpecialEffectRecord&) = delete;
  VSpecialEffectRecord& operator=(const VSpecialEffectRecord&) = delete;

  // The entity (null once it is gone, or for a record without entity).
  VisBaseEntity_cl* GetEntity() const { return m_Entity.Get(); }
  // True once the entity the record was made for is gone.
  virtual bool IsGone() const { return m_Entity.IsExpired(); }
  eSpecialEffectType GetSpecialEffectType() const { return m_eSpecialEffectType; }

 protected:
  // bSwitchNow: switch the entity's skinning at once (rim lighting waits until the entity is ready).
  VSpecialEffectRecord(VisBaseEntity_cl* pEntity, eSpecialEffectType eType, bool bSwitchNow);
  // Switches the entity to the special-effect skinning unless it is in it already.
  void SwitchToSpecialEffectSkinning();

  VisBaseEntityWeakRef m_Entity;

 private:
  eSpecialEffectType m_eSpecialEffectType;
};
