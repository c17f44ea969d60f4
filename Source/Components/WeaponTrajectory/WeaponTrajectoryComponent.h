// The swept ribbon a weapon leaves while its character swings it. Every frame the
// component samples the world positions of the weapon model's marker bones
// "Bone01" and "Bone02", keeps them in a ring of timed segments (optionally
// subdivided by a Catmull-Rom spline, or replayed from a recorded motion), and
// rebuilds a triangle strip of the segments younger than the sustainment time,
// drawn with the distortion technique "EntityHaze". The global manager
// WeaponTrajectory_ComponentManager runs the update.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VDispatch.h"
#include "Base/VRefCounter.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"

class VCompiledShaderPass;
class VCompiledTechnique;
class VisBaseEntity_cl;
class VisMeshBuffer_cl;
class VisMeshBufferObject_cl;
class VTextureObject;

// One trajectory definition as read from a weapon-trajectory file.
struct VWeaponTrajectoryDataInfo_t {
  static constexpr int NAME_LENGTH = 260;
  char TextureFN[NAME_LENGTH] = {};
  char NormalTextureFN[NAME_LENGTH] = {};
  VColorRef TrailColor = VColorRef(255, 255, 255, 255);
  float SustainmentTime = 0.3f;
  float DistortionDensity = 0.1f;
  int TrajectorySegmentCount = 250;
  int SplitSegmentCount = 5;
};

class V_EXPORT WeaponTrajectoryComponent : public IVObjectComponent {
 public:
  static constexpr char ARCHIVE_VERSION = 3;
  // Bounds of the segment count: fewer than two segments make no strip, and the
  // rings and the mesh grow with it.
  static constexpr int MIN_SEGMENT_COUNT = 2;
  static constexpr int MAX_SEGMENT_COUNT = 4096;
  // Recorded motion: one entry per 3 ms of the character's animation.
  static constexpr float RECORDED_STEP = 0.003f;
  static constexpr float RECORDED_STEPS_PER_SECOND = 333.33334f;
  // Fade after deactivation: opacity 0.4 down to 0 over 0.2 s.
  static constexpr float FADE_TIME = 0.2f;
  static constexpr float ACTIVE_OPACITY = 0.4f;

  // One sample of the two bone ends at a time (28 bytes).
  struct Segment_t {
    hkvVec3 m_vBone01;
    hkvVec3 m_vBone02;
    float m_fTime = 0.0f;
  };

  // The argument is ignored (the engine component is built with identifier 0 and flags 0).
  explicit WeaponTrajectoryComponent(int iUnused = 0);
  ~WeaponTrajectoryComponent() override;
  WeaponTrajectoryComponent(const WeaponTrajectoryComponent&) = delete;
  WeaponTrajectoryComponent& operator=(const WeaponTrajectoryComponent&) = delete;

  // Reads the first definition of a weapon-trajectory file and applies it. False
  // (nothing changed) when the file does not load or has no root element; true
  // also when the root has no definition (nothing applied).
  bool LoadFromXML(const char* path);
  // Applies a definition: colour, segment counts, sustainment time, distortion
  // density, texture, normal texture.
  void ApplyDataInfo(const VWeaponTrajectoryDataInfo_t& info);

  // The ribbon's texture on all 16 channels of the mesh buffer; a file that does not
  // load gives the plain black texture. True when a texture was set.
  bool SetTexture(const VString& file);
  // The perturbation texture, bound to the "Normalmap" sampler of the technique's first pass.
  void SetNormalTexture(const VString& file);
  void SetColor(VColorRef color);
  // Refuses a time that is not a finite number (log line, previous value kept).
  void SetSustainmentTime(float seconds);
  void SetDistortionDensity(float density);
  // New rings of segments records and a mesh of twice as many vertices. Counts below
  // 2, above MAX_SEGMENT_COUNT, or a split above the segment count are refused with a
  // log line: the previous counts stay (and the members take them back). False then.
  bool SetSegmentCount(int segments, int split);
  // Switches sampling on (visible, rings restarted, opacity 0.4) or off (fades out).
  void SetActivate(int active);
  void SetVisible(int visible);
  int GetVisible() const;
  // Whether the entity's mesh has a skeleton with both marker bones.
  static bool HasDummyObject(VisBaseEntity_cl* pEntity);
  // The recorded motion of the weapon relative to its character (one entry per 3 ms
  // of animation from time 0); entries beyond the shorter array are not used.
  void SetSavedData(const std::vector<hkvVec3>& positions, const std::vector<hkvMat3>& rotations);

  // One frame: fades, samples at the animation time t and rebuilds the mesh (the
  // manager calls it with the carrying character's animation time).
  void UpdateTrajectory(float t);
  // Whether the set-up found a mesh buffer object to draw into (false after a set-up
  // without a skeleton: such a component does nothing).
  bool IsUsable() const;

  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void Serialize(VArchive& ar) override;

