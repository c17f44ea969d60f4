#include "Effects/FlareHole_cl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Characters/CMover.h"
#include "Characters/tagATTACK_AREA.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/VEffectTargets.h"
#include "Effects/VParticleEffectUtil.h"
#include "Effects/VProjectileEffects.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Sound/VFmodEvent.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(FlareHole_cl, VTrapBase_cl, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, FlareHole_cl*& pObj) {
  pObj = static_cast<FlareHole_cl*>(ar.ReadObject(V_RUNTIME_CLASS(FlareHole_cl)));
  return ar;
}
START_VAR_TABLE(FlareHole_cl, VTrapBase_cl, "FlareHole_cl", 0, "FlareHole_cl")
END_VAR_TABLE

namespace {
constexpr float EPS = 0.00001f;

bool IsZeroBox(const hkvAlignedBBox& box) { return VEffectTargets::IsZeroBox(box, EPS); }

// A sphere that counts: its box (centre +- radius) is valid and not zero, and it has
// a radius (a sphere without one covers nothing wherever it stands).
bool IsUsableSphere(const hkvVec3& centre, float radius) {
  const hkvVec3 r(radius, radius, radius);
  const hkvAlignedBBox box(centre - r, centre + r);
  return centre.isValid() && std::isfinite(radius) && radius > EPS && box.isValid() && !IsZeroBox(box);
}

hkvAlignedBBox WorldBoxOf(CMover* m) { return VEffectTargets::WorldBoxOf(m); }
float DistanceSqToBox(const hkvVec3& c, const hkvAlignedBBox& b) { return VEffectTargets::DistanceSqToBox(c, b); }
}  // namespace

FlareHole_cl::FlareHole_cl() = default;

FlareHole_cl::~FlareHole_cl() {
  // A trap destroyed without its de-init (held by its host outside the game) disposes of its
  // effects all the same. A callee's exception there (a component of an effect taken off)
  // cannot go on from a destructor: it is reported and the rest goes as usual.
  SetOutForGood();
  VNoThrow::RunToEnd("the destruction of a trap", [this] {
    for (VSmartPtr<VisParticleEffect_cl>& effect : m_spParticle) VParticleEffectUtil::DisposeEffect(effect);
  });
}

FlareHole_cl* FlareHole_cl::CreateTrapObj(const hkvVec3& position) {
  return static_cast<FlareHole_cl*>(Vision::Game.CreateEntity("FlareHole_cl", position));
}

CMover* FlareHole_cl::GetOwnerMover() const { return vdynamic_cast<CMover>(m_pOwner.Get()); }

VisParticleEffect_cl* FlareHole_cl::GetParticleEffect(VTrapParticleShape_e shape) const {
  if (shape < 0 || shape >= TRAP_PARTICLE_COUNT) return nullptr;
  VisParticleEffect_cl* e = m_spParticle[shape].GetPtr();
  return e && !e->IsDisposed() ? e : nullptr;
}

VisParticleEffectFile_cl* FlareHole_cl::GetParticleFile(VTrapParticleShape_e shape) const {
  return shape >= 0 && shape < TRAP_PARTICLE_COUNT ? m_spParticleFile[shape].GetPtr() : nullptr;
}

bool FlareHole_cl::InfluencesEveryFrame() const {
  return m_sExplodeType == 0 || m_sExplodeType == 1 || m_sExplodeType == 2 || m_sExplodeType == 6;
}

// ---------------------------------------------------------------- engine entry points

void FlareHole_cl::InitFunction() {
  VTrapBase_cl::InitFunction();
  m_vInfluenceCenter.setZero();
  m_fInfluenceRadius = 0.0f;
  if (!m_bRegistered) {
    // Member 1 too: a trap or other object announced gone leaves the lists.
    QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.RegisterCallback(this);
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this);
    Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
    m_bRegistered = true;
  }
}

