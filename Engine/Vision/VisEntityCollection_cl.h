// A collection of entities that holds them weakly: an entity that the engine
// disposes of answers null from then on, and PurgeGone takes such slots out.
// Its storage grows when it is full by the larger of a quarter of its count and
// its growth step.
#pragma once

#include <vector>

#include "Vision/VisBaseEntity_cl.h"

class VISION_APIFUNC VisEntityCollection_cl {
 public:
  explicit VisEntityCollection_cl(int iInitialCapacity = 0, int iGrowBy = 16);

  // Slots in use, gone entities included until PurgeGone.
  int GetNumEntries() const { return (int)m_Entries.size(); }
  // The storage's capacity and growth step.
  int GetSize() const { return m_iCapacity; }
  int GetGrowBy() const { return m_iGrowBy; }
  // The entity of a slot: null for a gone one or a slot outside.
  VisBaseEntity_cl* GetEntry(int i) const {
    return i >= 0 && i < (int)m_Entries.size() ? m_Entries[(size_t)i].Get() : nullptr;
  }

  // Appends an entity (null is ignored), growing the storage when it is full.
  void AppendEntry(VisBaseEntity_cl* pEntity);
  // The first slot holding the entity, -1 when none.
  int GetIndexOf(const VisBaseEntity_cl* pEntity) const;
  bool Contains(const VisBaseEntity_cl* pEntity) const { return GetIndexOf(pEntity) >= 0; }
  // Removes the first slot holding the entity (the order of the others kept); false when none.
  bool Remove(const VisBaseEntity_cl* pEntity);
  void RemoveAt(int i);
  void Clear() { m_Entries.clear(); }
  // Storage for at least this many entities.
  void EnsureSize(int iCapacity);
  // Orders the entities for drawing by a sorting key: key 2 puts entities of one model
  // together (by the model's file name, equal ones in their order, gone ones last);
  // other keys keep the order.
  void SortEntities(int iSortingKey);
  // Takes out the slots of entities that have gone; returns how many.
  int PurgeGone();

 private:
  std::vector<VisBaseEntityWeakRef> m_Entries;
  int m_iCapacity;
  int m_iGrowBy;
};
