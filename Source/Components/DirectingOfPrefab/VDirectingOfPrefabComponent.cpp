/*
 * Runs a moving background out of two prefab segments that take turns. SetStatus chooses the
 * phase, spawns the first segment and sets the two limits on the path; Tick then hands each frame
 * to the eased start, the loop or the eased stop. In the loop each segment spawns the other at its
 * link object once it passes the first limit, and is removed at the second. Spawning and moving
 * can lead back into this class, so the steps after them ask Scope or Serves before they go on.
 * Both kinds of track share this code and differ mainly in the axis.
 */
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"

#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"
#include "Effects/VParticleEffectUtil.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/IVScriptManager.h"
#include "Vision/VScriptInstance.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VDirectingOfPrefabComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VDirectingOfPrefabComponent, VTypedObject, "directing of prefab Component. Can be attached to VisStaticMeshInstance_cl.", 0,
                "VDirectingOfPrefabComponent")
  DEFINE_VAR_FLOAT(VDirectingOfPrefabComponent, Speed, "Sets the distance per seconds of this prefab. (meter)", "2.3", 0, 0)
  DEFINE_VAR_FLOAT(VDirectingOfPrefabComponent, TimeofDirecting, "Sets the start or stop diectiong time of this prefab. (meter)", "5", 0,
                   0)
  DEFINE_VAR_VECTOR_FLOAT(VDirectingOfPrefabComponent, PositionOffset, "Relative offset position either to the prefab object root",
                          "0/0/0/0", 0, 0)
  DEFINE_VAR_VSTRING(VDirectingOfPrefabComponent, PrefabFile, "Set the prefab file", "", 0, 0, "filepicker(.vprefab)")
  DEFINE_VAR_VSTRING(VDirectingOfPrefabComponent, LinkObjKey, "Set the link object key", "", 0, 0, 0)
  DEFINE_VAR_VSTRING(VDirectingOfPrefabComponent, LinkObjStopKey, "Set the link object key for stop position", "", 0, 0, 0)
  DEFINE_VAR_ENUM_AND_NAME(VDirectingOfPrefabComponent, Status, "Prefab statement", "none",
                           "none/elevator start/elevator loop/elevator stop/train start/train loop/train stop", 0, 0, "Status")
END_VAR_TABLE

namespace {
// Elevators travel along z and trains along y; this and AlongAxis are what let one loop serve
// both.
float Axis(const hkvVec3& v, bool elevator) { return elevator ? v.z : v.y; }
hkvVec3 AlongAxis(float d, bool elevator) { return elevator ? hkvVec3(0, 0, d) : hkvVec3(0, d, 0); }
bool InEditorButNotRunning() { return Vision::Editor.IsInEditor() && !Vision::Editor.IsAnimatingOrPlaying(); }
}  // namespace

VDirectingOfPrefabComponent::VDirectingOfPrefabComponent(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {}

VDirectingOfPrefabComponent::~VDirectingOfPrefabComponent() = default;

bool VDirectingOfPrefabComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisStaticMeshInstance_cl)) && !pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instances of VisStaticMeshInstance_cl or VisBaseEntity_cl classes.";
    return false;
  }
  return true;
}

bool VDirectingOfPrefabComponent::LoadPrefab() {
  // An empty file name also drops a prefab loaded earlier, and the answer is then false.
  m_spPrefab = PrefabFile.IsEmpty() ? nullptr : VPrefabManager::GlobalManager().LoadPrefab(PrefabFile);
  return m_spPrefab != nullptr;
}

void VDirectingOfPrefabComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  VDirectingOfPrefabComponentManager& manager = VDirectingOfPrefabComponentManager::GlobalManager();
  if (pOwner) {
    // A prefab's entity may take the component off again meanwhile.
    const Scope scope(this);
    if (!Vision::Editor.IsInEditor()) SetStatus(Status);
    // A component taken off during SetStatus has already been through the detaching half of this
    // method. Adding it now would put a component without an owner back into the manager's list.
    if (scope.IsTakenAway()) return;
    manager.Add(this);
    return;
  }
  // Outside the editor this already empties both segments, and the removals below find nothing
  // left. In the editor it returns at once, and those removals do the work.
  ReleaseInstances();
  // Taken off, in the editor too (where its prefab's instances stay): the segments it spawned
  // go with it, as their maker; only the scene's stop forgets them.
  RemoveSegment(m_SegmentA, true);
  RemoveSegment(m_SegmentB, true);
  ForgetSegments();
  manager.Remove(this);
}

