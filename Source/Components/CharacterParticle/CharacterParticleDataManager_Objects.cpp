// CharacterParticleDataManager: the objects of an animation's events and their
// trigger records.
#include <cstring>
#include <string>

#include "Base/VDispatch.h"
#include "Base/hkvEulerUtil.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/FilteringMask.h"
#include "Components/CharacterParticle/CharacterParticleDataManager.h"
#include "Effects/GameParticle_cl.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
const char* ClassOfKind(int kind) {
  switch (kind) {
    case VCharacterParticleDataInfo_t::KIND_PARTICLE: return "GameParticleEffect_cl";
    case VCharacterParticleDataInfo_t::KIND_MESH: return "GameParticleMesh_cl";
    case VCharacterParticleDataInfo_t::KIND_PREFAB: return "GameParticlePrefab_cl";
    default: return nullptr;
  }
}

// The rotation of the angles (degrees) about x, y and z, taken in the order z, y, x.
hkvQuat EventRotation(const float rotation[3]) {
  hkvQuat q;
  q.setFromEulerAngles(rotation[2], rotation[1], rotation[0]);
  return q;
}
}  // namespace

bool CharacterParticleDataManager::PassesFilters(const VCharacterParticleDataInfo_t& info) const {
  if (CheckFiltering(m_dwFilterMask[0], m_dwFilterMask[1], m_dwFilterMask[2], info.m_dwFilterData[0], info.m_dwFilterData[1],
                     info.m_dwFilterData[2]))
    return false;
  return Vision::Editor.IsInEditor() || info.m_iPromotionLevelLimit <= m_iPromotionLevel;
}

bool CharacterParticleDataManager::PreloadParticles(const char* animation) {
  auto preload = [](const std::vector<VCharacterParticleDataInfo_t>& list) {
    for (const VCharacterParticleDataInfo_t& info : list) {
      VisParticleEffectFile_cl* file = VisParticleGroupManager_cl::GlobalManager().LoadFromFile(info.m_szFileName);
      if (!file) continue;
      // One instance warms the effect up; it goes at once (a never-ending one would stay at the origin).
      if (VisParticleEffect_cl* effect = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0)) effect->DisposeObject();
    }
  };
  if (animation) {
    const auto* list = m_Events.Find(animation);
    if (!list) return false;
    preload(*list);
    return true;
  }
  for (int i = 0; i < m_Events.GetCount(); ++i) preload(m_Events.GetList(i));
  return true;
}

bool CharacterParticleDataManager::GetParticleEventList(VisBaseEntity_cl* pOwner, const char* animation, float t, bool timedOnly,
                                                        std::vector<VParticleTriggerInfo_t*>& triggers, VGameParticleList& objects,
                                                        bool componentVisible, uint8_t visibleLevel) {
  // Making an object asks the character's overrides (a call out): they may change these
  // events, fill the lists again, empty them, let go of this data, or remove or let go of
  // the character. The walk holds the character, the name and each event's values, asks for
  // the events again by name after each object and ends once they are another list, the
  // records' list was taken over, another fill ran or the character was removed. The hold
  // is itself heard: the events (and the name, which may be the holder's) are read anew
  // after it.
  const std::string name(animation ? animation : "");
  const auto* list = m_Events.Find(name.c_str());
  if (!list || list->empty()) return false;
  const uint32_t before = m_iChanges;
  const CMover::CallOut callOut(vdynamic_cast<CMover>(pOwner));
  if (callOut.IsTakenAway() || m_iChanges != before) return true;
  list = m_Events.Find(name.c_str());
  if (!list || list->empty()) return true;
  const uint32_t fill = ++m_iChanges;
  triggers.assign(list->size(), nullptr);
  for (size_t i = 0; i < list->size(); ++i) {
    const VCharacterParticleDataInfo_t& info = (*list)[i];
    if (!info.m_bShowAlways && (visibleLevel != 0 || (info.m_bHideWhenEntityInvisible && !componentVisible))) continue;
    if (info.m_fStartTime < t) continue;
    if (!PassesFilters(info)) continue;
    if (timedOnly && info.m_fEndTime == VCharacterParticleDataInfo_t::END_NEVER) continue;
    const VCharacterParticleDataInfo_t event = info;
    const auto* asked = list;
    const uint32_t handle = CreateParticleObject(pOwner, event, objects);
    if (callOut.IsTakenAway()) return true;
    list = m_Events.Find(name.c_str());
    if (list != asked || m_iChanges != fill || i >= triggers.size() || triggers[i]) return true;
    if (handle == 0) continue;
    // Without a record (the pool is exhausted) the object is never shown.
    triggers[i] = AllocTrigger((int)i, event, handle);
  }
  return true;
}