void FlareHole_cl::DeInitFunction() {
  // What the steps call out to (the effects' components, the handlers of member 1) may ask
  // the trap for parts again: it is held, and on its way out and makes none while it runs.
  const auto deInit = BeginDeInit();
  // Every step runs whatever a callee throws (a component of an effect as it goes, a sound's
  // notice, a hub handler): the trap lets go of its effects, light and sound, tells the hub it
  // is gone and leaves the callbacks; then the first exception goes on.
  VFirstThrow throws;
  throws.Run("a trap's de-init", [this] { VTrapBase_cl::DeInitFunction(); });
  for (int i = 0; i < TRAP_PARTICLE_COUNT; ++i) {
    m_spParticleFile[i] = nullptr;
    throws.Run("a trap's de-init (its effects)", [this, i] { VParticleEffectUtil::DisposeEffect(m_spParticle[i]); });
  }
  if (m_pTrapLight) m_pTrapLight->DetachFromParent();
  m_pTrapLight = nullptr;
  throws.Run("a trap's de-init (its sound)", [this] { StopSound(); });
  throws.Run("a trap's de-init (its notice)", [this] {
    VGameObjectDeletedDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted, this);
    QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.TriggerCallbacks(&data);
  });
  if (m_bRegistered) {
    QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.DeregisterCallback(this);
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this);
    Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
    m_bRegistered = false;
  }
  m_InsideEntities.Clear();
  m_HitEntities.Clear();
  m_HitParts.clear();
  throws.Rethrow();
}

void FlareHole_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnGameObjectDeleted ||
      pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted) {
    VisBaseEntity_cl* gone = static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject;
    if (!gone || gone == this) return;
    if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnGameObjectDeleted && m_pOwner.Get() == gone) m_pOwner = nullptr;
    ForgetEntity(gone);
  } else if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    m_pSoundObject = nullptr;
  }
}

void FlareHole_cl::ThinkFunction() {
  // The trap's operations may be a host's overrides, and reach the characters' (calls out).
  const VCallOutScope<FlareHole_cl> callsOut(this);
  IVTimer* timer = Vision::GetTimer();
  if (!timer) return;
  const float dt = timer->GetTimeDifference();
  ThinkLife(dt);
  ThinkTrap(dt);
}

void FlareHole_cl::ThinkTrap(float dt) {
  // The explosion effect plays out whatever the arming delay: the delay holds back
  // what the trap does, never its going (its delay may outlast its life, and the
  // delay of a trap without a life never runs).
  if (m_RemoveTimer.IsEnable()) {
    if (m_RemoveTimer.Update(dt) == TIMER_EXPIRED) Remove();
    return;
  }
  if (m_fDelay > 0.0f) return;
  // A trap whose life is over acts no more.
  if (IsLifeOver()) return;
  if (InfluencesEveryFrame()) {
    UpdateInfluence(m_vInfluenceCenter, m_fInfluenceRadius);
  } else if (!m_bExplodeTriggered) {
    if (CheckExplode(false)) {
      OnExplode(nullptr);
      return;
    }
  } else {
    m_fExplodeDelayTime -= dt;
    if (m_fExplodeDelayTime <= 0.0f) {
      OnExplode(nullptr);
      return;
    }
  }
  if (m_bNotifyTargets) SendInfluenceMessages(dt);
}

void FlareHole_cl::SendInfluenceMessages(float dt) {
  // A handler may let characters go (the walk goes on after the one it told, wherever that
  // stands now), append others or reset the trap (the walk stops).
  const uint32_t generation = GetResetCount();
  for (VObjectManagerBase_cl::EntityWalk walk(m_InsideEntities); GetResetCount() == generation && walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    if (!m) continue;
    // The entry is settled before the message: the character's handler may reset the
    // trap or take characters away.
    const uint32_t id = m->GetID();
    const uint32_t* at = m_InfluenceIndex.Find((int32_t)id);
    if (!at) {
      m_InfluenceIndex.At((int32_t)id, (uint32_t)m_InfluenceTimes.size());
      m_InfluenceTimes.emplace_back(id, m_fInfluenceInterval);
      m_MessageData.byHit = 0;
      Vision::Game.SendMsg(m, MSG_TRAP_INFLUENCE, (intptr_t)this, (intptr_t)&m_MessageData);
      continue;
    }
    if (m_fInfluenceInterval > 0.0f) {
      float& left = m_InfluenceTimes[*at].second;
      left -= dt;
      if (left <= 0.0f) {
        left = m_fInfluenceInterval;
        m_MessageData.byHit = 0;
        Vision::Game.SendMsg(m, MSG_TRAP_INFLUENCE, (intptr_t)this, (intptr_t)&m_MessageData);
      }
    }
  }
}

