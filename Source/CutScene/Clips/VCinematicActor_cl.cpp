/*
 * Plays animations on a scene entity, carries particle effects on it and moves it along a path.
 * Loading ends in InitFunction, which records the start pose and adds the particle component; the
 * path comes from the archive, an editor link or, once the scene is loaded, the path key.
 * StartAnimation puts the actor back to the start pose and keeps the skeletal control, on which
 * pausing, speed and seeking act; without it they do nothing. ThinkFunction applies the path
 * first, then the animation's own motion. StartAnimation and AttachParticle hold the actor while
 * other code may run, and check it again afterwards.
 */
#include "CutScene/Clips/VCinematicActor_cl.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "EnginePlugin/VMadeInWorld.h"
#include "Effects/GameParticle_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/MakeLookAtRotation.h"
#include "Components/EntitySkeletalAnimation.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/VisApiEditor.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VCinematicActor_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VCinematicActor_cl, VisBaseEntity_cl, "animated entity", 0, "animated entity")
  DEFINE_VAR_STRING(VCinematicActor_cl, AnimationName, "Animation name to start", "", 0, "dropdownlist(Animation)")
  DEFINE_VAR_STRING(VCinematicActor_cl, PathKey, "Path key to follow", "", 0, 0)
  DEFINE_VAR_FLOAT(VCinematicActor_cl, PathTime, "Time for one path cycle", "10.0", 0, 0)
END_VAR_TABLE

namespace {

// One text of the archive into a buffer of MAX_TEXT_LENGTH + 1 bytes. A longer text
// is refused: the archive goes into its error state and a log line says why.
bool ReadText(VArchive& ar, char* buffer, const char* what) {
  uint32_t length = 0;
  ar >> length;
  if (ar.IsInErrorState()) return false;
  // Checked before any byte is read, since the length comes from the archive and the buffer below
  // is fixed.
  if (length > (uint32_t)VCinematicActor_cl::MAX_TEXT_LENGTH) {
    CDebugLog::GetInstance()->ShowLog(0, "VCinematicActor_cl: the archive's %s is %u bytes long, more than %d; the actor is refused", what,
                                      length, VCinematicActor_cl::MAX_TEXT_LENGTH);
    ar.SetErrorState("cinematic actor: a text longer than 128 bytes");
    return false;
  }
  // Zero-filled and one byte longer than the limit, so even a text of the full 128 bytes ends in a
  // 0. The caller's buffer is written only after a complete read.
  char text[VCinematicActor_cl::MAX_TEXT_LENGTH + 1] = {};
  if (ar.Read(text, length) != length) return false;
  memcpy(buffer, text, sizeof(text));
  return true;
}
}  // namespace

VCinematicActor_cl::VCinematicActor_cl() { Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this); }

VCinematicActor_cl::~VCinematicActor_cl() {
  SetOutForGood();
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
}

void VCinematicActor_cl::Serialize(VArchive& ar) {
  VisBaseEntity_cl::Serialize(ar);
  if (ar.IsLoading()) {
    uint8_t version = 0;
    ar >> version;
    if (ar.IsInErrorState()) return;
    // Everything is read into locals first and copied to the members together at the end, so an
    // archive that fails midway leaves the actor's own names, path time and path as they were. The
    // base part has been loaded by then.
    char animation[MAX_TEXT_LENGTH + 1] = {}, pathKey[MAX_TEXT_LENGTH + 1] = {};
    if (!ReadText(ar, animation, "AnimationName") || !ReadText(ar, pathKey, "PathKey")) return;
    float pathTime = 0.0f;
    ar >> pathTime;
    if (ar.IsInErrorState()) return;
    if (!std::isfinite(pathTime)) {
      ar.SetErrorState("cinematic actor: a path time that is not a number");
      return;
    }
    VisPathPtr path;
    // Version 0 archives carry no path object; for them m_spPath is cleared below and the path key
    // can still supply one when the scene has loaded.
    if (version >= 1) {
      VTypedObject* object = ar.ReadObject(V_RUNTIME_CLASS(VisPath_cl));
      path = vdynamic_cast<VisPath_cl>(object);
      if (object && !path) delete object;
      if (ar.IsInErrorState()) return;
    }
    memcpy(AnimationName, animation, sizeof(AnimationName));
    memcpy(PathKey, pathKey, sizeof(PathKey));
    PathTime = pathTime;
    m_spPath = path;
    InitFunction();
  } else {
    // The order of these writes must match the reads above; a field added here needs a higher
    // version and a version check on loading.
    ar << ARCHIVE_VERSION;
    ar.WriteStringBinary(AnimationName);
    ar.WriteStringBinary(PathKey);
    ar << PathTime;
    ar.WriteObject(GetPath());
  }
}

