// The characters an effect manager has taken, each with the entities it was taken
// with, so that letting a character go takes out exactly what its adding listed,
// even when its entity list has changed since (equipment put on or taken off,
// parts hidden or shown). Everything is held weakly.
#pragma once

#include <span>
#include <vector>

#include "Vision/VisBaseEntity_cl.h"

class VEffectMoverList {
 public:
  // Remembers the entities for the character (added to what it has already).
  void Add(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  // Forgets the character and answers the entities to take out: those remembered
  // for it that are still there, then the given ones not among them (each once).
  std::vector<VisBaseEntity_cl*> Take(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  bool Contains(const VisBaseEntity_cl* pCharacter) const;
  int GetCount() const;
  void Clear() { m_Entries.clear(); }

 private:
  struct Entry_t {
    VisBaseEntityWeakRef m_Character;
    std::vector<VisBaseEntityWeakRef> m_Entities;
  };
  void Purge();
  std::vector<Entry_t> m_Entries;
};
