// The skeleton of an entity's model, and a bone's index in it: null and -1 for no
// entity, no model, no skeleton (or no bone of that name).
#pragma once

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/VisBaseEntity_cl.h"

inline VisSkeleton_cl* GetEntitySkeleton(const VisBaseEntity_cl* entity) {
  const VDynamicMesh* mesh = entity ? entity->GetMesh() : nullptr;
  return mesh ? mesh->GetSkeleton() : nullptr;
}

inline int GetEntityBoneIndex(const VisBaseEntity_cl* entity, const char* bone) {
  const VisSkeleton_cl* skeleton = GetEntitySkeleton(entity);
  return skeleton ? skeleton->GetBoneIndexByName(bone) : -1;
}
