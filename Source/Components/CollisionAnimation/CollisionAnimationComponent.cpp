/*
 * Plays one animation on the owning entity and turns the motion stored in it into position changes
 * for that entity and for a second one found by key. Attaching registers the component with the
 * manager, looks up the links and starts the animation; the manager then calls Update each frame
 * while m_bPlaying is set. Update moves both entities by the motion gained since the previous
 * update and ends the play once the elapsed time has passed the length. Detaching unregisters the
 * component and drops the links.
 */
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"

#include <cstring>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Components/CanAttachToEntity.h"
#include "Components/CollisionAnimation/CollisionAnimation_ComponentManager.h"
#include "Effects/StartEntityAnimation.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(CollisionAnimationComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(CollisionAnimationComponent, VTypedObject, "Component for simple entity model animation playback", 0,
                "DawnReaver Collision Animation")
  DEFINE_VAR_VSTRING(CollisionAnimationComponent, AnimationName, "Name of the animation to playback", "", 0, 0, "dropdownlist(Animation)")
  DEFINE_VAR_VSTRING(CollisionAnimationComponent, ObjectKey, "Key of the Object to playback", "", 0, 0, 0)
END_VAR_TABLE

CollisionAnimationComponent::CollisionAnimationComponent() : IVObjectComponent(0, 0) {}

CollisionAnimationComponent::~CollisionAnimationComponent() = default;

VisBaseEntity_cl* CollisionAnimationComponent::GetLinkedEntity() const { return m_LinkedEntity.Get(); }

VisStaticMeshInstance_cl* CollisionAnimationComponent::GetLinkedStaticMesh() const { return m_LinkedStaticMesh.Get(); }

void CollisionAnimationComponent::FindLinkedEntity() {
  m_LinkedEntity = ObjectKey.IsEmpty() ? nullptr : Vision::Game.SearchEntity(ObjectKey.AsChar());
}

void CollisionAnimationComponent::FindLinkedStaticMesh() {
  m_LinkedStaticMesh = ObjectKey.IsEmpty() ? nullptr : Vision::Game.SearchStaticMeshInstance(ObjectKey.AsChar());
}

// The play state changes only after a successful start; on failure an earlier play keeps its time,
// length and motion offset. The offset must be cleared because the new animation's motion is
// summed from zero again, and an old total would pull the entity back.
bool CollisionAnimationComponent::StartAnimation() {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  SStartAnimationOptions options;
  options.m_bLoadAnimationFile = false;
  options.m_bMorphBesideOtherConfig = false;
  options.m_bAutoDelete = false;
  bool started = false;
  float length = 0.0f;
  StartEntityAnimation(owner, AnimationName.AsChar(), 0, options, &started, &length);
  if (!started) return false;
  m_bPlaying = true;
  m_fElapsed = 0.0f;
  m_fLength = length;
  m_vLastMotionOffset = hkvVec3();
  return true;
}

void CollisionAnimationComponent::EndAnimation() {
  if (!m_bPlaying) return;
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  if (!owner || !owner->GetAnimConfig()) return;
  const float rest = m_fLength - m_fElapsed;
  if (rest > 0.0f) owner->GetAnimConfig()->Update(rest);
  m_fElapsed = m_fLength;
}

// Follows owner, config, final result and skeletal control to the running sequence; a zero vector
// comes back when one of them is missing.
hkvVec3 CollisionAnimationComponent::AnimationOffsetDelta() const {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  VisAnimConfig_cl* config = owner ? owner->GetAnimConfig() : nullptr;
  VisAnimFinalSkeletalResult_cl* result = config ? config->GetFinalResult() : nullptr;
  auto* control = result ? dynamic_cast<VisSkeletalAnimControl_cl*>(result->GetSkeletalAnimInput()) : nullptr;
  const VisSkeletalAnimSequence_cl* seq = control ? control->GetAnimSequence() : nullptr;
  // From before the start: a key at time 0 counts too.
  return seq ? seq->GetMotionDeltaSum(-1.0f, control->GetCurrentSequenceTime()) : hkvVec3();
}

void CollisionAnimationComponent::Update(float dt) {
  m_fElapsed += dt;
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  if (!owner) return;
  // The owner's and the linked entity's moves are heard (calls out): taken off meanwhile,
  // the component moves and ends nothing more.
  VCallOutScope<CollisionAnimationComponent> scope(this);
  const hkvVec3 offset = AnimationOffsetDelta();
  // The offset is a total since the start, so only its growth is applied: totals of 10 and then 14
  // move the entities by 10 and then by 4.
  const hkvVec3 d = offset - m_vLastMotionOffset;
  owner->IncPosition(d);
  if (scope.IsTakenAway()) return;
  if (!m_LinkedEntity) FindLinkedEntity();
  // A key that names the owner itself must not move it twice.
  if (VisBaseEntity_cl* linked = m_LinkedEntity.Get(); linked && linked != owner) {
    linked->IncPosition(d);
    if (scope.IsTakenAway()) return;
  }
  if (!m_LinkedStaticMesh) FindLinkedStaticMesh();
  // Tested after the moves, so the last stretch of motion is still applied. The comparison is
  // strict: EndAnimation leaves elapsed equal to length, and the next positive dt passes it.
  if (m_fElapsed > m_fLength) {
    m_bPlaying = false;
    owner->SetAnimConfig(nullptr);
  } else {
    m_vLastMotionOffset = offset;
  }
}

void CollisionAnimationComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  CollisionAnimation_ComponentManager& manager = CollisionAnimation_ComponentManager::GlobalManager();
  if (!pOwner) {
    manager.GetCollection().Remove(this);
    m_LinkedEntity = nullptr;
    m_LinkedStaticMesh = nullptr;
    m_bPlaying = false;
    return;
  }
  manager.GetCollection().AddUnique(this);
  // The entity may not be found yet; Update repeats the search while the link is null.
  FindLinkedEntity();
  FindLinkedStaticMesh();
  m_vLastMotionOffset = hkvVec3();
  if (!AnimationName.IsEmpty()) StartAnimation();
}

bool CollisionAnimationComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  return CanAttachToEntity(this, pObject, sErrorMsgOut);
}

bool CollisionAnimationComponent::IsRelevantForSerialization() const {
  return IVObjectComponent::IsRelevantForSerialization() && !AnimationName.IsEmpty();
}

void CollisionAnimationComponent::OnVariableValueChanged(VisVariable_cl*, const char*) {
  if (GetOwner()) StartAnimation();
}

void CollisionAnimationComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    VString name, key;
    ar >> version;
    if (version != ARCHIVE_VERSION) {
      CDebugLog::GetInstance()->ShowLog(1, "CollisionAnimationComponent: archive version %d is not known (only %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    // Read into locals first, so an archive that ends early leaves both properties as they were.
    ar >> name >> key;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "CollisionAnimationComponent: the archive ends inside the component (%s).", ar.GetLastError());
      return;
    }
    AnimationName = name;
    ObjectKey = key;
  } else {
    ar << ARCHIVE_VERSION << AnimationName << ObjectKey;
  }
}