// ---------------------------------------------------------------- installing

void FlareHole_cl::Install(const VTrapObjectTemplate_t& templ) {
  const VCallOutScope<FlareHole_cl> callsOut(this);  // the install is an operation a host's trap may override
  m_fLifeTime = templ.fLifeTime;
  m_fDelay = templ.fDelay;
  m_vInfluenceCenter = GetPosition();
  m_fInfluenceRadius = templ.fInfluenceRadius;
  m_fInfluenceInterval = templ.fInfluenceInterval;
  Install(templ.vPosition, templ.pOwner);
}

void FlareHole_cl::SetInfluenceRadius(float radius) {
  m_vInfluenceCenter = GetPosition();
  m_fInfluenceRadius = radius;
}

void FlareHole_cl::Install(const hkvVec3& position, VisTypedEngineObject_cl* owner) {
  VTrapBase_cl::Install(position, owner);
  VisObject3D_cl* ownerObject = vdynamic_cast<VisObject3D_cl>(owner);
  m_fInstallYaw = ownerObject ? CMover::GetYawFromVector(position - ownerObject->GetPosition()) : 0.0f;
  if (const VisParticleEffectFilePtr file = m_spParticleFile[TRAP_PARTICLE_TRAP]; file && !IsOnItsWayOut()) {
    // The former effect's disposal and the new one's making call out (a component leaves or
    // joins it), where the host may install the trap again: the effect made meanwhile goes.
    // A trap that set out on its way there keeps none.
    VParticleEffectUtil::DisposeEffect(m_spParticle[TRAP_PARTICLE_TRAP].GetPtr());
    const VisParticleEffectPtr made = IsOnItsWayOut() ? nullptr : VProjectileEffects::PlayEffect(file.GetPtr(), GetPosition(), hkvVec3(), false);
    if (IsOnItsWayOut()) VParticleEffectUtil::DisposeEffect(made.GetPtr());
    else VParticleEffectUtil::Seat(m_spParticle[TRAP_PARTICLE_TRAP], made.GetPtr());
  }
  if (m_vInfluenceCenter.isZero(EPS) && std::fabs(m_fInfluenceRadius) <= EPS) {
    hkvAlignedBBox box;
    if (const VDynamicMesh* mesh = GetMesh()) box = mesh->GetBoundingBox();
    if (!box.isValid() || IsZeroBox(box)) {
      // The box the trap effect covers now. It lies in the world; like the model's box
      // it is taken from the install point, which the centre is added to below.
      hkvAlignedBBox current;
      VisParticleEffect_cl* effect = GetParticleEffect(TRAP_PARTICLE_TRAP);
      if (effect && effect->GetCurrentBoundingBox(current)) {
        box = hkvAlignedBBox(current.m_vMin - position, current.m_vMax - position);
      } else {
        VisParticleEffectFile_cl* file = m_spParticleFile[TRAP_PARTICLE_TRAP].GetPtr();
        Vision::Error.Warning("FlareHole_cl Error: %s bounding is invalid.", file ? file->GetFilename() : "Unknown");
      }
    }
    if (box.isValid()) {
      m_vInfluenceCenter = box.getCenter();
      m_fInfluenceRadius = (box.m_vMax - box.m_vMin).getLength() * 0.5f;
    }
  }
  m_vInfluenceCenter += position;
  m_RemoveTimer.Disable(true);
}

void FlareHole_cl::ResetTrap() {
  VTrapBase_cl::ResetTrap();
  m_bExplodeTriggered = false;
  m_fExplodeDelayTime = 0.0f;
  m_InfluenceTimes.clear();
  m_InfluenceIndex.Clear();
  m_vInfluenceCenter.setZero();
  m_fInfluenceRadius = 0.0f;
  m_fInstallYaw = 0.0f;
  m_RemoveTimer.Disable(true);
  for (int i = 0; i < TRAP_PARTICLE_COUNT; ++i) {
    VParticleEffectUtil::DisposeEffect(m_spParticle[i]);
  }
}

