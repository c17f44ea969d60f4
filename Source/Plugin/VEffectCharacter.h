// What a character hands to the scene manager's per-entity effect operations: the
// character entity itself (whose flag bytes the effect managers set and clear), its
// entities as it lists them (itself first, then its equipment's), whether it is the
// own player, its name, and the entities of its first equipment item. The lists are
// the caller's; they are read during the call only.
#pragma once

#include <span>

class VisBaseEntity_cl;

struct VEffectCharacter_t {
  VisBaseEntity_cl* pCharacter = nullptr;
  // The character's entities, hidden equipment left out.
  std::span<VisBaseEntity_cl* const> entities;
  // The character's entities with hidden equipment (rim lighting takes these).
  std::span<VisBaseEntity_cl* const> allEntities;
  // The rendering entity, second entity and promotion sub-entity of the first equipment
  // item (empty when the character holds no item).
  std::span<VisBaseEntity_cl* const> itemEntities;
  bool bOwnPlayer = false;
  const char* szName = "";
};
