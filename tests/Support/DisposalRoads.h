// The roads by which a host disposes of an entity from inside a call the entity made (its
// own InitFunction, a call into a receiver it drives): removed and disposed at once, every
// entity disposed, or a scene loaded or unloaded over it.
#pragma once

#include <string>
#include <vector>

#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

enum class DisposalRoad { NONE, REMOVE_AND_DISPOSE, DISPOSE_ALL, LOAD_SCENE, UNLOAD_SCENE };

inline const char* DisposalRoadName(DisposalRoad road) {
  const char* const names[] = {"no disposal", "Remove + DisposeRemovedEntities", "DisposeAllEntities", "Vision::LoadScene", "Vision::UnloadScene"};
  return names[(int)road];
}

// Disposes of the entity (null: only the roads that need none) by the road; LOAD_SCENE
// loads the scene file named.
inline void DisposeBy(DisposalRoad road, VisBaseEntity_cl* pEntity, const char* szScene) {
  switch (road) {
    case DisposalRoad::NONE:
      break;
    case DisposalRoad::REMOVE_AND_DISPOSE:
      if (pEntity) pEntity->Remove();
      Vision::Game.DisposeRemovedEntities();
      break;
    case DisposalRoad::DISPOSE_ALL:
      Vision::Game.DisposeAllEntities();
      break;
    case DisposalRoad::LOAD_SCENE:
      Vision::LoadScene(szScene);
      break;
    case DisposalRoad::UNLOAD_SCENE:
      Vision::UnloadScene();
      break;
  }
}

// The keys of the entities in the game, in creation order (what a road left behind).
inline std::vector<std::string> GameEntityKeys() {
  std::vector<std::string> keys;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) keys.push_back(e->GetEntityKey());
  return keys;
}