VCharacterParticleComponent* VCinematicActor_cl::GetParticleComponent() const {
  return GetComponentOfType<VCharacterParticleComponent>();
}

// Runs after loading and again when the editor changes the model file. Each run takes the present
// position and orientation as the new start pose, while the component is added only if the actor
// has none.
void VCinematicActor_cl::InitFunction() {
  m_vStartPosition = GetPosition();
  m_vStartOrientation = GetOrientation();
  if (!GetParticleComponent() && !IsOnItsWayOut()) {
    // Held until the actor has it: a callee's exception while it joins lets go of it.
    const VSmartPtr<VCharacterParticleComponent> component = new VCharacterParticleComponent(nullptr);
    if (AddComponent(component)) component->PostInit();
  }
  if (VDynamicMesh* mesh = GetMesh()) mesh->SetUserValue(MESH_USER_VALUE);
}

void VCinematicActor_cl::DeInitFunction() {
  // Lives until the function ends, so the base class's part below still runs within the scope it
  // opens.
  const auto deInit = BeginDeInit();
  // Nothing of a disposed actor stays hooked, whoever still holds it.
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  VisBaseEntity_cl::DeInitFunction();
}

void VCinematicActor_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData || pData->m_pSender != &Vision::Callbacks.OnSceneLoadFinished) return;
  // Waits for the end of loading so that a path loaded after the actor is found too. With a key
  // set, the search result replaces a path from the archive, even when it is null.
  if (PathKey[0]) m_spPath = Vision::Game.SearchPath(PathKey);
}