uint32_t CharacterParticleDataManager::CreateParticleObject(VisBaseEntity_cl* pOwner, const VCharacterParticleDataInfo_t& info,
                                                            VGameParticleList& objects) {
  CMover* mover = vdynamic_cast<CMover>(pOwner);
  if (!mover) return 0;
  // The character's overrides (own player, bone positions) and the object's first placing
  // (heard by what is on the object) run here: calls out. The character is held; the object
  // is listed before them, so that the holder's lists taken down meanwhile take it along,
  // and once the character was removed meanwhile the object goes and the answer is 0.
  const CMover::CallOut callOut(mover);
  if (!info.m_bShowAlways) {
    if (info.m_bHideWhenEntityInvisible && mover->GetVisibleBitmask() == 0) return 0;
    if (!info.m_bHideWhenEntityInvisible && mover->IsStatus(STATUS_HIDE_PARTICLES)) return 0;
  }
  if (info.m_iPromotionLevelLimit > 0 && strstr(info.m_szEventName, "Option") && mover->IsHideAwakenSubWeapon()) return 0;
  const char* className = ClassOfKind(info.m_iKind);
  if (!className) return 0;
  auto* object = vdynamic_cast<GameParticle_cl>(Vision::Game.CreateEntity(className, hkvVec3()));
  if (!object) return 0;
  objects.emplace_back(object);
  auto removed = [&] {
    if (!callOut.IsTakenAway()) return false;
    if (!object->IsDisposing()) object->Remove();
    return true;
  };
  if (removed()) return 0;

  const hkvVec3 offset(info.m_fOffset[0], info.m_fOffset[1], info.m_fOffset[2]);
  object->SetParticleScale(hkvVec3(info.m_fScale[0], info.m_fScale[1], info.m_fScale[2]));
  object->SetParticleShowTime(info.m_fStartTime);
  hkvQuat rotation = EventRotation(info.m_fRotation);
  if (info.m_bCameraDirection && mover->IsMyPlayer()) {
    if (removed()) return 0;
    // Turned by the camera: only its second angle counts, as the first one.
    if (VisCamera_cl* camera = VisCamera_cl::GetMainCamera()) {
      float first = 0.0f, second = 0.0f, third = 0.0f;
      hkvEulerUtil::ConvertMat3ToEuler_Rad(camera->GetRotationMatrix(), first, second, third);
      hkvMat3 m;
      hkvEulerUtil::ConvertEulerToMat3_Rad(second, 0.0f, 0.0f, m);
      rotation.setFromMat3(m);
    }
  }
  if (strlen(info.m_szBoneName) >= 2) {
    object->AttachToBone(mover, info.m_szBoneName, offset, rotation);
  } else {
    object->SetFollowEntityState(info.m_bFollowEntity);
    if (info.m_bInheritRotation) {
      object->AttachToEntity(mover, offset, rotation);
    } else {
      object->SetPosition(mover->GetPosition() + offset);
      object->SetOrientation(mover->GetOrientation() + hkvVec3(info.m_fRotation[0], info.m_fRotation[1], info.m_fRotation[2]));
    }
  }
  if (removed()) return 0;
  object->SetUpdateRotationAdd(info.m_bInheritRotationExt);
  object->SetApplyAnimSpeed(info.m_bApplyAnimSpeed);
  const uint32_t handle = GetUniqueHandle();
  object->SetParticleHandle(handle);
  object->SetParticleObjectFile(info.m_szFileName, false);
  object->SetFadeOutTime(info.m_fFadeOutTime);
  object->SetFadeInTime(info.m_fFadeInTime);
  object->SetRemoveWhenSequenceChanged(info.m_bReleaseOnSequenceChanged);
  object->SetRemoveGuaranteeTime(info.m_fReleaseGuaranteeTime);
  object->SetHideWhenEntityInvisible(info.m_bHideWhenEntityInvisible);
  object->SetEnableOnlyTranslateBonePos(info.m_bOnlyTranslateBonePos);
  object->SetShowAlways(info.m_bShowAlways);
  object->SetPromoLevelLimit(info.m_iPromotionLevelLimit);
  if (mover->GetBackgroundDark())
    if (VisParticleEffect_cl* effect = object->GetParticleEffect()) VQuenvarelSceneManager::GetInstance()->AddBossDepthDirection(*effect);
  return handle;
}
