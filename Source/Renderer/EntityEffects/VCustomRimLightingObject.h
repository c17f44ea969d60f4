// The rim-lighting record of one entity: a coloured rim glow for a set time (kind
// 0), or the pulsing skill-quarter glow (kind 1). A rim light added over a running
// one keeps the earlier settings in a saved copy and hands back to them when it
// ends, if they still have time left.
#pragma once

#include <memory>

#include "Base/hkvMath.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"

class VCustomRimLightingObject : public VSpecialEffectRecord {
 public:
  enum eKind : int { KIND_RIMLIGHT = 0, KIND_SKILLQUARTER = 1 };

  // A record of the entity (null: a saved copy, which holds settings only).
  explicit VCustomRimLightingObject(VisBaseEntity_cl* pEntity);
  ~VCustomRimLightingObject() override;

  // A copy of the settings without entity.
  std::unique_ptr<VCustomRimLightingObject> CopySettings() const;
  // Replaces the saved copy by a copy of the current settings.
  void SaveSettings() { m_pSaved = CopySettings(); }
  VCustomRimLightingObject* GetSaved() const { return m_pSaved.get(); }
  // Whether the entity's model and animation config can be drawn; tested again while false.
  bool IsReady() const { return m_bReady; }
  bool UpdateReady();
  // Advances the record (a frame time that is not finite or below 0 counts as 0); false
  // when it has ended (a saved copy with time left is restored instead).
  bool Tick(float fFrameTime);

  VColorRef m_Colour{255, 255, 255, 255};
  float m_fValue = 1.0f;      // rim strength (kind 0) or pulse peak (kind 1)
  float m_fDuration = 0.0f;
  float m_fPulse = 0.0f;      // current pulse strength (kind 1)
  float m_fElapsed = 0.0f;
  float m_fPulseSpeed = 0.0f; // peaks per second (kind 1)
  int m_iKind = KIND_RIMLIGHT;

 private:
  bool m_bReady = false;
  std::unique_ptr<VCustomRimLightingObject> m_pSaved;
};