// Builds the animation config for a sequence name and returns whether one was set. ppControl
// receives the skeletal control only, so it stays null for a pure vertex animation or a morph
// target even though the result is true. The pointer is not owning: a caller that needs it longer
// must hold it.
bool VCinematicActor_cl::StartModelAnimation(const char* szName, bool bLoop, VisSkeletalAnimControl_cl** ppControl) {
  *ppControl = nullptr;
  VDynamicMesh* mesh = GetMesh();
  if (!mesh || mesh->GetSequenceSetCount() == 0) return false;
  // One name may stand for a skeletal and a vertex sequence at once; both are looked up so that
  // they can play together.
  VisAnimSequence_cl* skeletal = FindMeshSequence(mesh, szName, VIS_MODELANIM_SKELETAL);
  VisAnimSequence_cl* vertex = FindMeshSequence(mesh, szName, VIS_MODELANIM_VERTEX);
  if (!skeletal && !vertex) return false;
  const int flags = bLoop ? VANIMCTRL_LOOP : 0;
  VSmartPtr<VisAnimConfig_cl> config;
  VSmartPtr<VisSkeletalAnimControl_cl> control;
  if (skeletal) {
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    VisVertexAnimDeformer_cl* deformer = nullptr;
    if (vertex) config = VisAnimConfig_cl::CreateSkeletalVertexConfig(mesh, &result, &deformer);
    // Falls back to a purely skeletal config when there is no vertex sequence or the combined
    // config could not be made.
    if (!config) config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
    if (!config || !result) return false;
    control = new VisSkeletalAnimControl_cl(mesh->GetSkeleton(), flags);
    control->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(skeletal));
    control->SetSpeed(1.0f);
    control->Play(true);
    result->SetSkeletalAnimInput(control);
    control->AddEventListener(this);
  }
  if (vertex && vertex->GetLength() > 0.0f) {
    // Beside the skeletal animation when its config has a vertex part, else on a vertex config.
    VisVertexAnimDeformer_cl* deformer = nullptr;
    if (config) deformer = config->GetVertexAnimDeformer();
    else config = VisAnimConfig_cl::CreateVertexConfig(mesh, &deformer);
    if (!config) return false;
    if (deformer) {
      VisVertexAnimControlPtr vertexControl = new VisVertexAnimControl_cl(flags);
      vertexControl->SetAnimSequence(vertex);
      vertexControl->SetSpeed(1.0f);
      vertexControl->Play(true);
      deformer->AddVertexAnimControl(vertexControl, 1.0f);
      vertexControl->AddEventListener(this);
    }
  } else if (vertex) {
    // A vertex sequence without length is a morph target.
    if (!config) config = VisAnimConfig_cl::CreateMorphingConfig(mesh);
    if (!config) return false;
    config->GetOrCreateMorphingDeformer()->AddMorphTarget(vertex, 1.0f);
  }
  // Set only once the config is complete, so the failing returns above leave the actor's former
  // config in place.
  SetAnimConfig(config);
  // The motion delta flag makes the animation's root movement available as deltas, which
  // ThinkFunction applies to the entity.
  config->SetFlags(VIS_ANIMCONFIG_MULTITHREADED_UPDATE | VIS_ANIMCONFIG_MOTIONDELTA);
  *ppControl = control.GetPtr();
  return true;
}

// Only an iLoop of exactly 1 loops; 2, for example, plays once. True means that an animation was
// started, even if the actor was removed or given another config before its pose was fully
// restored.
bool VCinematicActor_cl::StartAnimation(const char* szName, int iUnused, int iLoop) {
  // A null or empty name selects the actor's own AnimationName.
  const VString name = szName && *szName ? szName : AnimationName;
  VisSkeletalAnimControl_cl* started = nullptr;
  if (!StartModelAnimation(name, iLoop == 1, &started)) return false;
  if (started) {
    // The move and the turn are heard (the actor's components and children: calls out),
    // which may take the actor's animation config and with it the control, or remove the
    // actor: the actor and the control are held, and an actor removed meanwhile, or whose
    // config was replaced, is given no control.
    const VCallOutScope<VCinematicActor_cl> callsOut(this);
    const VSmartPtr<VisSkeletalAnimControl_cl> control = started;
    const VisAnimConfig_cl* config = GetAnimConfig();
    auto left = [&] { return callsOut.IsTakenAway() || GetAnimConfig() != config; };
    SetVisibleBitmask(0xFFFFFFFFu);
    // Path and root motion carry the actor away from where it began, so each start with a skeletal
    // control returns it to the pose InitFunction recorded.
    SetPosition(m_vStartPosition);
    if (left()) return true;
    SetOrientation(m_vStartOrientation);
    if (left()) return true;
    m_spAnimControl = control;
    // Rewinds once more, after the move and the turn, so playback begins from the start pose.
    control->Play(true);
  }
  return true;
}

void VCinematicActor_cl::PauseAnimation() {
  if (m_spAnimControl) m_spAnimControl->SetPause(true);
}

// Continues from the paused time rather than rewinding, and shows the actor again because
// EndAnimation may have hidden it.
void VCinematicActor_cl::ResumeAnimation() {
  if (!m_spAnimControl) return;
  m_spAnimControl->Play(false);
  SetVisibleBitmask(0xFFFFFFFFu);
}

