#include "Components/EntitySkeletalAnimation.h"

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/VisBaseEntity_cl.h"

VisSkeletalAnimSequence_cl* FindEntitySkeletalSequence(VisBaseEntity_cl* pEntity, const char* szName, VisAnimSequenceSet_cl* pSet) {
  if (!szName) return nullptr;
  if (pSet) return static_cast<VisSkeletalAnimSequence_cl*>(pSet->GetSequence(szName, VIS_MODELANIM_SKELETAL));
  VDynamicMesh* mesh = pEntity ? pEntity->GetMesh() : nullptr;
  for (int i = 0; mesh && i < mesh->GetSequenceSetCount(); ++i)
    if (VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(i))
      if (VisAnimSequence_cl* seq = set->GetSequence(szName, VIS_MODELANIM_SKELETAL)) return static_cast<VisSkeletalAnimSequence_cl*>(seq);
  return nullptr;
}

VisSkeletalAnimControl_cl* StartEntitySkeletalAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlags, float fSpeed,
                                                        VisAnimSequenceSet_cl* pSet) {
  VDynamicMesh* mesh = pEntity ? pEntity->GetMesh() : nullptr;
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

void SetControlEndEvent(VisSkeletalAnimControl_cl* pControl, int iEventId, float fTime) {
  if (!pControl) return;
  VisAnimEventList_cl* events = pControl->GetEventList();
  events->RemoveEvents(iEventId);
  events->AddEvent(fTime, iEventId);
}
