// The entity of a key, as a clip that looks it up every frame needs it: the answer of
// the game's search (the first entity in the game's order with that key, disposing
// ones left out) is kept with the engine's key count, and searched again only when a
// key changed somewhere or the kept entity is going. So a clip's frame costs no walk
// over the scene's entities, and an entity removed mid-scene is never answered.
#pragma once

#include "Base/VString.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT CutSceneEntityLookup {
 public:
  VisBaseEntity_cl* Find(const char* szKey);
  void Reset() { m_bKnown = false; }

 private:
  VString m_sKey;
  VisBaseEntityWeakRef m_wpEntity;
  unsigned int m_iGeneration = 0;
  bool m_bKnown = false;
  bool m_bFound = false;
};