void VCinematicActor_cl::EndAnimation() {
  if (m_spAnimControl) m_spAnimControl->SetPause(true);
  // An actor seen in the last frame stays visible in its paused pose; only one that was out of
  // view is hidden.
  if (!WasVisibleInAnyLastFrame()) SetVisibleBitmask(0u);
}

void VCinematicActor_cl::SetSpeed(float fSpeed) {
  if (m_spAnimControl && std::isfinite(fSpeed)) m_spAnimControl->SetSpeed(fSpeed);
}

void VCinematicActor_cl::SetCurrentTime(float fTime) {
  if (!m_spAnimControl || !m_spAnimControl->GetAnimSequence() || !std::isfinite(fTime)) return;
  // A time at or past the end is not applied: in a sequence of 2 seconds, 1.5 is set but 2.0
  // leaves the control where it was. Either way the control is paused, so the pose stays at the
  // sought time.
  if (fTime < m_spAnimControl->GetAnimSequence()->GetLength()) m_spAnimControl->SetCurrentSequenceTime(fTime);
  m_spAnimControl->SetPause(true);
}

// Returns the handle that DeattachParticle takes, or 0 when no particle was attached. The offset
// and rotation count only with a bone; without one the particle is attached to the entity itself.
unsigned int VCinematicActor_cl::AttachParticle(const char* szEffect, const char* szBone, const hkvVec3& vOffset, const hkvQuat& qRotation) {
  // An actor on its way out makes no particle.
  if (IsOnItsWayOut()) return 0;
  // The particle's making (its init) and placing (the actor's bone, what hears the move) call
  // out: the actor and its component are held, and a particle made for an actor that set out
  // on its way meanwhile, or whose component left it, goes at once. The particle is the
  // call's until the component has it: a callee's exception before then takes it along.
  const VSmartPtr<VCharacterParticleComponent> component = GetParticleComponent();
  if (!component) return 0;
  const VCallOutScope<VCinematicActor_cl> callsOut(this);
  VMadeInWorld made;
  VisBaseEntity_cl* entity = made.Add(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
  GameParticle_cl* particle = vdynamic_cast<GameParticle_cl>(entity);
  // Has already taken the particle away when it answers true, so the caller only returns. It is
  // asked after the making and again after the attaching, since either may have changed the actor.
  const auto dropped = [&] {
    if (particle && !IsOnItsWayOut() && component->GetOwner() == this) return false;
    made.TakeAway();
    return true;
  };
  if (dropped()) return 0;
  // The effect name comes without its extension: "dust" becomes "dust.xml".
  const std::string file = std::string(szEffect ? szEffect : "") + ".xml";
  particle->SetParticleObjectFile(file.c_str(), true);
  // The text "0" counts as no bone, like null or an empty name.
  if (szBone && *szBone && strcmp(szBone, "0") != 0)
    particle->AttachToBone(this, szBone, vOffset, qRotation);
  else
    particle->AttachToEntity(this);
  if (dropped()) return 0;
  component->RegisterExtraParticle(particle, 0.0f, 0.0f);
  // A component that takes no particle (its particles hidden) leaves it to nobody: it goes.
  const unsigned int handle = particle->GetParticleHandle();
  if (handle == 0 || component->GetRegisterdExtraParticle(handle) != particle) {
    made.TakeAway();
    return 0;
  }
  made.Hand();  // the component's now
  return handle;
}

void VCinematicActor_cl::DeattachParticle(unsigned int iHandle) {
  if (VCharacterParticleComponent* component = GetParticleComponent()) component->UnRegisterExtraParticle(iHandle);
}

void VCinematicActor_cl::ThinkFunction() {
  const float dt = Vision::GetTimer()->GetTimeDifference();
  VisPath_cl* path = GetPath();
  // A cycle time of 0 or below gives no path motion.
  if (path && !IsObjectFlagSet(OBJECTFLAG_NO_PATH_MOTION) && PathTime > 0.0f) {
    // The position is a fraction of the path: with a PathTime of 10 and a frame of 0.05 seconds it
    // grows by 0.005, a full cycle in 200 frames.
    m_fPathPosition += dt / PathTime;
    // On a closed path 1.02 wraps to 0.02; on an open one the actor stays at the end, 1.0.
    if (m_fPathPosition > 1.0f) m_fPathPosition = path->IsClosed() ? m_fPathPosition - std::floor(m_fPathPosition) : 1.0f;
    // A value that is not finite would survive every later addition, so the path begins again at
    // 0.
    if (!std::isfinite(m_fPathPosition)) m_fPathPosition = 0.0f;
    hkvVec3 point, direction;
    if (path->EvalPointSmooth(m_fPathPosition, point, &direction)) {
      SetPosition(point);
      hkvMat3 rotation;
      MakeLookAtRotation(point, point + direction, rotation);
      SetRotationMatrix(rotation);
    }
  }
  for (const IVObjectComponentPtr& c : Components())
    if (c && c->IsPhysicsObject()) return;  // physics moves the actor
  // The turn comes first because the movement is in the actor's own space: the matrix read below
  // must already contain it. Both deltas are cleared after use, or the next frame would add them
  // again.
  if (!GetRotationDelta().isZero()) IncOrientation(GetRotationDelta());
  ResetRotationDelta();
  const hkvVec3 movement = GetRotationMatrix() * GetMotionDelta();
  if (!movement.isZero()) IncPosition(movement);
  ResetMotionDelta();
}

void VCinematicActor_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  switch (iID) {
    case VIS_MSG_EDITOR_PROPERTYCHANGED: {
      const char* property = (const char*)iParamA;
      // A new model brings a new mesh, which needs its user value set again.
      if (property && strcasecmp(property, "ModelFile") == 0) InitFunction();
      return;  // not passed on
    }
    case VIS_MSG_EDITOR_GETLINKS:
      if (auto* config = (VShapeLinkConfig*)iParamA) {
        config->AllocateLinks(1);
        VShapeLinkInfo* link = config->GetLinkInfo(0);
        link->m_eType = VSHAPELINKTYPE_CUSTOM_OUTGOING;
        link->m_sDisplayName = "attach to path";
        link->m_sUniqueStringID = "attach_to_path";
      }
      break;
    case VIS_MSG_EDITOR_CANLINK:
      if (auto* link = (VShapeLinkInfo*)iParamA) {
        VisPath_cl* target = vdynamic_cast<VisPath_cl>(link->m_pOtherObject);
        // An actor follows one path at a time: another path is refused until the present one is
        // unlinked, while the same path is accepted again.
        link->m_bResult = target && (!GetPath() || GetPath() == target);
      }
      break;
    case VIS_MSG_EDITOR_ONLINK:
      if (auto* link = (VShapeLinkInfo*)iParamA)
        if (VisPath_cl* target = vdynamic_cast<VisPath_cl>(link->m_pOtherObject)) m_spPath = target;
      break;
    case VIS_MSG_EDITOR_ONUNLINK:
      // Only unlinking the path now followed clears it; a message about another object changes
      // nothing.
      if (auto* link = (VShapeLinkInfo*)iParamA)
        if (link->m_pOtherObject && link->m_pOtherObject == GetPath()) m_spPath = nullptr;
      break;
    default:
      break;
  }
  VisBaseEntity_cl::MessageFunction(iID, iParamA, iParamB);
}

void VCinematicActor_cl::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (!pVariable || strcmp(pVariable->GetName(), "SkinningMode") != 0) return;
  VisSkeleton_cl* skeleton = GetMesh() ? GetMesh()->GetSkeleton() : nullptr;
  // Without a mesh or a skeleton the variable is read-only, as it is with more than
  // MAX_SKINNING_MODE_BONES bones; exactly that many can still be edited.
  destInfo.m_bReadOnly = !(skeleton && skeleton->GetBoneCount() <= MAX_SKINNING_MODE_BONES);
}