  // Read access for the host, tests and the sample host.
  int GetActive() const { return m_iActive; }
  float GetFadeTimer() const { return m_fFadeTimer; }
  float GetLastSampleTime() const { return m_fLastSampleTime; }
  float GetSustainmentReciprocal() const { return m_fInvSustainmentTime; }
  int GetAppliedSegmentCount() const { return m_iSegmentCount; }
  int GetAppliedSplitCount() const { return m_iSplitCount; }
  int GetRawWriteIndex() const { return m_iRawWrite; }
  int GetRawCount() const { return m_iRawCount; }
  int64_t GetWrapCount() const { return m_iWrapCount; }
  int GetSplitWriteIndex() const { return m_iSplitWrite; }
  int GetSplitCount() const { return m_iSplitValid; }
  const std::vector<Segment_t>& GetRawRing() const { return m_RawRing; }
  const std::vector<Segment_t>& GetSplitRing() const { return m_SplitRing; }
  int GetRecordedCount() const;
  int GetBone01Index() const { return m_iBone01; }
  int GetBone02Index() const { return m_iBone02; }
  const hkvVec3& GetBone01Position() const { return m_vBone01; }
  const hkvVec3& GetBone02Position() const { return m_vBone02; }
  VisMeshBuffer_cl* GetMeshBuffer() const;
  VisMeshBufferObject_cl* GetMeshObject() const;
  VCompiledTechnique* GetTechnique() const;
  // The value last written to a constant of the technique's first pass (0 without one).
  float GetShaderConstant(const char* name) const;
  VTextureObject* GetNormalTexture() const;

  V_DECLARE_SERIAL(WeaponTrajectoryComponent, V_EXPORT)
  V_DECLARE_VARTABLE(WeaponTrajectoryComponent)

  VString TextureFile;
  VString NormalTextureFile;
  VColorRef TrailColor = VColorRef(255, 255, 255, 255);
  float SustainmentTime = 0.3f;
  float DistortionDensity = 0.1f;
  int TrajectorySegmentCount = 250;
  int SplitSegmentCount = 5;
  BOOL TrajectoryVisible = FALSE;

 private:
  // The set-up of a new owner; its logs, warnings and the technique's making call out,
  // and it ends once the component was taken off meanwhile.
  void SetUp(const VCallOutScope<WeaponTrajectoryComponent>& scope);
  void ReleaseMeshResources();
  // Empties both rings: write indices, valid counts and the wrap counter start again
  // (new rings, activation, the ribbon shown again, set-up).
  void ResetRings();
  VCompiledShaderPass* FirstPass() const;
  void SetShaderConstant(const char* name, float value);
  // The two bone ends of the current pose in world space.
  void CurrentEnds(hkvVec3& bone01, hkvVec3& bone02) const;
  // Appends one sample to the raw ring: the current pose (entry < 0) or the recorded entry.
  void AddRawSample(float t, int entry);
  void AddSplineSample(float t);
  void AppendSplit(const Segment_t& s);
  // Advances the raw ring by count samples that the next writes overwrite anyway.
  void SkipRawSamples(int64_t count);
  void ReplayRecordedMotion(float& t);
  void RebuildMesh(std::vector<Segment_t>& ring, int write, int& valid, float t);
  void RebuildRawMesh() { RebuildMesh(m_RawRing, m_iRawWrite, m_iRawCount, m_fLastSampleTime); }

  int m_iActive = 0;
  VSmartPtr<VisMeshBuffer_cl> m_spMeshBuffer;
  VSmartPtr<VisMeshBufferObject_cl> m_spMeshObject;
  VSmartPtr<VCompiledTechnique> m_spTechnique;
  VSmartPtr<VTextureObject> m_spNormalTexture;

  int m_iSegmentCount = 0;  // the counts the rings were made with
  int m_iSplitCount = 0;
  int m_iRawWrite = 0;
  int m_iRawCount = 0;
  int64_t m_iWrapCount = 0;
  std::vector<Segment_t> m_RawRing;
  int m_iSplitWrite = 0;
  int m_iSplitValid = 0;
  std::vector<Segment_t> m_SplitRing;
  std::vector<hkvVec3> m_RecordedPositions;
  std::vector<hkvMat3> m_RecordedRotations;
  float m_fLastSampleTime = 0.0f;
  float m_fInvSustainmentTime = 1.0f / 0.3f;
  float m_fFadeTimer = 0.0f;
  int m_iBone01 = -1;
  int m_iBone02 = -1;
  hkvVec3 m_vBone01;
  hkvVec3 m_vBone02;
};
