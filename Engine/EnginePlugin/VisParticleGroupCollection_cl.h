// An ordered collection of particle groups (not held): the engine's list type for
// groups gathered for rendering. It starts with room for an initial number of
// entries and grows by a quarter of its count, at least by its growth value.
#pragma once

#include <vector>

#include "Base/VBase.h"

class ParticleGroupBase_cl;

class VISION_APIFUNC VisParticleGroupCollection_cl {
 public:
  explicit VisParticleGroupCollection_cl(int initialSize = 16, int growBy = 16);

  void AppendEntry(ParticleGroupBase_cl* pGroup);  // null is ignored
  // Removes the first entry of the group; false when it is not listed.
  bool Remove(const ParticleGroupBase_cl* pGroup);
  bool Contains(const ParticleGroupBase_cl* pGroup) const;
  void Clear() { m_Entries.clear(); }

  int GetNumEntries() const { return (int)m_Entries.size(); }
  ParticleGroupBase_cl* GetEntry(int i) const { return i >= 0 && i < GetNumEntries() ? m_Entries[(size_t)i] : nullptr; }
  // Entries there is room for before the collection grows.
  int GetSize() const { return (int)m_Entries.capacity(); }
  int GetGrowBy() const { return m_iGrowBy; }
  std::vector<ParticleGroupBase_cl*>& GetEntries() { return m_Entries; }

 private:
  std::vector<ParticleGroupBase_cl*> m_Entries;
  int m_iGrowBy;
};