// Just two properties act at once here. Speed and the directing time are read again on each moving
// tick, the link keys at the next spawn and the offset at the next start.
void VDirectingOfPrefabComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  IVObjectComponent::OnVariableValueChanged(pVar, value);
  if (!pVar) return;
  if (std::strcmp(pVar->GetName(), "PrefabFile") == 0) {
    LoadPrefab();
  } else if (std::strcmp(pVar->GetName(), "Status") == 0) {
    VDirectingOfPrefabComponentManager::GlobalManager().Add(this);
    SetStatus(Status);
  }
}

// With no link object, because its key was not found or the object is gone, the answer is the
// world origin, and the next segment is spawned there.
hkvVec3 VDirectingOfPrefabComponent::LinkPosition(const Segment_t& segment) const {
  VisObject3D_cl* link = segment.link.Get();
  return link ? link->GetPosition() : hkvVec3(0, 0, 0);
}

bool VDirectingOfPrefabComponent::Serves(const VWeakRef<VisTypedEngineObject_cl>& owner) const {
  VisTypedEngineObject_cl* o = owner.Get();
  if (!o || GetOwner() != o) return false;
  VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(o);
  // An owner that is not an entity, such as a static mesh instance, has no disposing state to ask
  // for; being alive and still the owner is enough.
  return !entity || !entity->IsDisposing();
}

bool VDirectingOfPrefabComponent::Spawn(Segment_t& segment, const hkvVec3& pos) {
  if (!m_spPrefab || !m_spPrefab->IsLoaded()) LoadPrefab();
  // Held weakly and compared afterwards by Serves, since the owner itself may be gone once the
  // entities have run their code.
  const VWeakRef<VisTypedEngineObject_cl> owner(GetOwner());
  VisBaseEntity_cl* root = Vision::Game.CreateEntity("VisBaseEntity_cl", pos);
  // False means that the component was taken away, not that the spawn failed. When no root could
  // be made, the segment stays as it was and the caller goes on.
  if (!root) return Serves(owner);
  // The segment is taken before its objects are made, so that a spawn asked for meanwhile
  // finds it there.
  segment.root = root;
  segment.link = nullptr;
  segment.objects.clear();
  // Kept apart from segment.root, which a nested call may empty or fill anew while the prefab is
  // being made; this reference still names the root made here.
  const VWeakRef<VisBaseEntity_cl> rootRef(root);
  VPrefabInstances made;
  // The local pointer keeps the prefab alive through Instantiate, even if a made entity's code
  // leads to ReleaseInstances, which sets m_spPrefab to null.
  if (const VPrefabPtr prefab = m_spPrefab) {
    VPrefabInstanceInfo placement;
    placement.m_vInstancePos = pos;
    placement.m_pParentObject = root;
    made = prefab->Instantiate(placement);
  }
  // A made entity's InitFunction may have taken the component off its owner, or its owner
  // away (the caller holds the component for the call): then the segment and what was made
  // for it go now, and the component records nothing.
  if (!Serves(owner)) {
    VParticleEffectUtil::DisposePrefabInstances(made);
    if (VisBaseEntity_cl* r = rootRef.Get())
      if (!r->IsDisposing()) r->Remove();
    // The objects and the root were disposed of just above, so only the references are dropped
    // here.
    RemoveSegment(segment, false);
    return false;
  }
  // The component removes the segment and its objects (ReleaseInstances, RemoveSegment).
  if (VisBaseEntity_cl* r = rootRef.Get()) r->SetMaker(this);
  VParticleEffectUtil::SetMaker(made, this);
  m_InstanceInfo = VPrefabInstanceInfo();
  m_InstanceInfo.m_vInstancePos = pos;
  m_InstanceInfo.Record(made);

  hkvAlignedBBox box;
  VisObject3D_cl *link = nullptr, *marker = nullptr;
  // The marker is looked for only in segments spawned while stopping. A stop asked for in mid-loop
  // therefore runs on at full speed until a newly spawned segment brings a marker.
  const bool stopping = m_eCurrentStatus == BACKGROUND_ELEVATOR_STOP || m_eCurrentStatus == BACKGROUND_TRAIN_STOP;
  // Collects the objects, the common bounding box and the two keyed entities in one pass. If
  // several entities carry the same key, the last one wins.
  for (const auto& ref : m_InstanceInfo.m_Instances) {
    segment.objects.push_back(ref);
    VisBaseEntity_cl* e = vdynamic_cast<VisBaseEntity_cl>(ref.Get());
    if (!e) continue;
    if (e->GetMesh() && e->GetMesh()->GetBoundingBox().isValid()) {
      const hkvAlignedBBox& b = e->GetMesh()->GetBoundingBox();
      // A mesh box is shifted by the entity's position only; rotation and scale do not enter. Two
      // boxes reaching from z 0 to 200 and from 200 to 400 give a height of 400.
      box.expandToInclude(b.m_vMin + e->GetPosition());
      box.expandToInclude(b.m_vMax + e->GetPosition());
    }
    const char* key = e->GetObjectKey();
    if (key && !LinkObjKey.IsEmpty() && std::strcmp(key, LinkObjKey.AsChar()) == 0) link = e;
    if (stopping && key && !LinkObjStopKey.IsEmpty() && std::strcmp(key, LinkObjStopKey.AsChar()) == 0) marker = e;
  }
  // Without a valid box the sizes of the previous segment stay, or zero for the first one, in
  // which case both limits fall on the same place.
  if (box.isValid()) {
    m_fHeight = box.m_vMax.z - box.m_vMin.z;
    m_fWidth = box.m_vMax.x - box.m_vMin.x;
    m_fLength = box.m_vMax.y - box.m_vMin.y;
  }
  if (!link) Vision::Error.Warning("DirectingOfPrefabComponent Report : %s Key is not exist.", LinkObjKey.AsChar());
  segment.link = link;
  if (stopping) {
    if (!marker) Vision::Error.Warning("DirectingOfPrefabComponent Report : %s Key is not exist.", LinkObjStopKey.AsChar());
    m_StopMarker = marker;
  }
  return true;
}

