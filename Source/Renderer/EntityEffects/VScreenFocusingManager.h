// Manager of screen focusing: the entities and particle effects to keep sharp while
// the rest of the screen is blurred, and the effect's post-processor, which animates
// the strength itself (a finished fade-out drops every record). Ticked by the scene
// manager.
#pragma once

#include <span>

#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectRecordList.h"
#include "Renderer/EntityEffects/VScreenFocusingObject.h"

class VPostProcessScreenFocusing;

// The strength animation of screen focusing.
enum eScreenFocusingState : int {
  SCREENFOCUSING_STOP = 0,
  SCREENFOCUSING_ANIPLUS = 1,   // fade in
  SCREENFOCUSING_ANIMINUS = 2,  // fade out
  SCREENFOCUSING_LOOP = 3,      // repeating fade in
  SCREENFOCUSING_FULL = 4,
};

class VScreenFocusingManager : public VEntityEffectManagerBase {
 public:
  VScreenFocusingManager();
  ~VScreenFocusingManager() override;

  // Starts the strength animation and switches the post-processor on (nothing without one).
  void ShowEffect(eScreenFocusingState eState, float fSpeed);
  // A record for the entity, or new values for its record; true when a record was created.
  bool AddEntity(VisBaseEntity_cl* pEntity, float fBlurValue, const VColorRef& colour);
  // A character: AddEntity for each of its entities; its screen-focusing flag set.
  void AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities, float fBlurValue, const VColorRef& colour);
  // A record for the particle effect when none holds it ("add particle %s" logged).
  void AddParticleEffect(VisParticleEffect_cl* pEffect);
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // Takes out every entity the character was added with and the given ones; clears its flag.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  // Deletes the effect's record and logs "delete particle %s" with the effect file's name.
  void RemoveParticleEffect(VisParticleEffect_cl* pEffect);
  // Deletes the effect's record without a log line; false when it had none.
  bool EraseParticleEffect(VisParticleEffect_cl* pEffect);
  VScreenFocusingObject* Find(VisBaseEntity_cl* pEntity) const { return m_Objects.Find(pEntity); }
  VScreenFocusingObject* FindParticleEffect(VisParticleEffect_cl* pEffect) const;

  void RemoveAll() override;
  int GetRecordCount() const override { return m_Objects.GetCount(); }
  std::vector<VScreenFocusingObject*> GetObjects() const { return m_Objects.GetLive(); }
  // The records by slot without building a list (the drawing walks them every frame);
  // a slot whose entity or effect is gone answers null.
  size_t GetSlotCount() const { return m_Objects.GetSlotCount(); }
  VScreenFocusingObject* GetSlot(size_t i) const {
    VScreenFocusingObject* o = m_Objects.GetAt(i);
    return o->IsGone() ? nullptr : o;
  }
  // The drawing's walk: fn(record) for each live record listed now and still listed at its
  // turn (a draw calls out); false when the manager went meanwhile (the walk ended).
  template <class F>
  bool ForEachRecord(F&& fn) {
    return m_Objects.ForEach([&fn](VScreenFocusingObject* o) {
      if (!o->IsGone()) fn(o);
    });
  }
  VPostProcessScreenFocusing* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;
  void _TickRecords(float frameTime) override;

 private:
  VEntityEffectRecordList<VScreenFocusingObject> m_Objects;
  VEffectMoverList m_Movers;
};
