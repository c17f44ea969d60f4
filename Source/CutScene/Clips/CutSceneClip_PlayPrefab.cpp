#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"

#include "Effects/VParticleEffectUtil.h"

#include <algorithm>
#include <strings.h>

#include <cstring>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "CutScene/Timeline/CutScene.h"
#include "EnginePlugin/VSimpleAnimationComponent.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Vision.h"

namespace {
// Load tasks waiting to be let go; the clips take theirs out when they end.
std::vector<VCutscenePrefabLoadTask*>& PendingLoadTasks() {
  static std::vector<VCutscenePrefabLoadTask*> s_tasks;
  return s_tasks;
}

VisAnimSequence_cl* FindSequence(VDynamicMesh* mesh, const char* name, VisModelAnimType_e type) {
  for (int i = 0; i < mesh->GetSequenceSetCount(); ++i)
    if (VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(i))
      if (VisAnimSequence_cl* seq = set->GetSequence(name, type)) return seq;
  return nullptr;
}
}  // namespace

CutSceneClip_PlayPrefab::CutSceneClip_PlayPrefab(CutScene* pCutScene) : CutSceneClip(pCutScene, PlayPrefab) {}

CutSceneClip_PlayPrefab::~CutSceneClip_PlayPrefab() {
  // What it made is disposed of (heard by its components): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a prefab clip", [this] { CutSceneClip_PlayPrefab::End(false); });
}

CutSceneClip* CutSceneClip_PlayPrefab::Clone() const { return CloneInto(new CutSceneClip_PlayPrefab(GetCutScene())); }

void CutSceneClip_PlayPrefab::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sPrefabName, "PrefabName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 12, CutSceneClipFields::IN_CHUNK);
}

float CutSceneClip_PlayPrefab::CutSceneSpeed() const { return GetCutScene() ? GetCutScene()->GetCutSceneSpeed() : 1.0f; }

void CutSceneClip_PlayPrefab::SetLoadState(int state) {
  m_iLoadState.store(state, std::memory_order_release);
  uint32_t trail = m_iLoadStateTrail.load(std::memory_order_relaxed);
  while (!m_iLoadStateTrail.compare_exchange_weak(trail, (trail << 4) | ((uint32_t)state & 0xFu), std::memory_order_acq_rel)) {
  }
}

void CutSceneClip_PlayPrefab::SetLoadTask(VCutscenePrefabLoadTask* pTask) {
  if (pTask == m_spLoadTask.GetPtr()) return;
  ReleaseLoadTask();
  m_spLoadTask = pTask;
  if (pTask && !pTask->GetClip()) pTask->SetClip(this);
}

void CutSceneClip_PlayPrefab::ReleaseLoadTask() {
  if (!m_spLoadTask) return;
  auto& pending = PendingLoadTasks();
  auto it = std::find(pending.begin(), pending.end(), m_spLoadTask.GetPtr());
  if (it != pending.end()) pending.erase(it);
  // The task may be loading for this clip right now: the clip goes only after it.
  VThreadManager::GetManager().WaitForTask(m_spLoadTask, true);
  if (m_spLoadTask->GetClip() == this) m_spLoadTask->SetClip(nullptr);
  m_spLoadTask = nullptr;
}

VisBaseEntity_cl* CutSceneClip_PlayPrefab::RecordEntity(const InstanceAnimation& r) {
  VisBaseEntity_cl* e = r.m_wpEntity.Get();
  return e && !e->IsDisposing() ? e : nullptr;
}