void FlareHole_cl::SetParticle(VTrapParticleShape_e shape, const char* file) {
  if (shape < 0 || shape >= TRAP_PARTICLE_COUNT) return;
  if (!file) {
    m_spParticleFile[shape] = nullptr;
    VParticleEffectUtil::DisposeEffect(m_spParticle[shape]);
    return;
  }
  m_spParticleFile[shape] = VParticleEffectUtil::LoadEffectFile(file);
}

void FlareHole_cl::SetParticleOrientation(float yaw, float pitch, float roll) {
  if (VisParticleEffect_cl* e = GetParticleEffect(TRAP_PARTICLE_TRAP)) {
    hkvMat3 m;
    m.setFromEulerAngles(roll, pitch, yaw);
    e->SetRotationMatrix(m);
  }
}

void FlareHole_cl::SetTrapPosition(hkvVec3 position) {
  if (VisParticleEffect_cl* e = GetParticleEffect(TRAP_PARTICLE_TRAP)) e->SetPosition(position);
  SetPosition(position);
  if (VisObject3D_cl* s = m_pSoundObject.Get()) s->SetPosition(position);
  if (m_spEditorSound) m_spEditorSound->SetPosition(position);
  m_vInfluenceCenter = position;
}

void FlareHole_cl::SetAttachSound(const char* event) {
  if (!Vision::Editor.IsInEditor() || IsOnItsWayOut()) return;
  if (VFmodEvent* e = VProjectileEffects::CreateSoundEvent(event)) m_spEditorSound = e;
}

void FlareHole_cl::SetStartSound(const char* event) {
  if (!Vision::Editor.IsInEditor() || IsOnItsWayOut()) return;
  if (VFmodEvent* e = VProjectileEffects::CreateSoundEvent(event)) {
    e->SetName(event);
    e->Start();
  }
}

void FlareHole_cl::StopSound() {
  // The trap lets go of its sounds before the stop is heard (a sound's notice may throw).
  const auto sound = std::exchange(m_spEditorSound, nullptr);
  m_pSoundObject = nullptr;
  if (sound) sound->Stop();
}

// ---------------------------------------------------------------- influence and explosion

void FlareHole_cl::UpdateInfluence(hkvVec3& center, float& radius) {
  // Emptied first: a sphere that no longer counts (its radius taken away) keeps nobody inside.
  m_InsideEntities.Clear();
  if (!IsUsableSphere(center, radius)) return;
  if (!InfluencesEveryFrame()) return;
  const VCallOutScope<FlareHole_cl> callsOut(this);  // the characters' overrides
  VisBaseEntity_cl::IncEntityTagCounter();
  VisTypedEngineObject_cl* owner = m_pOwner.Get();
  const float r2 = radius * radius;
  // A character's override may reset the trap: the search ends then.
  const uint32_t generation = GetResetCount();
  for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    const bool candidate = m && m != owner && !m->IsDisposing() && m->GetHP() > 0;
    if (GetResetCount() != generation) return;
    if (!candidate || m->IsTagged()) continue;
    m->Tag();
    if (DistanceSqToBox(center, WorldBoxOf(m)) <= r2) m_InsideEntities.AppendEntry(m);
  }
}

bool FlareHole_cl::IsExplodeTarget(CMover* mover) {
  CMover* owner = GetOwnerMover();
  if (!mover) return false;
  switch (m_sExplodeFaction) {
    case FACTION_ALL_BUT_OWNER: return mover != owner;
    case FACTION_OWNER: return mover == owner;
    case FACTION_FRIENDS: return owner && owner->IsFriend(mover) != 0;
    case FACTION_OWNER_AND_FRIENDS: return mover == owner || (owner && owner->IsFriend(mover) != 0);
    case FACTION_ENEMIES: return owner && owner->IsEnemy(mover) != 0;
    case FACTION_TYPE_1: return mover->GetType() == 1;
    default: return false;
  }
}

