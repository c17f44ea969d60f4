// Who made an entity for itself. The library makes entities for its objects (a chain's link
// meshes, a projectile's mesh, an item's entity, a particle's prefab objects...), and each
// such object is to remove what it made before it goes. The entity records its maker
// (VisBaseEntity_cl::SetMaker), weakly: an engine object by its weak-reference link, any
// other maker by a VEntityMakerLife it carries. Where the game disposes of every entity at
// once (VisGame_cl::DisposeAllEntities: a scene unload, the shut-down), an entity whose maker
// was already gone and that nobody had removed is counted as left behind
// (VisGame_cl::GetEntitiesLeftByMakers). Nothing of it runs per frame.
#pragma once

#include "Base/VBase.h"

class VWeakRefLink;

// The life of a maker that is not an engine object (a screen effect's object, a cut-scene
// clip, the scene manager): a member of the maker, which ends with it. A copy is a maker of
// its own, with a life of its own.
class VISION_APIFUNC VEntityMakerLife {
 public:
  VEntityMakerLife();
  ~VEntityMakerLife();
  VEntityMakerLife(const VEntityMakerLife&);
  VEntityMakerLife& operator=(const VEntityMakerLife&) { return *this; }

  VWeakRefLink* GetLink() const { return m_pLink; }

 private:
  VWeakRefLink* m_pLink;
};
