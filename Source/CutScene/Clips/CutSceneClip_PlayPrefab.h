// Clip kind 9, "PlayPrefab": places a prefab in the scene for the cut scene. The
// prefab is instantiated ahead of play (PreLoad in the game), at the start or again
// on a seek; its entities get their animation set up (skeletal, vertex or morph),
// its effects and lights are kept; the start shows and starts everything, speed,
// pause and seek follow the cut scene, and the end removes what the prefab made.
// The prefab may be loaded ahead on the worker thread by a VCutscenePrefabLoadTask.
//
// The prefab's entities run their InitFunction while the clip instantiates, and host code
// there may delete the clip or its cut scene. The clip records what was made only when it
// still lives and keeps its cut scene afterwards; otherwise what was made goes at once, and
// the clip's call ends without touching the clip.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/VCutscenePrefabLoadTask.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/VEntityMaker.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT CutSceneClip_PlayPrefab : public CutSceneClip {
 public:
  // 0 not loaded, 1 loading (a load task runs), 2 loaded.
  enum { LOAD_NONE = 0, LOAD_RUNNING = 1, LOAD_DONE = 2 };
  // Skeletons with this many bones or more are skinned on the processor.
  static constexpr int MAX_HARDWARE_SKINNING_BONES = 62;
  // Engine object flags the clip sets and clears on the prefab's objects.
  static constexpr unsigned int OBJECTFLAG_CLEARED_AT_INSTANTIATION = 0x20;
  static constexpr unsigned int OBJECTFLAG_SET_AT_START = 0x10;

  // An animated entity of the instance: its kind (2 skeletal, 1 vertex), its control,
  // the entity (held weakly) and its key.
  struct InstanceAnimation {
    enum { KIND_VERTEX = 1, KIND_SKELETAL = 2 };
    int m_iKind = 0;
    VSmartPtr<VisSkeletalAnimControl_cl> m_spSkeletalControl;
    VisVertexAnimControlPtr m_spVertexControl;
    VisBaseEntityWeakRef m_wpEntity;
    VString m_sKey;
  };

  explicit CutSceneClip_PlayPrefab(CutScene* pCutScene);
  ~CutSceneClip_PlayPrefab() override;
  CutSceneClip* Clone() const override;

  void UpdateTimeStamp() override;
  void Call(VisBaseEntity_cl* pPlayer) override;
  void End(bool bReachedEnd) override;
  void SetCurrentTime(float localTime) override;
  void Resume() override;
  void Paused() override;
  void SetCutSceneSpeed(float speed) override;
  void PreLoad() override;

  const char* GetPrefabName() const { return m_sPrefabName.AsChar(); }
  void SetPrefabName(const char* value) { m_sPrefabName = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }

  // The load state (written by a load task on the worker thread).
  int GetLoadState() const { return m_iLoadState.load(std::memory_order_acquire); }
  void SetLoadState(int state);
  // The load states the clip went through, oldest first, one per four bits of the
  // answer (0x012: 0, then 1, then 2); the last eight are kept.
  uint32_t GetLoadStateTrail() const { return m_iLoadStateTrail.load(std::memory_order_acquire); }
  // The host's load task (the clip holds a reference until its end).
  void SetLoadTask(VCutscenePrefabLoadTask* pTask);
  VCutscenePrefabLoadTask* GetLoadTask() const { return m_spLoadTask.GetPtr(); }

  // Instantiates the prefab (bStart: for the start, false: ahead of it, held); 1 when
  // the prefab made its objects, else 0 (also when a made entity deleted the clip or its
  // cut scene meanwhile: the clip then records nothing, and what was made goes).
  int Instantiate(bool bStart);
  const std::vector<InstanceAnimation>& GetInstanceAnimations() const { return m_Animations; }
  int GetEffectCount() const { return (int)m_Effects.size(); }
  VisParticleEffect_cl* GetEffect(int i) const { return i >= 0 && i < GetEffectCount() ? m_Effects[(size_t)i].GetPtr() : nullptr; }
  const VPrefabInstanceInfo& GetInstanceInfo() const { return m_InstanceInfo; }
  VPrefab* GetPrefab() const { return m_spPrefab.GetPtr(); }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  void ProcessInstances(bool bStart);
  void SetUpAnimation(VisBaseEntity_cl* pEntity, const char* szAnimation, bool bStart);
  void StartInstances();
  // Removes what the last instantiation made (animated entities, the other entities
  // and lights, the effects).
  void RemoveInstances();
  // The record's entity while it is still in the scene, else null.
  static VisBaseEntity_cl* RecordEntity(const InstanceAnimation& r);
  // Waits for a load task that is pending or running and lets it go.
  void ReleaseLoadTask();
  float CutSceneSpeed() const;

  VString m_sPrefabName;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  std::vector<InstanceAnimation> m_Animations;
  std::vector<VisParticleEffectPtr> m_Effects;
  VisBaseEntityWeakRef m_wpPlayer;
  VPrefabPtr m_spPrefab;
  VPrefabInstanceInfo m_InstanceInfo;
  std::atomic<int> m_iLoadState{LOAD_NONE};
  std::atomic<uint32_t> m_iLoadStateTrail{LOAD_NONE};
  VCutscenePrefabLoadTaskPtr m_spLoadTask;
  // The objects of the last processed instantiation (held weakly), and whether the
  // clip holds an instantiation that its start can show.
  std::vector<VWeakRef<VisTypedEngineObject_cl>> m_Objects;
  bool m_bInstantiated = false;
  // Lives as long as the clip: a call that reaches host code keeps a weak copy and asks it
  // afterwards whether the clip is still there.
  std::shared_ptr<const char> m_spLife = std::make_shared<const char>('\0');
  // The maker the instances name (VisBaseEntity_cl::SetMaker).
  VEntityMakerLife m_MakerLife;
};
