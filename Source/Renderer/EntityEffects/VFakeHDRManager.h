// The characters and objects drawn by the fake-HDR pre-pass of the fake glow: a
// list of entities whose model uses the glow shader effect "GlowToonEffect" (each
// once, held weakly). It has no post-processor of its own (the fake glow reads the
// list) and no tick; it empties at scene unload and world de-initialisation.
#pragma once

#include <span>
#include <vector>

#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Vision/VisEntityCollection_cl.h"

class VFakeHDRManager : public VEntityEffectManagerBase {
 public:
  VFakeHDRManager();
  ~VFakeHDRManager() override;

  // Whether a surface of the entity's model has a technique made from the named shader effect.
  static bool HasEffect(const VisBaseEntity_cl* pEntity, const char* szEffectName);
  // False when the entity is listed already; otherwise lists it when its model uses the glow
  // effect, and answers true either way.
  bool AddEntity(VisBaseEntity_cl* pEntity);
  // A character: its entities that use the glow effect and are not listed yet; its fake-HDR
  // flag set. Nothing without a character.
  void AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  // Takes the entity off the list (first occurrence).
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // Takes off every entity the character was added with and the given ones; clears its flag.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  bool Contains(const VisBaseEntity_cl* pEntity) const;

  void RemoveAll() override;
  int GetRecordCount() const override;
  // The listed entities that are still there, in order.
  std::vector<VisBaseEntity_cl*> GetEntities() const;
  // The list by slot without building a copy (the pre-pass walks it every frame); a slot
  // whose entity is gone answers null.
  size_t GetSlotCount() const { return (size_t)m_Entities.GetNumEntries(); }
  VisBaseEntity_cl* GetSlot(size_t i) const { return m_Entities.GetEntry((int)i); }
  // The list itself: the pre-pass draws it with VObjectManagerBase_cl::EntityWalk (a draw
  // calls out, and its callback may change the list).
  const VisEntityCollection_cl& GetEntityCollection() const { return m_Entities; }

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode*) override { return nullptr; }

 private:
  VisEntityCollection_cl m_Entities;
  VEffectMoverList m_Movers;
};