void VDirectingOfPrefabComponent::RemoveSegment(Segment_t& segment, bool dispose) {
  // The segment is emptied first: an effect's or a light's disposal is heard (its components,
  // a call out), where the host may spawn the segment anew or let go of the segments.
  const std::vector<VWeakRef<VisTypedEngineObject_cl>> objects = std::move(segment.objects);
  const VWeakRef<VisBaseEntity_cl> root = segment.root;
  segment.root = nullptr;
  segment.link = nullptr;
  segment.objects.clear();
  if (!dispose) return;
  // The objects made for the segment go with it (its entities, effects and lights): left
  // behind they would stay where the segment left them.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) VParticleEffectUtil::DisposePrefabInstance(it->Get());
  // The root was the parent the objects were placed under, so it goes after them. The disposals
  // above may already have started its removal, hence the test.
  if (VisBaseEntity_cl* r = root.Get())
    if (!r->IsDisposing()) r->Remove();
}

// Starts a phase. While segment A exists only the status, timer and direction change, so going
// from start or loop to stop keeps the moving segments and their limits. With A gone, a first
// segment is spawned at the owner and the limits are set anew.
void VDirectingOfPrefabComponent::SetStatus(int status) {
  VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(GetOwner());
  if (!owner) return;
  if (Vision::Editor.IsInEditor() && !Vision::Editor.IsAnimatingOrPlaying()) return;
  // A segment's entity may take the component away (Spawn tells).
  const Scope scope(this);
  m_eCurrentStatus = (VBackgroundStatus_e)status;
  m_fTimer = 0.0f;
  // The direction is fixed here until the next SetStatus, and the limits depend on it. A speed of
  // zero counts as backwards.
  m_fDirection = Speed > 0.0f ? 1.0f : -1.0f;
  const hkvVec3 p = owner->GetPosition();
  if (status >= BACKGROUND_ELEVATOR_START && status <= BACKGROUND_ELEVATOR_STOP) {
    if (m_SegmentA.root.Get()) return;
    // The limits can be finished only after Spawn has measured the height. With the owner at z
    // 100, an offset of 20, a height of 400 and a positive speed, both start at 120; the spawn
    // threshold becomes 320 and the end 720. The offset shifts the limits, not the segment.
    m_fSpawnThreshold = m_fEndPos = p.z + PositionOffset.z;
    if (!Spawn(m_SegmentA, p)) return;
    m_fSpawnThreshold += 0.5f * m_fHeight * m_fDirection;
    m_fEndPos += 1.5f * m_fHeight * m_fDirection;
    // A stop that starts from nothing may find its marker in the first segment.
    BeginStopEase();
  } else if (status >= BACKGROUND_TRAIN_START && status <= BACKGROUND_TRAIN_STOP) {
    if (m_SegmentA.root.Get()) return;
    // For a train the offset shifts the segment instead, and the limits count from the owner's own
    // y. At y 0, with a length of 1000 and a negative speed, the threshold is -500 and the end
    // -1500.
    m_fSpawnThreshold = m_fEndPos = p.y;
    if (!Spawn(m_SegmentA, p + PositionOffset)) return;
    m_fSpawnThreshold += 0.5f * m_fLength * m_fDirection;
    m_fEndPos += 1.5f * m_fLength * m_fDirection;
    BeginStopEase();
  } else if (status == 7 || status == 8) {
    // 7 and 8 become none, while other numbers outside 1 to 6 are kept; Tick moves nothing for
    // either.
    m_eCurrentStatus = BACKGROUND_NONE;
  }
}