bool FlareHole_cl::CheckExplode(bool force) {
  if (!force && m_sExplodeType != EXPLODE_ON_ENTER && m_sExplodeType != EXPLODE_AFTER_DELAY) return false;
  CMover* owner = GetOwnerMover();
  if (!m_pOwner.Get()) return false;
  if (!IsUsableSphere(m_vInfluenceCenter, m_ExplodeRange.fOuterRadius)) return false;
  const VCallOutScope<FlareHole_cl> callsOut(this);  // the characters' overrides
  m_HitEntities.Clear();
  m_HitParts.clear();

  hkvMat3 yaw;
  yaw.setRotationMatrixZ(m_fInstallYaw);
  const hkvVec3 offset = yaw * hkvVec3(m_ExplodeRange.fOffsetX, m_ExplodeRange.fOffsetY, m_ExplodeRange.fOffsetZ);
  const hkvVec3 facing = yaw * hkvVec3(0.0f, -1.0f, 0.0f);
  const hkvVec3 origin = GetPosition() + offset;
  tagATTACK_AREA area;
  area.byShape = ATTACK_AREA_SECTOR;
  area.fCenterX = origin.x;
  area.fCenterY = origin.y;
  area.fCenterZ = origin.z;
  area.fDirX = facing.x;
  area.fDirY = facing.y;
  area.fInnerRadius = m_ExplodeRange.fInnerRadius;
  area.fOuterRadius = m_ExplodeRange.fOuterRadius;
  area.fHalfAngle = m_ExplodeRange.fAngle * 0.5f;
  area.fBottomZ = GetPosition().z + m_ExplodeRange.fOffsetZ;
  area.fTopZ = area.fBottomZ + m_ExplodeRange.fHeight;
  area.fBoxWidth = m_ExplodeRange.fBoxWidth;
  area.fBoxDepth = m_ExplodeRange.fBoxDepth;
  area.fBoxYaw = m_fInstallYaw;

  bool hit = false;
  VisBaseEntity_cl::IncEntityTagCounter();
  const bool ownerIsType1 = owner && owner->GetType() == 1;
  const bool ownerCounts = m_sExplodeFaction == FACTION_OWNER || m_sExplodeFaction == FACTION_OWNER_AND_FRIENDS || !ownerIsType1 ||
                           m_sExplodeFaction == FACTION_TYPE_1;
  // A character's override may reset the trap: the explosion test ends then, without a hit.
  const uint32_t generation = GetResetCount();
  const uint8_t hitType = (uint8_t)(m_sHitType & 0xFF);
  for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) {
    CMover* m = vdynamic_cast<CMover>(walk.Get());
    const bool candidate = m && !m->IsDisposing() && m->GetHP() > 0;
    if (GetResetCount() != generation) return false;
    if (!candidate || m->IsTagged()) continue;
    if (m == owner && !ownerCounts) continue;
    m->Tag();
    const bool caught = IsExplodeTarget(m) && m->IsAttackDecision(&area) == 0 && m->IsCanHit(hitType, 0);
    if (GetResetCount() != generation) return false;
    if (!caught) continue;
    m_HitParts.push_back(area.byHitPart);
    m_HitEntities.AppendEntry(m);
    hit = true;
  }
  if (hit && m_sExplodeType == EXPLODE_AFTER_DELAY) {
    m_bExplodeTriggered = true;
    return false;
  }
  return hit;
}

void FlareHole_cl::OnExplode(DRExplodeInfo_t* /*explosion*/) { OnTrapLifeOver(); }

float FlareHole_cl::GetRemoveTime(const VisParticleEffect_cl* effect) {
  float longest = 0.0f;
  for (int i = 0; effect && i < effect->GetParticleGroupCount(); ++i) {
    const ParticleGroupBase_cl* g = effect->GetParticleGroup(i);
    if (!g || g->IsFinished()) continue;
    const float scale = g->GetTimeScale();
    if (!(scale > 0.0f) || !std::isfinite(scale)) continue;
    float value = g->GetLifeTime() / scale;
    if (const VisParticleGroupDescriptor_cl* d = g->GetDescriptor())
      value = (d->m_fTiming + 1.0f) * (1.0f + d->m_fTimingVariation) / scale;
    if (std::isfinite(value) && value > longest) longest = value;
  }
  return std::max(longest, MIN_REMOVE_TIME);
}

