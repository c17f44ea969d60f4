// The endless elevator shaft or train track: the component instantiates a segment
// prefab at its owner, moves the instance up (elevator) or along the y axis
// (train), spawns the next segment at a link object of the moving one before the
// first leaves, and removes a segment (with the objects made for it) once it has
// travelled one and a half segment lengths. Start and stop are eased over the
// directing time; a stop ends with a stop marker of a segment at the owner's
// height (or y) and calls the scene script's "OnDirectingOfPrefab".
//
// A segment's entities run their InitFunction while the segment is made, and host code
// there may take the component off its owner or take the owner away. The component holds
// itself for each call (SetStatus, Tick) and records a segment only when it still serves
// the same owner afterwards; otherwise the segment and what was made for it go at once,
// and the call ends there.
#pragma once

#include <vector>

#include "Base/VDispatch.h"
#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "EnginePlugin/VPrefab.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VWeakRef.h"

class VisBaseEntity_cl;
class VisObject3D_cl;

// Held as an int: scripts (the module's BS_ constants reach 9) and archives may give any
// number. The component keeps a status as given; only the phases named here move segments.
enum VBackgroundStatus_e : int {
  BACKGROUND_NONE = 0,
  BACKGROUND_ELEVATOR_START = 1,
  BACKGROUND_ELEVATOR_LOOP = 2,
  BACKGROUND_ELEVATOR_STOP = 3,
  BACKGROUND_TRAIN_START = 4,
  BACKGROUND_TRAIN_LOOP = 5,
  BACKGROUND_TRAIN_STOP = 6,
};

class V_EXPORT VDirectingOfPrefabComponent : public IVObjectComponent {
 public:
  static constexpr char ARCHIVE_VERSION = 4;
  static constexpr int MAX_ARCHIVE_STRING = 1024;
  // The argument of the scene script's "OnDirectingOfPrefab" when a stop ends.
  static constexpr int SCRIPT_STOP_ARGUMENT = 6;

  explicit VDirectingOfPrefabComponent(int iComponentFlags = 0);
  ~VDirectingOfPrefabComponent() override;

  void SetStatus(int status);
  VBackgroundStatus_e GetStatus() const { return m_eCurrentStatus; }
  float GetSpeed(float) const { return Speed; }
  float GetTimeofDirecting() const { return TimeofDirecting; }
  void SetPositionOffset(const hkvVec3& offset) {
    if (offset.isValid()) PositionOffset = offset;
  }
  const hkvVec3& GetPositionOffset() const { return PositionOffset; }
  // Loads the segment prefab of PrefabFile (false when it does not load).
  bool LoadPrefab();

  // One frame (the manager calls it).
  void Tick(float dt);
  // Disposes of the segments and the objects made for them (outside the editor).
  void ReleaseInstances();
  // Forgets the segments without disposing of them (the editor's scene stop).
  void ForgetSegments();

  VisBaseEntity_cl* GetSegmentA() const { return m_SegmentA.root.Get(); }
  VisBaseEntity_cl* GetSegmentB() const { return m_SegmentB.root.Get(); }
  VisObject3D_cl* GetStopMarker() const { return m_StopMarker.Get(); }
  float GetSegmentHeight() const { return m_fHeight; }
  float GetSegmentLength() const { return m_fLength; }
  float GetSpawnThreshold() const { return m_fSpawnThreshold; }
  float GetEndPosition() const { return m_fEndPos; }
  float GetDirection() const { return m_fDirection; }
  VPrefab* GetPrefab() const { return m_spPrefab.GetPtr(); }
  // The placement and objects of the segment spawned last (recorded by the component
  // once the segment is made, while it still serves its owner).
  const VPrefabInstanceInfo& GetInstanceInfo() const { return m_InstanceInfo; }

  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void Serialize(VArchive& ar) override;

  V_DECLARE_SERIAL(VDirectingOfPrefabComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VDirectingOfPrefabComponent)

  float Speed = 2.3f;
  float TimeofDirecting = 5.0f;
  hkvVec3 PositionOffset;
  VString PrefabFile;
  VString LinkObjKey;
  VString LinkObjStopKey;
  int Status = BACKGROUND_NONE;

 private:
  struct Segment_t {
    VWeakRef<VisBaseEntity_cl> root;
    VWeakRef<VisObject3D_cl> link;
    std::vector<VWeakRef<VisTypedEngineObject_cl>> objects;
  };
  // The call-out scope of the operation under way (Tick, SetStatus): its steps end once
  // the component was taken off meanwhile.
  typedef VCallOutScope<VDirectingOfPrefabComponent> Scope;
  // LoopMovement's answer when a spawn or a segment's move took the component away: the
  // caller stops.
  static constexpr int TAKEN_AWAY = -1;
  bool IsElevator() const { return m_eCurrentStatus >= BACKGROUND_ELEVATOR_START && m_eCurrentStatus <= BACKGROUND_ELEVATOR_STOP; }
  // Whether the component is still on that owner, and the owner still there and not on
  // its way out (an entity removed).
  bool Serves(const VWeakRef<VisTypedEngineObject_cl>& owner) const;
  // Makes a segment at the place and records it; false when a made entity took the
  // component away meanwhile (nothing is recorded then, and the caller stops).
  bool Spawn(Segment_t& segment, const hkvVec3& pos);
  void RemoveSegment(Segment_t& segment, bool dispose);
  // One step of the loop: 0 nothing spawned, 1 A spawned, 2 B spawned, TAKEN_AWAY.
  int LoopMovement(float speed, float dt, const Scope& scope);
  void EasedStart(float dt, const Scope& scope);
  void EasedStop(float dt, const Scope& scope);
  void CallStopScript();
  // The marker became known: the stop distance and the segments' start places.
  void BeginStopEase();
  hkvVec3 LinkPosition(const Segment_t& segment) const;

  VBackgroundStatus_e m_eCurrentStatus = BACKGROUND_NONE;
  VPrefabPtr m_spPrefab;
  VPrefabInstanceInfo m_InstanceInfo;
  float m_fHeight = 0.0f, m_fWidth = 0.0f, m_fLength = 0.0f;
  Segment_t m_SegmentA, m_SegmentB;
  VWeakRef<VisObject3D_cl> m_StopMarker;
  float m_fSpawnThreshold = 0.0f, m_fEndPos = 0.0f;
  float m_fStopDistance = 0.0f, m_fDirection = 1.0f, m_fTimer = 0.0f;
  hkvVec3 m_vStartA, m_vStartB;
};