int VDirectingOfPrefabComponent::LoopMovement(float speed, float dt, const Scope& scope) {
  const bool elevator = IsElevator();
  // A speed of 2.3 and a frame of 0.02 seconds give a step of 46 units.
  const float step = speed * 1000.0f * dt;
  const float dir = m_fDirection;
  // The elevator tests the place before the move, the train the place after it;
  // both compare in the direction of travel.
  auto place = [&](VisBaseEntity_cl* e) { return Axis(e->GetPosition(), elevator) + (elevator ? 0.0f : step); };
  // With an end of 720 and upward travel, a place of 719 still moves and 720 is removed; downward
  // travel mirrors this.
  auto beforeEnd = [&](float v) { return dir > 0.0f ? v < m_fEndPos : v > m_fEndPos; };
  auto pastThreshold = [&](float v) { return dir > 0.0f ? v >= m_fSpawnThreshold : v <= m_fSpawnThreshold; };
  int result = 0;
  if (VisBaseEntity_cl* a = m_SegmentA.root.Get()) {
    const float v = place(a);
    if (beforeEnd(v)) {
      a->IncPosition(AlongAxis(step, elevator));
      if (scope.IsTakenAway()) return TAKEN_AWAY;
      // The link is read after A has moved, so B starts where A's link is now. Returning at once
      // leaves B unmoved in this frame; a further step would open a gap between the two.
      if (!m_SegmentB.root.Get() && pastThreshold(v)) return Spawn(m_SegmentB, LinkPosition(m_SegmentA)) ? 2 : TAKEN_AWAY;
    } else {
      // This frees A's slot before B is looked at, so B can fill it again within the same call.
      RemoveSegment(m_SegmentA, true);
    }
  }
  if (VisBaseEntity_cl* b = m_SegmentB.root.Get()) {
    const float v = place(b);
    if (!beforeEnd(v)) {
      RemoveSegment(m_SegmentB, true);
    } else {
      b->IncPosition(AlongAxis(step, elevator));
      if (scope.IsTakenAway()) return TAKEN_AWAY;
      if (!m_SegmentA.root.Get() && pastThreshold(v)) {
        // A's turn in this call is over, so the new segment is not moved until the next frame,
        // just as with B above.
        if (!Spawn(m_SegmentA, LinkPosition(m_SegmentB))) return TAKEN_AWAY;
        result = 1;
      }
    }
  }
  return result;
}

