// Manager of custom rim lighting and its pulsing skill-quarter variant: one record
// per affected entity, the characters it took, and the effect's post-processor on
// the forward renderer. Ticked by the scene manager.
#pragma once

#include <span>

#include "Renderer/EntityEffects/VCustomRimLightingObject.h"
#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectRecordList.h"

class VPostProcessCustomRimLighting;

class VCustomRimLightingManager : public VEntityEffectManagerBase {
 public:
  VCustomRimLightingManager();
  ~VCustomRimLightingManager() override;

  // Switches the effect on (the post-processor is made on the active forward renderer when there is none).
  void Enable();
  // A rim light on the entity. An entity that has a record gets the new settings (a rim
  // light's settings are saved first, to come back when this one ends); true when a record
  // was created.
  bool AddEntity(VisBaseEntity_cl* pEntity, float fDuration, float fValue, const VColorRef& colour, float fElapsed);
  // A character: AddEntity for each of its entities (hidden equipment included); its
  // rim-lighting flag set. Nothing without a character.
  void AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fDuration, float fValue,
                const VColorRef& colour, float fElapsed);
  // The pulsing skill-quarter glow on the entity (the last argument is not used).
  bool AddSkillQuarterEntity(VisBaseEntity_cl* pEntity, float fDuration, float fValue, float fPulseSpeed, const VColorRef& colour, int iUnused);
  // A character's skill quarter: AddSkillQuarterEntity for each of its visible entities;
  // the rim-lighting flag cleared when the character's own entity has a record; the
  // skill-quarter flag set. Nothing without a character.
  void AddSkillQuarterMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fDuration, float fValue,
                            float fPulseSpeed, const VColorRef& colour, int iUnused);
  // Deletes the entity's record; for a character the flag of the record's kind is cleared.
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // RemoveEntity for every entity the character was added with and the given ones.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  VCustomRimLightingObject* Find(VisBaseEntity_cl* pEntity) const { return m_Objects.Find(pEntity); }

  // Deletes every record, clearing the characters' flags.
  void RemoveAll() override;
  int GetRecordCount() const override { return m_Objects.GetCount(); }
  std::vector<VCustomRimLightingObject*> GetObjects() const { return m_Objects.GetLive(); }
  // The records by slot without building a list (the drawing walks them every frame);
  // a slot whose entity is gone answers null.
  size_t GetSlotCount() const { return m_Objects.GetSlotCount(); }
  VCustomRimLightingObject* GetSlot(size_t i) const {
    VCustomRimLightingObject* o = m_Objects.GetAt(i);
    return o->IsGone() ? nullptr : o;
  }
  // The drawing's walk: fn(record) for each live record listed now and still listed at its
  // turn (a draw calls out); false when the manager went meanwhile (the walk ended).
  template <class F>
  bool ForEachRecord(F&& fn) {
    return m_Objects.ForEach([&fn](VCustomRimLightingObject* o) {
      if (!o->IsGone()) fn(o);
    });
  }
  VPostProcessCustomRimLighting* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;
  // Without a node, the engine renderer's active forward renderer.
  IVRendererNode* _ResolveRendererNode(IVRendererNode* node) override;
  void _TickRecords(float frameTime) override;

 private:
  VCustomRimLightingObject* AddRecord(VisBaseEntity_cl* pEntity, bool& bCreated);
  static void ClearKindFlag(VCustomRimLightingObject* pObject);

  VEntityEffectRecordList<VCustomRimLightingObject> m_Objects;
  VEffectMoverList m_Movers;
};