int CutSceneClip_PlayPrefab::Instantiate(bool bStart) {
  VPrefab* prefab = VPrefabManager::GlobalManager().LoadPrefab(m_sPrefabName);
  if (!prefab) return 0;
  m_spPrefab = prefab;
  hkvVec3 position = m_vOffset;
  if (!m_sTargetName.IsEmpty())
    if (VisBaseEntity_cl* target = Vision::Game.SearchEntity(m_sTargetName)) position += target->GetPosition();
  m_InstanceInfo.m_vInstancePos = position;
  m_InstanceInfo.m_vInstanceEuler.setZero();
  m_InstanceInfo.m_pParentObject = nullptr;
  m_InstanceInfo.m_iInstanceCount = 0;
  m_InstanceInfo.m_Instances.clear();
  // A made entity's InitFunction may delete the clip, or its cut scene (the clip then goes
  // when the cut scene's call returns): the clip takes what was made only while it lives
  // and keeps its cut scene; otherwise what was made goes now, as it would have gone with
  // the clip, and nothing of the clip is touched.
  const VPrefabPtr keep = prefab;
  const std::weak_ptr<const char> life = m_spLife;
  CutScene* const cutScene = GetCutScene();
  VPrefabInstances made;
  {
    // The flag is back as found however the instantiation ends (a made entity's InitFunction
    // that throws, one that plays another clip's prefab).
    const VPutBack instantiating(Vision::Animations.IsInstantiating(), true, [](bool on) { Vision::Animations.SetInstantiating(on); });
    made = keep->Instantiate(m_InstanceInfo);
    if (!life.expired() && GetCutScene() == cutScene) {
      VParticleEffectUtil::SetMaker(made, m_MakerLife);  // the clip removes them (its end)
      m_InstanceInfo.Record(made);
      if (made.m_bInstantiated) ProcessInstances(bStart);
      return made.m_bInstantiated ? 1 : 0;
    }
  }
  VParticleEffectUtil::DisposePrefabInstances(made);  // no clip keeps it
  return 0;
}

void CutSceneClip_PlayPrefab::ProcessInstances(bool bStart) {
  RemoveInstances();
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  const int count = std::min(m_InstanceInfo.m_iInstanceCount, (int)m_InstanceInfo.m_Instances.size());
  // An animation's set-up may warn or log (calls out), where a host may delete the clip: the
  // objects are taken from a copy of the list, and those the clip did not take yet then go
  // now, as the ones it took went with it.
  const std::weak_ptr<const char> life = m_spLife;
  VPrefabInstances listed;
  listed.m_Objects.assign(m_InstanceInfo.m_Instances.begin(), m_InstanceInfo.m_Instances.begin() + count);
  for (int i = 0; i < count; ++i) {
    VisTypedEngineObject_cl* object = listed.m_Objects[(size_t)i].Get();
    if (!object) continue;
    m_Objects.emplace_back(object);
    object->RemoveObjectFlag(OBJECTFLAG_CLEARED_AT_INSTANTIATION);
    if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(object)) {
      const char* animation = "";
      for (const IVObjectComponentPtr& c : entity->Components())
        if (c && c->IsOfType(V_RUNTIME_CLASS(VSimpleAnimationComponent)))
          animation = static_cast<VSimpleAnimationComponent*>(c.GetPtr())->GetAnimationName();
      const VString name = animation;
      entity->SetCastShadows(TRUE);
      SetUpAnimation(entity, name, bStart);
      if (life.expired()) {
        listed.m_Objects.erase(listed.m_Objects.begin(), listed.m_Objects.begin() + i + 1);
        VParticleEffectUtil::DisposePrefabInstances(listed);
        return;
      }
      sm->AddFakeHDREntity(entity);
    } else if (VisParticleEffect_cl* effect = vdynamic_cast<VisParticleEffect_cl>(object)) {
      effect->SetSpeed(CutSceneSpeed());
      m_Effects.emplace_back(effect);
      effect->SetFinishFlag(true);
    } else if (VisLightSource_cl* light = vdynamic_cast<VisLightSource_cl>(object)) {
      light->SetAttachedObjectFlag(0);
    }
  }
  m_bInstantiated = true;
}

