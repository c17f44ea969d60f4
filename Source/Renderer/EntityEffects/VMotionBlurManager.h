// Manager of object motion blur: one record per affected entity, the characters
// it took, the effect's post-processor on the forward renderer, and the blur
// intensity of the composite. Ticked by the scene manager.
#pragma once

#include <span>

#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectRecordList.h"

class VMotionBlurPostProcess;

class VMotionBlurManager : public VEntityEffectManagerBase {
 public:
  VMotionBlurManager();
  ~VMotionBlurManager() override;

  // A record for the entity, or, when it has one, its time restarted with the new duration
  // and velocity (a lasting record stays lasting). Duration 0 makes a lasting record. True
  // when a record was created.
  bool AddEntity(VisBaseEntity_cl* pEntity, float fDuration, float fVelocity);
  // A character (its own entity first, then the entities of its equipment, as the character
  // lists them): AddEntity for each, the post-processor switched on, "MotionBlur AddMover (%s)"
  // logged with its name, its motion-blur flag set. Nothing without a character.
  void AddMover(VisBaseEntity_cl* pCharacter, const char* szName, std::span<VisBaseEntity_cl* const> entities, float fDuration,
                float fVelocity);
  // AddMover with lasting records.
  void AttachMover(VisBaseEntity_cl* pCharacter, const char* szName, std::span<VisBaseEntity_cl* const> entities, float fVelocity);
  // Deletes the entity's record (nothing when it has none).
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // Takes out every entity the character was added with and the given ones; clears its flag.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  ObjectMotionBlur* Find(VisBaseEntity_cl* pEntity) const { return m_Objects.Find(pEntity); }
  // The velocity of every record.
  void SetVelocity(float fVelocity);

  void RemoveAll() override;
  int GetRecordCount() const override { return m_Objects.GetCount(); }
  std::vector<ObjectMotionBlur*> GetObjects() const { return m_Objects.GetLive(); }
  // The records in order (slots of entities that have gone included: their entity is null).
  const VEntityEffectRecordList<ObjectMotionBlur>& GetRecordList() const { return m_Objects; }
  VMotionBlurPostProcess* GetPostProcess() const;

  // Blur strength of the composite.
  float m_fIntensity = 0.75f;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;
  void _TickRecords(float frameTime) override;

 private:
  VEntityEffectRecordList<ObjectMotionBlur> m_Objects;
  VEffectMoverList m_Movers;
};
