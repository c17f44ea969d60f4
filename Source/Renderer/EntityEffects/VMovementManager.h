// Manager of movement after-images: one record per affected entity, the characters
// it took, and the effect's post-processor on the forward renderer. Ticked by the
// scene manager.
#pragma once

#include <span>

#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectRecordList.h"
#include "Renderer/EntityEffects/VMovementObject.h"

class VMovementPostProcess;

class VMovementManager : public VEntityEffectManagerBase {
 public:
  VMovementManager();
  ~VMovementManager() override;

  // Starts the effect on the entity, or restarts it when the entity has a record (a copy is
  // taken at once either way). True when a new record was created; false when an existing
  // one was restarted or the entity cannot be copied (an existing record is then deleted).
  bool AddEntity(VisBaseEntity_cl* pEntity, float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour);
  // A character: AddEntity for each of its entities, the post-processor switched on when it
  // is off, the character's movement flag set. Nothing without a character.
  void AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fDuration, float fInterval,
                float fCopyLifetime, const VColorRef& colour);
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // Takes out every entity the character was added with and the given ones; clears its flag.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  VMovementObject* Find(VisBaseEntity_cl* pEntity) const { return m_Objects.Find(pEntity); }
  // The rendering of the post-processor's pre-pass and composite contexts.
  void EnableContexts();
  void DisableContexts();

  void RemoveAll() override;
  int GetRecordCount() const override { return m_Objects.GetCount(); }
  std::vector<VMovementObject*> GetObjects() const { return m_Objects.GetLive(); }
  // The records in order (slots of entities that have gone included: their entity is null).
  const VEntityEffectRecordList<VMovementObject>& GetRecordList() const { return m_Objects; }
  VMovementPostProcess* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;
  void _TickRecords(float frameTime) override;

 private:
  VEntityEffectRecordList<VMovementObject> m_Objects;
  VEffectMoverList m_Movers;
};
