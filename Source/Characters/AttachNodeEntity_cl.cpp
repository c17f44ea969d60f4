/*
 * Keeps an entity at a fixed offset from a bone of another entity. Attach looks the bone name up
 * once and stores its index, the offset and the target; from then on each think places the node
 * from the bone's current world transform, until Detach clears the flag and the target.
 */
#include "Characters/AttachNodeEntity_cl.h"

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VVarTableRegistrar.h"
#include "Characters/GetEntitySkeleton.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

extern VModule g_DawnReaverGameModule;

V_IMPLEMENT_SERIAL(AttachNodeEntity_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)
START_VAR_TABLE(AttachNodeEntity_cl, VisBaseEntity_cl, "AttachNodeEntity Class", 0, "AttachNodeEntity_cl")
END_VAR_TABLE

AttachNodeEntity_cl::~AttachNodeEntity_cl() { Detach(); }

int AttachNodeEntity_cl::Attach(VisBaseEntity_cl* target, const char* bone, const hkvQuat& rotation,
                                const hkvVec3& translation) {
  // Comes before the checks, so a refused call also ends the attachment the node had.
  Detach();
  if (!target || !bone) return 0;
  VisSkeleton_cl* skeleton = GetEntitySkeleton(target);
  if (!skeleton) return 0;
  m_iBoneIndex = skeleton->GetBoneIndexByName(bone);
  m_iAttached = 1;
  m_qLocalRotation = rotation;
  m_vLocalTranslation = translation;
  m_Target = target;
  SetCastShadows(TRUE);
  UpdateTransform();
  return 1;
}

void AttachNodeEntity_cl::Detach() {
  if (!m_iAttached) return;
  m_iAttached = 0;
  m_Target = nullptr;
}

void AttachNodeEntity_cl::UpdateTransform() {
  VisBaseEntity_cl* target = m_Target.Get();
  if (!m_iAttached || !target || !target->GetMesh() || m_iBoneIndex == -1) return;
  VDynamicMesh* mesh = target->GetMesh();
  const int count = mesh->GetSkeleton() ? mesh->GetSkeleton()->GetBoneCount() : 0;
  // The index dates from Attach, while the mesh is read anew each time and may have fewer bones:
  // with 40 bones, index 40 is already out of range.
  if (m_iBoneIndex >= count) {
    const char* file = mesh->GetFilename();
    if (file && (*file == '\\' || *file == '/')) ++file;
    Vision::Error.Warning("model %s has %d BoneCount. but attached bone index is to large!!", file ? file : "", count);
    return;
  }
  hkvVec3 p;
  hkvQuat q;
  if (!target->GetBoneCurrentWorldSpaceTransformation(m_iBoneIndex, p, q)) return;
  // The move calls out (the node's own code, its components, its children): the node is
  // held for both setters, and one detached meanwhile is turned no more.
  const VCallOutScope<AttachNodeEntity_cl> self(this);
  // The offset is in the bone's axes, so q turns it first: a bone at (10, 0, 0) whose q takes x to
  // y puts offset (5, 0, 0) at (10, 5, 0).
  SetPosition(p + q.transform(m_vLocalTranslation));
  if (m_iAttached) SetRotationMatrix((m_qLocalRotation * q).getAsMat3());
}