void VDirectingOfPrefabComponent::EasedStart(float dt, const Scope& scope) {
  const bool elevator = IsElevator();
  // A directing time of zero or less ends the start at once.
  if (!(TimeofDirecting > 0.0f) || !std::isfinite(TimeofDirecting)) {
    m_eCurrentStatus = elevator ? BACKGROUND_ELEVATOR_LOOP : BACKGROUND_TRAIN_LOOP;
    LoopMovement(Speed, dt, scope);
    return;
  }
  // The clamp keeps a long frame from carrying the curve past its end, and lets the timer reach
  // the directing time exactly, which the test below relies on.
  m_fTimer = std::fmin(std::fmax(m_fTimer + dt, 0.0f), TimeofDirecting);
  // u runs from -1 to 0, so the factor u^5 + 1 rises from 0 to 1, steeply at first. Halfway
  // through, u is -0.5 and the segments already move at about 0.97 of Speed.
  const float u = m_fTimer / TimeofDirecting - 1.0f;
  if (LoopMovement(Speed * (u * u * u * u * u + 1.0f) + 0.0001f, dt, scope) == TAKEN_AWAY) return;
  if (m_fTimer >= TimeofDirecting) m_eCurrentStatus = elevator ? BACKGROUND_ELEVATOR_LOOP : BACKGROUND_TRAIN_LOOP;
}

// Works in two parts: until a marker is known the loop goes on at full speed, then both segments
// are placed along a slowing curve. The timer does not run during the first part, so the curve
// starts from zero whenever the marker turns up.
void VDirectingOfPrefabComponent::EasedStop(float dt, const Scope& scope) {
  const bool elevator = IsElevator();
  VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(GetOwner());
  if (!m_StopMarker.Get()) {
    if (LoopMovement(Speed, dt, scope) == TAKEN_AWAY) return;
    if (m_StopMarker.Get() && owner) BeginStopEase();
    return;
  }
  // A directing time of zero or less ends the stop at once.
  const bool instant = !(TimeofDirecting > 0.0f) || !std::isfinite(TimeofDirecting);
  m_fTimer = instant ? TimeofDirecting : std::fmin(std::fmax(m_fTimer + dt, 0.0f), TimeofDirecting);
  const float v = instant ? 1.0f : m_fTimer / TimeofDirecting;
  // The curve 2v - v² covers most of the way early and ends with no speed left: with a distance of
  // 400, half the time gives 300 and the full time exactly 400. Places are counted from the
  // recorded start, so no rounding adds up over the frames.
  const float offset = m_fStopDistance * (2.0f * v - v * v);
  // The segments' moves are heard: taken off meanwhile, the component ends nothing.
  if (VisBaseEntity_cl* a = m_SegmentA.root.Get()) a->SetPosition(m_vStartA + AlongAxis(offset, elevator));
  if (scope.IsTakenAway()) return;
  if (VisBaseEntity_cl* b = m_SegmentB.root.Get()) b->SetPosition(m_vStartB + AlongAxis(offset, elevator));
  if (scope.IsTakenAway()) return;
  if (instant || m_fTimer >= TimeofDirecting) {
    // The state is cleared before the script is called, so a new status set by the script is not
    // overwritten.
    m_eCurrentStatus = BACKGROUND_NONE;
    m_StopMarker = nullptr;
    m_fStopDistance = 0.0f;
    CallStopScript();
  }
}

// Does nothing while the marker is unknown, which is why SetStatus can call it after any first
// spawn.
void VDirectingOfPrefabComponent::BeginStopEase() {
  const bool elevator = IsElevator();
  VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(GetOwner());
  VisObject3D_cl* marker = m_StopMarker.Get();
  if (!owner || !marker) return;
  // Only the size of the gap counts; its sign comes from the direction, so a stop carries on the
  // way it was going. An owner at z 100 and a marker at -300 give 400 when moving up and -400 when
  // moving down.
  m_fStopDistance = std::fabs(Axis(marker->GetPosition(), elevator) - Axis(owner->GetPosition(), elevator)) * m_fDirection;
  // Both segments get the same offset from their own start, which keeps the spacing between them.
  if (VisBaseEntity_cl* a = m_SegmentA.root.Get()) m_vStartA = a->GetPosition();
  if (VisBaseEntity_cl* b = m_SegmentB.root.Get()) m_vStartB = b->GetPosition();
}