void CutSceneClip_PlayPrefab::SetUpAnimation(VisBaseEntity_cl* pEntity, const char* szAnimation, bool bStart) {
  // The model and the sequences found in it are held for the set-up: loading the animation
  // file warns when it is malformed (report callbacks, a call out), where a host may give the
  // entity another model, let go of the model's sets, purge the unused resources or delete
  // the clip.
  const VSmartPtr<VDynamicMesh> mesh = pEntity->GetMesh();
  if (!mesh || mesh->GetSequenceSetCount() == 0) return;
  VSmartPtr<VisAnimSequence_cl> skeletal = FindSequence(mesh, szAnimation, VIS_MODELANIM_SKELETAL);
  const VSmartPtr<VisAnimSequence_cl> vertex = FindSequence(mesh, szAnimation, VIS_MODELANIM_VERTEX);
  if (!skeletal) {
    // "<model without .model>_<animation>.anim", when that file is there.
    std::string file = mesh->GetFilename();
    if (file.size() >= 6 && strcasecmp(file.c_str() + file.size() - 6, ".model") == 0) file.resize(file.size() - 6);
    file += std::string("_") + szAnimation + ".anim";
    if (VFileAccessManager::GetInstance().Exists(file.c_str())) {
      const std::weak_ptr<const char> life = m_spLife;
      const VSmartPtr<VisAnimSequenceSet_cl> set = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(file.c_str());
      // A clip deleted meanwhile sets up nothing more; an entity given another model
      // meanwhile is not animated with the one it had.
      if (life.expired() || pEntity->GetMesh() != mesh.GetPtr()) return;
      if (set) {
        if (!mesh->ContainsSequenceSet(set)) mesh->AddSequenceSet(set);
        skeletal = FindSequence(mesh, szAnimation, VIS_MODELANIM_SKELETAL);
      }
    }
  }
  InstanceAnimation record;
  record.m_wpEntity = pEntity;
  record.m_sKey = pEntity->GetObjectKey();
  if (skeletal) {
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
    if (!config || !result) return;
    VSmartPtr<VisSkeletalAnimControl_cl> control = new VisSkeletalAnimControl_cl(mesh->GetSkeleton(), VANIMCTRL_LOOP);
    control->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(skeletal.GetPtr()));
    control->SetSpeed(1.0f);
    control->Play(true);
    result->SetSkeletalAnimInput(control);
    control->AddEventListener(pEntity);
    record.m_iKind = InstanceAnimation::KIND_SKELETAL;
    record.m_spSkeletalControl = control;
    m_Animations.push_back(record);
    control->SetSpeed(CutSceneSpeed());
    if (VisAnimConfig_cl::GetThreadManagerProcessorCount() > 0) config->SetFlags(config->GetFlags() | VIS_ANIMCONFIG_MULTITHREADED_UPDATE);
    VisSkinningMode_e mode = VIS_SKINNINGMODE_HARDWARE;
    if (mesh->GetSkeleton() && mesh->GetSkeleton()->GetBoneCount() >= MAX_HARDWARE_SKINNING_BONES) {
      mode = VIS_SKINNINGMODE_SOFTWARE;
      CDebugLog::GetInstance()->ShowLog(1, "Too many bones(%s)", mesh->GetFilename());
    }
    config->SetSkinningMode(mode, -1);
    if (!bStart) config->SetHold(true);
    pEntity->SetAnimConfig(config);
  } else if (vertex && vertex->GetLength() > 0.0f) {
    VisVertexAnimDeformer_cl* deformer = nullptr;
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateVertexConfig(mesh, &deformer);
    if (!config || !deformer) return;
    VisVertexAnimControlPtr control = new VisVertexAnimControl_cl(VANIMCTRL_LOOP);
    control->SetAnimSequence(vertex);
    control->SetSpeed(1.0f);
    control->Play(true);
    deformer->AddVertexAnimControl(control, 1.0f);
    control->AddEventListener(pEntity);
    pEntity->SetAnimConfig(config);
    record.m_iKind = InstanceAnimation::KIND_VERTEX;
    record.m_spVertexControl = control;
    m_Animations.push_back(record);
    control->SetSpeed(CutSceneSpeed());
  } else if (vertex) {
    VisMorphingDeformer_cl* morph = nullptr;
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateMorphingConfig(mesh, &morph);
    if (!config || !morph) return;
    morph->AddMorphTarget(vertex, 1.0f);
    pEntity->SetAnimConfig(config);
  }
}

