// The collection of particle groups that are drawn as decals onto the ground
// instead of into the 3D scene. Decal particle components add and remove their
// groups; the plug-in empties it when it shuts down.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

class ParticleGroupBase_cl;

class DecalParticleManager {
 public:
  static DecalParticleManager& GlobalManager();

  // Appends a group (growing by a quarter of the count, at least 16).
  void Add(ParticleGroupBase_cl* pGroup);
  // Removes the first entry of the group.
  void Remove(ParticleGroupBase_cl* pGroup);
  void Clear();
  int GetCount() const { return (int)m_Groups.size(); }
  ParticleGroupBase_cl* Get(int i) const { return i >= 0 && i < GetCount() ? m_Groups[(size_t)i] : nullptr; }
  // Constant time: the render loop asks it for every visible group each frame.
  bool Contains(const ParticleGroupBase_cl* pGroup) const { return m_Entries.count(pGroup) != 0; }

 private:
  std::vector<ParticleGroupBase_cl*> m_Groups;
  // How many entries of m_Groups each group has (groups without entries are not listed).
  std::unordered_map<const ParticleGroupBase_cl*, int> m_Entries;
};