void FlareHole_cl::OnTrapLifeOver() {
  if (!LatchLifeOver()) return;
  const VCallOutScope<FlareHole_cl> callsOut(this);  // the explosion test and the messages reach the host
  if (VisParticleEffect_cl* e = GetParticleEffect(TRAP_PARTICLE_TRAP)) {
    e->SetVisible(false);
    e->SetRemoveWhenFinished(true);
    e->Finish();
  }
  VProjectileEffects::RaiseSoundEvent(m_sExplodeSound, GetPosition());
  bool hit;
  if (m_sExplodeType == EXPLODE_ON_ENTER || m_sExplodeType == EXPLODE_AFTER_DELAY) {
    hit = false;
    for (int i = 0; i < m_HitEntities.GetNumEntries(); ++i) hit = hit || m_HitEntities.GetEntry(i);
  } else {
    CheckExplode(true);
    hit = true;
  }
  if (m_bNotifyTargets) {
    // A handler may let characters go (the walk goes on after the one it told, wherever
    // that stands now, with its hit part) or reset the trap for reuse: then the trap stops
    // here, neither removed nor telling its owner.
    const uint32_t generation = GetResetCount();
    for (VObjectManagerBase_cl::EntityWalk walk(m_HitEntities); walk.Next();) {
      CMover* m = vdynamic_cast<CMover>(walk.Get());
      if (!m) continue;
      const size_t i = (size_t)walk.GetIndex();
      m_MessageData.byHit = i < m_HitParts.size() ? m_HitParts[i] : 0;
      Vision::Game.SendMsg(m, MSG_TRAP_INFLUENCE, (intptr_t)this, (intptr_t)&m_MessageData);
      if (GetResetCount() != generation) return;
    }
  }
  VisParticleEffectPtr explosion;
  if (const VisParticleEffectFilePtr file = m_spParticleFile[TRAP_PARTICLE_EXPLODE]; file && hit && !IsOnItsWayOut()) {
    // The former explosion's disposal and the new one's making call out (see Install).
    VParticleEffectUtil::DisposeEffect(m_spParticle[TRAP_PARTICLE_EXPLODE].GetPtr());
    if (!IsOnItsWayOut()) explosion = VProjectileEffects::PlayEffect(file.GetPtr(), GetPosition(), hkvVec3(), false);
    if (IsOnItsWayOut()) {
      VParticleEffectUtil::DisposeEffect(explosion.GetPtr());
      explosion = nullptr;
    } else {
      VParticleEffectUtil::Seat(m_spParticle[TRAP_PARTICLE_EXPLODE], explosion.GetPtr());
    }
  }
  if (explosion) {
    explosion->SetRemoveWhenFinished(true);
    m_RemoveTimer.Disable(true);
    m_RemoveTimer.SetTimer(GetRemoveTime(explosion), true);
  } else {
    Remove();
  }
  m_MessageData.byHit = 0;
  if (VisTypedEngineObject_cl* owner = m_pOwner.Get())
    Vision::Game.SendMsg(owner, MSG_TRAP_LIFE_OVER, (intptr_t)this, (intptr_t)&m_MessageData);
}

void FlareHole_cl::OnCollision(DRCollideInfo_t* collision) {
  SetVisibleBitmask(0);
  if (!collision) return;
  const VCallOutScope<FlareHole_cl> callsOut(this);  // the character's override, then the message
  CMover* c = vdynamic_cast<CMover>(collision->pHitObject);
  if (c && c == m_pOwner.Get()) return;
  if (c && !c->OnHitProjectile(collision)) return;
  m_MessageData.byHit = collision->byHitPart;
  Vision::Game.SendMsg(this, MSG_TRAP_COLLIDE, (intptr_t)collision, (intptr_t)&m_MessageData);
}