void VDirectingOfPrefabComponent::CallStopScript() {
  IVScriptManager* scripts = Vision::GetScriptManager();
  VScriptInstance* scene = scripts ? scripts->GetSceneScript() : nullptr;
  // The same argument is passed for elevators and trains, so the script cannot tell from it which
  // one stopped.
  if (scene && scene->HasFunction("OnDirectingOfPrefab")) scene->ExecuteFunctionArg("OnDirectingOfPrefab", "i", SCRIPT_STOP_ARGUMENT);
  else CDebugLog::GetInstance()->ShowLog(1, "Lua Function 'OnDirectingOfPrefab' have't exist.");
}

void VDirectingOfPrefabComponent::Tick(float dt) {
  // A frame time that is not finite would enter the segments' positions and stay there, so such a
  // frame is skipped.
  if (!GetOwner() || InEditorButNotRunning() || !std::isfinite(dt)) return;
  // The segments' moves and a spawn's entities may take the component away.
  const Scope scope(this);
  if (m_spPrefab && m_spPrefab->IsLoaded()) m_spPrefab->UpdateTimeStamp();
  switch (m_eCurrentStatus) {
    case BACKGROUND_ELEVATOR_START:
    case BACKGROUND_TRAIN_START: EasedStart(dt, scope); break;
    case BACKGROUND_ELEVATOR_LOOP:
    case BACKGROUND_TRAIN_LOOP: LoopMovement(Speed, dt, scope); break;
    case BACKGROUND_ELEVATOR_STOP:
    case BACKGROUND_TRAIN_STOP: EasedStop(dt, scope); break;
    default: break;
  }
}

void VDirectingOfPrefabComponent::ReleaseInstances() {
  if (Vision::Editor.IsInEditor()) return;
  VParticleEffectUtil::DisposePrefabInstances(m_InstanceInfo);
  m_InstanceInfo = VPrefabInstanceInfo();
  // The next Spawn loads the prefab again from PrefabFile. The status is left as it is; with both
  // roots gone, the loop has nothing to move.
  m_spPrefab = nullptr;
  RemoveSegment(m_SegmentA, true);
  RemoveSegment(m_SegmentB, true);
}

void VDirectingOfPrefabComponent::ForgetSegments() {
  RemoveSegment(m_SegmentA, false);
  RemoveSegment(m_SegmentB, false);
  m_StopMarker = nullptr;
}

void VDirectingOfPrefabComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    ar >> version;
    // Where char is signed, a version byte above 127 arrives as a negative number, hence the
    // second test.
    if (version > ARCHIVE_VERSION || version < 0) {
      CDebugLog::GetInstance()->ShowLog(1, "VDirectingOfPrefabComponent: archive version %d is not known (at most %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    // Values are read into locals first, so an archive that breaks off leaves the properties
    // unchanged. The time and the offset begin with their current values, which older versions
    // without these fields then keep.
    float speed = 0.0f, time = TimeofDirecting;
    hkvVec3 offset = PositionOffset;
    char file[MAX_ARCHIVE_STRING + 1] = {}, link[MAX_ARCHIVE_STRING + 1] = {}, stop[MAX_ARCHIVE_STRING + 1] = {};
    int32_t status = 0;
    ar >> speed;
    // The order is that of the writing branch, with newer fields in the middle: the offset came
    // with version 2, the stop key with 3 and the time with 4. A test missing here would shift
    // everything read after it.
    if (version > 3) ar >> time;
    if (version > 1) ar >> offset;
    ar.ReadStringBinary(file, sizeof(file));
    ar.ReadStringBinary(link, sizeof(link));
    if (version > 2) ar.ReadStringBinary(stop, sizeof(stop));
    ar >> status;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "VDirectingOfPrefabComponent: the archive ends inside the component (%s).", ar.GetLastError());
      return;
    }
    Speed = speed;
    TimeofDirecting = time;
    PositionOffset = offset;
    PrefabFile = file;
    LinkObjKey = link;
    LinkObjStopKey = stop;
    Status = status;
    LoadPrefab();
    // Without an owner this returns at once, and SetOwner applies the loaded status later.
    SetStatus(Status);
  } else {
    // Writes the Status property, not the phase reached, so a loaded component begins its phase
    // afresh. A new field needs a higher ARCHIVE_VERSION and a matching test when loading.
    ar << ARCHIVE_VERSION << Speed << TimeofDirecting << PositionOffset << PrefabFile << LinkObjKey << LinkObjStopKey << (int32_t)Status;
  }
}
