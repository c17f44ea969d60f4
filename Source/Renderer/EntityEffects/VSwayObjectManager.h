// Manager of the sway effect: one record per affected entity, the characters it
// took, and the sway post-processor on the forward renderer. Ticked by the scene
// manager.
#pragma once

#include <span>

#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectRecordList.h"
#include "Renderer/EntityEffects/VSwayObject.h"

class VPostProcessSway;

class VSwayObjectManager : public VEntityEffectManagerBase {
 public:
  VSwayObjectManager();
  ~VSwayObjectManager() override;

  // False when the entity has a record; otherwise a new record, the sway pass switched on, true.
  bool AddEntity(VisBaseEntity_cl* pEntity);
  // A character: a record for each of its entities that has none; its sway flag set (also
  // when it has no entity). Nothing without a character.
  void AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  // Deletes the entity's record (if any); a character's sway flag is cleared.
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // RemoveEntity for every entity the character was added with and the given ones; its flag cleared.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  VSwayObject* Find(VisBaseEntity_cl* pEntity) const { return m_Objects.Find(pEntity); }

  // Deletes every record, clearing the characters' sway flags.
  void RemoveAll() override;
  int GetRecordCount() const override { return m_Objects.GetCount(); }
  std::vector<VSwayObject*> GetObjects() const { return m_Objects.GetLive(); }
  // The records by slot without building a list (the drawing walks them every frame);
  // a slot whose entity is gone answers null.
  size_t GetSlotCount() const { return m_Objects.GetSlotCount(); }
  VSwayObject* GetSlot(size_t i) const {
    VSwayObject* o = m_Objects.GetAt(i);
    return o->IsGone() ? nullptr : o;
  }
  // The drawing's walk: fn(record) for each live record listed now and still listed at its
  // turn (a draw calls out); false when the manager went meanwhile (the walk ended).
  template <class F>
  bool ForEachRecord(F&& fn) {
    return m_Objects.ForEach([&fn](VSwayObject* o) {
      if (!o->IsGone()) fn(o);
    });
  }
  VPostProcessSway* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;
  void _OnPostProcessCreated() override;
  void _TickRecords(float frameTime) override;
  // With no record left: the sway pass off, the composite on.
  void _SwitchOffWhenEmpty() override;

 private:
  VEntityEffectRecordList<VSwayObject> m_Objects;
  VEffectMoverList m_Movers;
};