void CutSceneClip_PlayPrefab::StartInstances() {
  for (const InstanceAnimation& r : m_Animations) {
    if (!RecordEntity(r)) continue;
    if (r.m_spSkeletalControl) r.m_spSkeletalControl->Play(true);
    if (r.m_spVertexControl) r.m_spVertexControl->Play(true);
  }
  for (const auto& ref : m_Objects) {
    VisTypedEngineObject_cl* object = ref.Get();
    if (!object) continue;
    if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(object)) {
      if (entity->IsDisposing()) continue;
      if (VisAnimConfig_cl* config = entity->GetAnimConfig()) config->SetHold(false);
      entity->SetVisibleBitmask(0xFFFFFFFFu);
      entity->SetAlwaysInForeGround(true);
      entity->SetObjectFlag(OBJECTFLAG_SET_AT_START);
    } else if (VisParticleEffect_cl* effect = vdynamic_cast<VisParticleEffect_cl>(object)) {
      if (effect->IsDisposed()) continue;
      effect->SetPause(false);
      effect->SetVisible(true);
      effect->SetFinishFlag(false);
      effect->Restart();
      effect->SetFinishFlag(true);
    } else if (VisLightSource_cl* light = vdynamic_cast<VisLightSource_cl>(object)) {
      light->SetStatus(1);
    }
  }
}

void CutSceneClip_PlayPrefab::RemoveInstances() {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance() : nullptr;
  // The list is taken first: disposing an entity may call back into the clip.
  // Everything taken goes, whatever a callee throws (it is nobody else's now): the first
  // exception goes on once all of it went.
  VFirstThrow throws;
  std::vector<InstanceAnimation> records;
  records.swap(m_Animations);
  for (const InstanceAnimation& r : records) {
    VisBaseEntity_cl* e = r.m_wpEntity.Get();
    if (!e) continue;
    if (sm) throws.Run("a prefab clip's removal (an entity's effects)", [&] { sm->DeleteFakeHDREntity(e); });
    if (Vision::Editor.IsInEditor() && e->GetMesh()) e->GetMesh()->ReleaseSequenceSets();
    if (!e->IsDisposing()) e->Remove();
  }
  std::vector<VisParticleEffectPtr> effects;
  effects.swap(m_Effects);
  for (const VisParticleEffectPtr& effect : effects)
    if (!effect->IsDisposed()) throws.Run("a prefab clip's removal (a particle effect)", [&] { effect->DisposeObject(); });
  // The prefab's other objects go too, so that nothing of it stays in the scene.
  std::vector<VWeakRef<VisTypedEngineObject_cl>> objects;
  objects.swap(m_Objects);
  for (const auto& ref : objects) {
    VisTypedEngineObject_cl* object = ref.Get();
    if (!object) continue;
    if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(object)) {
      if (entity->IsDisposing()) continue;
      if (sm) throws.Run("a prefab clip's removal (an entity's effects)", [&] { sm->DeleteFakeHDREntity(entity); });
      entity->Remove();
    } else if (VisLightSource_cl* light = vdynamic_cast<VisLightSource_cl>(object)) {
      throws.Run("a prefab clip's removal (a light)", [&] { light->DisposeObject(); });
    }
  }
  m_bInstantiated = false;
  throws.Rethrow();
}

void CutSceneClip_PlayPrefab::PreLoad() {
  if (Vision::Editor.IsInEditor()) {
    VPrefabManager::GlobalManager().LoadPrefab(m_sPrefabName);
    return;
  }
  const std::weak_ptr<const char> life = m_spLife;
  Instantiate(false);
  if (life.expired()) return;
  SetLoadState(LOAD_DONE);
}

