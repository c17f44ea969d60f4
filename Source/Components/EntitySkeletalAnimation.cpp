/*
 * Looks up animation sequences by name and kind and puts them on an entity through a fresh
 * animation config holding one playing control. Both start functions go in the same order: find
 * the sequence, create the config, wire the control into it, and give the config to the entity
 * last. Every early return therefore leaves the entity's current animation as it was. The control
 * they return can then be passed to SetControlEndEvent.
 */
#include "Components/EntitySkeletalAnimation.h"

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/VisBaseEntity_cl.h"

// Sets are searched in index order, so a name found in two sets resolves to the lower index. A
// null mesh or name fails the loop condition at once and gives null.
VisAnimSequence_cl* FindMeshSequence(VDynamicMesh* pMesh, const char* szName, VisModelAnimType_e type) {
  for (int i = 0; pMesh && szName && i < pMesh->GetSequenceSetCount(); ++i)
    if (VisAnimSequenceSet_cl* set = pMesh->GetSequenceSet(i))
      if (VisAnimSequence_cl* seq = set->GetSequence(szName, type)) return seq;
  return nullptr;
}

namespace {
// The sequence of the name and kind in the sequence sets of the entity's mesh.
VisAnimSequence_cl* FindInMesh(VisBaseEntity_cl* pEntity, const char* szName, VisModelAnimType_e type) {
  return FindMeshSequence(pEntity ? pEntity->GetMesh() : nullptr, szName, type);
}
}  // namespace

VisSkeletalAnimSequence_cl* FindEntitySkeletalSequence(VisBaseEntity_cl* pEntity, const char* szName, VisAnimSequenceSet_cl* pSet) {
  if (!szName) return nullptr;
  // A given set is the only place searched: a miss there is final and does not fall back to the
  // mesh. The downcast relies on the lookup being restricted to skeletal sequences.
  if (pSet) return static_cast<VisSkeletalAnimSequence_cl*>(pSet->GetSequence(szName, VIS_MODELANIM_SKELETAL));
  return static_cast<VisSkeletalAnimSequence_cl*>(FindInMesh(pEntity, szName, VIS_MODELANIM_SKELETAL));
}

VisSkeletalAnimControl_cl* StartEntitySkeletalAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlags, float fSpeed,
                                                        VisAnimSequenceSet_cl* pSet) {
  VDynamicMesh* mesh = pEntity ? pEntity->GetMesh() : nullptr;
  // The mesh is required even when the sequence comes from pSet, because the config is built from
  // it.
  VisSkeletalAnimSequence_cl* seq = mesh ? FindEntitySkeletalSequence(pEntity, szName, pSet) : nullptr;
  if (!seq) return nullptr;
  VisAnimFinalSkeletalResult_cl* result = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
  if (!config || !result) return nullptr;
  VisSkeletalAnimControl_cl* control = new VisSkeletalAnimControl_cl(result->GetSkeleton(), iFlags);
  control->SetAnimSequence(seq);
  control->SetSpeed(fSpeed);
  control->SetAutoDelete(true);
  control->Play();
  result->SetSkeletalAnimInput(control);
  pEntity->SetAnimConfig(config);
  return control;
}

VisVertexAnimControl_cl* StartEntityVertexAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlags, float fSpeed) {
  VisAnimSequence_cl* seq = FindInMesh(pEntity, szName, VIS_MODELANIM_VERTEX);
  // The negated comparison also refuses a NaN length. A null entity ends here too, since the
  // lookup then finds nothing, so pEntity can be dereferenced below.
  if (!seq || !(seq->GetLength() > 0.0f)) return nullptr;
  VisVertexAnimDeformer_cl* deformer = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateVertexConfig(pEntity->GetMesh(), &deformer);
  if (!config || !deformer) return nullptr;
  VisVertexAnimControl_cl* control = new VisVertexAnimControl_cl(iFlags);
  control->SetAnimSequence(seq);
  control->SetSpeed(fSpeed);
  control->SetAutoDelete(true);
  control->Play();
  deformer->AddVertexAnimControl(control, 1.0f);
  pEntity->SetAnimConfig(config);
  return control;
}

void SetControlEndEvent(VisAnimControl_cl* pControl, int iEventId, float fTime) {
  if (!pControl) return;
  VisAnimEventList_cl* events = pControl->GetEventList();
  // Without the removal, setting a new time on the same control would leave the event at the old
  // time in place as well.
  events->RemoveEvents(iEventId);
  events->AddEvent(fTime, iEventId);
}