void CutSceneClip_PlayPrefab::Call(VisBaseEntity_cl* pPlayer) {
  m_wpPlayer = pPlayer;
  // The start waits for its task in every state the task can be in (scheduled and not yet
  // at state 1, loading, or run and not yet waited for; a task not scheduled answers at
  // once): it never instantiates beside a load still under way, and the task's held output
  // reaches the log here, whatever the worker has done so far.
  if (m_spLoadTask) VThreadManager::GetManager().WaitForTask(m_spLoadTask, true);
  // Nothing instantiated yet (load state 0, a prefab a load task only loaded, or a
  // start after the end): the start instantiates.
  if (!m_bInstantiated) {
    const std::weak_ptr<const char> life = m_spLife;
    Instantiate(true);
    if (life.expired()) return;
  }
  StartInstances();
}

void CutSceneClip_PlayPrefab::End(bool bReachedEnd) {
  RemoveInstances();
  Disable();
  ReleaseLoadTask();
}

void CutSceneClip_PlayPrefab::SetCurrentTime(float localTime) {
  if (!(localTime >= 0.0f)) return;
  bool found = false;
  for (const InstanceAnimation& r : m_Animations) found = found || RecordEntity(r);
  if (!found) {
    const std::weak_ptr<const char> life = m_spLife;
    Instantiate(true);
    if (life.expired()) return;
  }
  for (const InstanceAnimation& r : m_Animations) {
    VisBaseEntity_cl* e = RecordEntity(r);
    if (!e) continue;
    e->SetVisibleBitmask(0xFFFFFFFFu);
    if (r.m_iKind == InstanceAnimation::KIND_VERTEX && r.m_spVertexControl) {
      VisAnimSequence_cl* seq = r.m_spVertexControl->GetAnimSequence();
      if (seq && localTime < seq->GetLength()) {
        r.m_spVertexControl->SetCurrentSequenceTime(localTime);
        r.m_spVertexControl->Play(false);
      }
    } else if (r.m_iKind == InstanceAnimation::KIND_SKELETAL && r.m_spSkeletalControl) {
      VisSkeletalAnimSequence_cl* seq = r.m_spSkeletalControl->GetAnimSequence();
      if (seq && localTime < seq->GetLength()) {
        r.m_spSkeletalControl->SetCurrentSequenceTime(localTime);
        r.m_spSkeletalControl->Play(false);
      }
    }
  }
  // An entity made again takes the orientation settings of the clips before the time.
  // Those clips move the entity, which the host hears: it may edit, release or destroy
  // the cut scene, or this clip. The cut scene's own walks survive that; this clip and its
  // cut scene are asked for again after each record.
  const std::vector<InstanceAnimation> records = m_Animations;
  const std::weak_ptr<const char> life = m_spLife;
  for (const InstanceAnimation& r : records) {
    CutScene* cs = GetCutScene();
    if (!cs) return;
    if (!RecordEntity(r)) continue;
    cs->CallEntitySettingClips(r.m_sKey, localTime, m_wpPlayer.Get());
    if (life.expired()) return;
  }
}

void CutSceneClip_PlayPrefab::Resume() {
  if (GetCutScene()) SetCurrentTime(GetCutScene()->GetTickCount());
}

void CutSceneClip_PlayPrefab::Paused() {
  for (const InstanceAnimation& r : m_Animations) {
    if (!RecordEntity(r)) continue;
    if (r.m_iKind == InstanceAnimation::KIND_VERTEX && r.m_spVertexControl) r.m_spVertexControl->SetPause(true);
    if (r.m_iKind == InstanceAnimation::KIND_SKELETAL && r.m_spSkeletalControl) r.m_spSkeletalControl->SetPause(true);
  }
}

void CutSceneClip_PlayPrefab::SetCutSceneSpeed(float speed) {
  for (const InstanceAnimation& r : m_Animations) {
    if (!RecordEntity(r)) continue;
    if (r.m_iKind == InstanceAnimation::KIND_VERTEX && r.m_spVertexControl) r.m_spVertexControl->SetSpeed(CutSceneSpeed());
    if (r.m_iKind == InstanceAnimation::KIND_SKELETAL && r.m_spSkeletalControl) r.m_spSkeletalControl->SetSpeed(CutSceneSpeed());
  }
}

void CutSceneClip_PlayPrefab::UpdateTimeStamp() {
  if (m_spPrefab) m_spPrefab->UpdateTimeStamp();
}
