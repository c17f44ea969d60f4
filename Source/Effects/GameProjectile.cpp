#include "Effects/GameProjectile.h"

#include <algorithm>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Characters/CMover.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Effects/VParticleEffectUtil.h"
#include "Effects/VProjectileEffects.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodEvent.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/Renderer/IVRenderInterface.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

V_IMPLEMENT_DYNCREATE(GameProjectile, VProjectileBase_cl, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, GameProjectile*& pObj) {
  pObj = static_cast<GameProjectile*>(ar.ReadObject(V_RUNTIME_CLASS(GameProjectile)));
  return ar;
}
START_VAR_TABLE(GameProjectile, VProjectileBase_cl, "GameProjectile", 0, "GameProjectile")
END_VAR_TABLE

namespace {
constexpr float RAND_SCALE = 3.0518509e-5f;  // 1 / 32767
constexpr float WALLMARK_JITTER = 15.0f;
constexpr float WALLMARK_LIFE = 5.0f;
}  // namespace

GameProjectile::GameProjectile() = default;

GameProjectile::~GameProjectile() {
  // A projectile destroyed without its de-init (held by its host outside the game) removes its
  // mesh and disposes of its flight effect all the same. A callee's exception there (a
  // component of the effect taken off) cannot go on from a destructor: it is reported and
  // the rest goes as usual (Base/VNoThrow.h).
  SetOutForGood();
  VNoThrow::RunToEnd("the destruction of a projectile", [this] {
    if (VisBaseEntity_cl* mesh = m_spMesh.Get())
      if (!mesh->IsDisposing()) mesh->Remove();
    m_spMesh = nullptr;
    DisposeFlightEffect();
  });
}

VisParticleEffect_cl* GameProjectile::GetParticleEffect() const {
  VisParticleEffect_cl* e = m_spParticle.GetPtr();
  return e && !e->IsDisposed() ? e : nullptr;
}
VisParticleEffectFile_cl* GameProjectile::GetParticleFile() const { return m_spParticleFile.GetPtr(); }
VisLightSource_cl* GameProjectile::GetLight() const { return m_spLight.GetPtr(); }
VFmodEvent* GameProjectile::GetEditorLoopSound() const { return m_spEditorLoopSound.GetPtr(); }
VFmodEvent* GameProjectile::GetEditorStartSound() const { return m_spEditorStartSound.GetPtr(); }
VisAnimSequence_cl* GameProjectile::GetPathAnim() const { return m_pPathAnim.GetPtr(); }
void GameProjectile::SetPathAnimInfo(VisAnimSequence_cl* path) { m_pPathAnim = path; }

CMover* GameProjectile::GetOwnerMover() const { return vdynamic_cast<CMover>(m_pOwner.Get()); }

void GameProjectile::DisposeFlightEffect() {
  VParticleEffectUtil::DisposeEffect(m_spParticle);
}

// ---------------------------------------------------------------- engine entry points

void GameProjectile::InitFunction() {
  VProjectileBase_cl::InitFunction();
  if (!m_bRegistered) {
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this);
    Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
    m_bRegistered = true;
  }
}

void GameProjectile::DeInitFunction() {
  // What the steps call out to (the flight effect's components, the owner's overrides) may
  // ask the projectile for parts again, or remove it and ask for its disposal: it is held, and
  // on its way out and makes none while it runs.
  const auto deInit = BeginDeInit();
  // Every step runs whatever a callee throws (a component of its flight effect as it goes, a
  // sound's notice): the shot lets go of its mesh, effect, light and sounds, its owner
  // forgets the target it gave it, and it leaves the callbacks; then the first exception goes on.
  VFirstThrow throws;
  throws.Run("a projectile's de-init", [this] { VProjectileBase_cl::DeInitFunction(); });
  m_spParticleFile = nullptr;
  if (VisBaseEntity_cl* mesh = m_spMesh.Get()) mesh->Remove();
  m_spMesh = nullptr;
  throws.Run("a projectile's de-init (its flight effect)", [this] { DisposeFlightEffect(); });
  if (m_spLight) m_spLight->DetachFromParent();
  m_spLight = nullptr;
  if (m_sHitMode == 2) {
    // The owner's overrides are the host's: each is told, the owner looked up again after the
    // first (it may have gone).
    throws.Run("a projectile's de-init (its owner)", [this] {
      if (CMover* owner = GetOwnerMover()) owner->SetAttachedTargetID(0xFFFFFFFFu);
    });
    throws.Run("a projectile's de-init (its owner)", [this] {
      if (CMover* owner = GetOwnerMover()) owner->SetTargetProjectile(nullptr);
    });
  }
  throws.Run("a projectile's de-init (its sound)", [this] { StopSound(); });
  throws.Run("a projectile's de-init (its sound)", [this] {
    const auto sound = std::exchange(m_spEditorStartSound, nullptr);
    if (sound) sound->Stop();
  });
  m_ProjectedWallmarks.clear();
  m_Wallmarks.clear();
  if (m_bRegistered) {
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this);
    Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
    m_bRegistered = false;
  }
  throws.Rethrow();
}

void GameProjectile::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnGameObjectDeleted) {
    VisBaseEntity_cl* gone = static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject;
    if (!gone) return;
    if (m_pOwner.Get() == gone) m_pOwner = nullptr;
    if (m_pTarget.Get() == gone) m_pTarget = nullptr;
  } else if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    m_pLoopSound = nullptr;
    m_pStartSound = nullptr;
  } else if (pData->m_pSender == &Vision::Callbacks.OnRenderPassHook) {
    if (static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst == VRH_PRE_TRANSPARENT_PASS_GEOMETRY) DrawDebug();
  }
}

void GameProjectile::DrawDebug() {
  VisParticleEffect_cl* effect = GetParticleEffect();
  VisRenderContext_cl* context = VisRenderContext_cl::GetMainRenderContext();
  IVRenderInterface* ri = context ? context->GetRenderInterface() : nullptr;
  if (!effect || !ri) return;
  const hkvVec3 at = effect->GetPosition();
  const hkvVec3 turn = effect->GetOrientation();
  const float cache[6] = {turn.x, turn.y, turn.z, at.x, at.y, at.z};
  std::copy(cache, cache + 6, m_fDebugCache);

  const VColorRef color = VColorRef::FromARGB(DEBUG_COLOR);
  const VSimpleRenderState_t state(VIS_TRANSP_ALPHA, 1u);
  if (const vHavokRigidBody* body = RigidBody())
    ri->RenderCylinder(body->GetPosition(), body->GetLinearVelocity(), DEBUG_VELOCITY_RADIUS, color, state, 1u);
  const hkvMat3& rotation = effect->GetRotationMatrix();
  const float scale = effect->GetScaling();
  for (int i = 0; i < effect->GetParticleGroupCount(); ++i) {
    ParticleGroupBase_cl* group = effect->GetParticleGroup(i);
    const VisParticleGroupDescriptor_cl* d = group ? group->GetDescriptor() : nullptr;
    if (!d) continue;
    if (d->m_eEmitterType == EMITTER_TYPE_SPHERE) {
      ri->RenderSphere(at, d->m_fEmitterRadius * scale, color, state, 1u, 14, 14);
    } else if (d->m_eEmitterType == EMITTER_TYPE_BOX) {
      const hkvVec3 half = d->m_vEmitterBoxSize * (0.5f * scale);
      hkvVec3 corners[8];
      int c = 0;
      for (float x : {-half.x, half.x})
        for (float y : {-half.y, half.y})
          for (float z : {-half.z, half.z}) corners[c++] = at + rotation * hkvVec3(x, y, z);
      ri->RenderBox(corners, color, state, 1u);
    } else if (d->m_eEmitterType == EMITTER_TYPE_CONE) {
      ri->RenderCone(at, effect->GetDirection() * (d->m_fEmitterConeLength * scale), d->m_fEmitterConeAngle, color, state, 1u);
    }
  }
}

void GameProjectile::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID == MSG_SET_VELOCITY) {
    if (vHavokRigidBody* body = RigidBody(); iParamA && body) body->SetLinearVelocity(*reinterpret_cast<const hkvVec3*>(iParamA));
    if (iParamA) return;
  }
  if (iID == 10000) return;
  VProjectileBase_cl::MessageFunction(iID, iParamA, iParamB);
}

// ---------------------------------------------------------------- resources

void GameProjectile::SetPhysicInfo(bool physics, short collisionType, float radius, float gravity) {
  m_bPhysics = physics;
  m_sCollisionType = collisionType;
  m_fRadius = radius;
  m_fGravity = gravity;
}

void GameProjectile::InitHavokPhysics() {
  if (IsOnItsWayOut()) return;
  RemoveComponentsOfType(V_RUNTIME_CLASS(vHavokRigidBody));
  m_RigidBody = nullptr;
  vHavokRigidBody* body = new vHavokRigidBody();
  vHavokRigidBody::InitTemplate templ;
  templ.m_iMotionType = vHavokRigidBody::KIT_MOTION_KEYFRAMED;
  templ.m_iQualityType = vHavokRigidBody::KIT_QUALITY_BULLET;
  templ.m_fThird = 0.0f;
  templ.m_fMass = GetScaling().getLength();
  body->InitSphereRb(m_fRadius, templ);
  body->SetFriction(0.0f);
  body->SetLinearDamping(0.0f);
  body->SetCollisionInfo(20, 0, 0, 0);
  if (AddComponent(body)) m_RigidBody = body;
}

void GameProjectile::InitProjectileLight() {
  if (IsOnItsWayOut()) return;
  if (m_spLight) m_spLight->DetachFromParent();
  m_spLight = new VisLightSource_cl(VIS_LIGHT_POINT);
  m_spLight->SetRadius(5000.0f);
  m_spLight->SetPosition(GetPosition());
  m_spLight->AttachToParent(this);
  m_spLight->SetColor(VColorRef(255, 190, 50, 255));
}

void GameProjectile::SetParticle(const char* file) {
  if (!file || !*file) {
    m_sParticleFile = "";
    m_spParticleFile = nullptr;
    DisposeFlightEffect();
    return;
  }
  m_sParticleFile = file;
  m_spParticleFile = VParticleEffectUtil::LoadEffectFile(file);
}

void GameProjectile::SetMeshInfo(const char* model) {
  if (IsOnItsWayOut()) return;
  // A model that does not load warns (a call out): the projectile is held for the making, and
  // one its last holder let go of there (outside the game) removes its mesh as it goes.
  const VCallOutScope<GameProjectile> callsOut(this);
  if (VisBaseEntity_cl* old = m_spMesh.Get()) old->Remove();
  const VString file = VString(model ? model : "") + ".model";
  m_spMesh = nullptr;
  VisBaseEntity_cl* mesh = Vision::Game.CreateEntity("VisBaseEntity_cl", GetPosition(), file);
  if (!mesh) return;
  // The projectile is to remove its mesh: one it leaves in the game once it went counts as left.
  mesh->SetMaker(this);
  // A model that does not load warns (a call out), where the host may give the projectile
  // another mesh: the mesh made meanwhile goes, this one takes its place. A projectile that
  // set out on its way meanwhile (removed there) keeps none.
  if (IsOnItsWayOut()) {
    mesh->Remove();
    return;
  }
  if (VisBaseEntity_cl* meanwhile = m_spMesh.Get(); meanwhile && meanwhile != mesh) meanwhile->Remove();
  m_spMesh = mesh;
  mesh->AttachToParent(this);
  mesh->SetCastShadows(FALSE);
  mesh->ResetLocalTransformation();
  mesh->SetVisibleBitmask(0xFFFFFFFFu);
}

void GameProjectile::SetAttachSound(const char* event) {
  if (!Vision::Editor.IsInEditor() || IsOnItsWayOut()) return;
  if (VFmodEvent* e = VProjectileEffects::CreateSoundEvent(event)) m_spEditorLoopSound = e;
}

void GameProjectile::SetStartSound(const char* event) {
  if (!Vision::Editor.IsInEditor() || IsOnItsWayOut()) return;
  // Held: the start is heard by the sound manager's event callback (a call out), where a
  // host may remove the event from the manager, whose reference was the only one.
  if (const VFmodEventPtr e = VProjectileEffects::CreateSoundEvent(event)) {
    e->SetName(event);
    e->Start();
    m_spEditorStartSound = e;
  }
}

void GameProjectile::StopSound() {
  // The shot lets go of its sounds before the stop is heard (a sound's notice may throw).
  const auto sound = std::exchange(m_spEditorLoopSound, nullptr);
  m_pLoopSound = nullptr;
  if (sound) sound->Stop();
}

void GameProjectile::SetParticleOrientation(float yaw, float pitch, float roll) {
  if (VisParticleEffect_cl* e = GetParticleEffect()) {
    hkvMat3 m;
    m.setFromEulerAngles(roll, pitch, yaw);
    e->SetRotationMatrix(m);
  }
}

void GameProjectile::UpdatePosition() {
  const hkvVec3& p = GetPosition();
  if (VisParticleEffect_cl* e = GetParticleEffect()) e->SetPosition(p);
  if (VisObject3D_cl* s = m_pStartSound.Get()) s->SetPosition(p);
  if (VisObject3D_cl* s = m_pLoopSound.Get()) s->SetPosition(p);
  if (m_spEditorLoopSound) m_spEditorLoopSound->SetPosition(p);
  if (m_spEditorStartSound) m_spEditorStartSound->SetPosition(p);
}

hkvVec3 GameProjectile::GetOffsetDelta(float from, float to) const {
  if (!m_pPathAnim || !m_pPathAnim->HasMotionDelta()) return hkvVec3();
  return m_pPathAnim->GetMotionDeltaSum(from, to);
}

// ---------------------------------------------------------------- flight

void GameProjectile::Fire(const hkvVec3& velocity, VisTypedEngineObject_cl* owner) {
  const VCallOutScope<GameProjectile> callsOut(this);  // the particle's turn may be a host's override
  VProjectileBase_cl::Fire(velocity, owner);
  if (const VisParticleEffectFilePtr file = m_spParticleFile; file && !IsOnItsWayOut()) {
    // The former effect's disposal and the new one's making call out (a component leaves or
    // joins it), where the host may fire again: the effect made meanwhile goes. A projectile
    // that set out on its way there keeps none.
    DisposeFlightEffect();
    const VisParticleEffectPtr made = IsOnItsWayOut() ? nullptr : VProjectileEffects::PlayEffect(file.GetPtr(), GetPosition(), hkvVec3(), false);
    if (IsOnItsWayOut()) VParticleEffectUtil::DisposeEffect(made.GetPtr());
    else VParticleEffectUtil::Seat(m_spParticle, made.GetPtr());
    UpdateParticleRotation();
  }
  hkvMat3 turn;
  turn.setFromEulerAngles(0.0f, 0.0f, 90.0f);
  m_mPathRotation.setLookInDirectionMatrix(turn * velocity, hkvVec3(0.0f, 0.0f, 1.0f));
}

bool GameProjectile::Tick(float dt) {
  // The projectile's operations may be a host's overrides, and reach the characters' (calls out).
  const VCallOutScope<GameProjectile> callsOut(this);
  ApplyTriggerRotationValue(dt);
  return VProjectileBase_cl::Tick(dt);
}

void GameProjectile::ApplyTriggerRotationValue(float dt) {
  if (m_iRotationMode == 0) return;
  const float angle = m_fRotationSpeed * dt;
  if (m_bRotateEntity) {
    hkvVec3 o = GetOrientation();  // yaw, pitch, roll
    switch (m_iRotationMode) {
      case 1: o.y += angle; break;
      case 2: o.y -= angle; break;
      case 3: o.x -= angle; break;
      case 4: o.x += angle; break;
      default: break;
    }
    SetOrientation(o);
    if (m_bRotateParticle) UpdateParticleRotation();
  } else if (m_bRotateParticle) {
    if (VisParticleEffect_cl* e = GetParticleEffect()) {
      hkvVec3 o = e->GetOrientation();
      switch (m_iRotationMode) {
        case 1: o.z += angle; break;
        case 2: o.z -= angle; break;
        case 3: o.x -= angle; break;
        case 4: o.x += angle; break;
        default: break;
      }
      SetParticleOrientation(o.x, o.y, o.z);
    }
  }
}

void GameProjectile::UpdateParticleRotation() {
  if (VisParticleEffect_cl* e = GetParticleEffect()) {
    const hkvVec3 o = GetOrientation();
    e->SetOrientation(hkvVec3(o.x + 90.0f, o.y, o.z));
  }
}

void GameProjectile::UpdateAttachedPos() {
  CMover* mover = vdynamic_cast<CMover>(m_pTarget.Get());
  if (!mover) return;
  const VCallOutScope<GameProjectile> callsOut(this);  // the character's bone lookup is its override
  hkvVec3 position;
  hkvQuat rotation;
  if (mover->GetBoneWorldSpaceTransformation2(m_sAttachBone, position, rotation, false)) SetPosition(position);
  UpdatePosition();
}

void GameProjectile::SetAttachInfo(VisBaseEntity_cl* object, const char* bone) {
  VProjectileBase_cl::SetAttachInfo(object, bone);
  if (m_sHitMode != 2) return;
  CMover* owner = GetOwnerMover();
  CMover* mover = vdynamic_cast<CMover>(object);
  if (owner && mover) owner->SetAttachedTargetID(mover->GetID());
}

// ---------------------------------------------------------------- explosions and the end

void GameProjectile::OnExplode(DRExplodeInfo_t* explosion) {
  if (!explosion || IsEnded()) return;
  const VCallOutScope<GameProjectile> callsOut(this);  // the sound notice and the owner's messages
  if (!m_bPierce) StopSound();
  if (m_fLifeTime > 0.0f && (!m_bPierce || m_bExplodeWhilePiercing)) {
    const hkvVec3 orientation = m_bExplodeEffectOriented ? explosion->vDirection : hkvVec3();
    VProjectileEffects::PlayEffect(m_sExplodeParticleFile, explosion->vPosition, orientation, true);
    VProjectileEffects::RaiseSoundEvent(m_sExplodeSound, explosion->vPosition);
  } else {
    const hkvVec3 orientation = m_bExplodeEffectOriented ? explosion->vDirection : hkvVec3();
    VProjectileEffects::PlayEffect(m_sLifeOverParticleFile, explosion->vPosition, orientation, true);
  }
  if (!m_pOwner.Get()) return;
  SendExplodeToOwner(*explosion);
  if (m_fStatusInterval <= 0.0f && !m_bPierce && m_pOwner.Get()) {
    if (!LatchEnd()) return;
    Send(m_pOwner.Get(), MSG_PROJECTILE_END, (intptr_t)this, 0);
    DisposeFlightEffect();
    Remove();
  }
}

void GameProjectile::OnProjectileLifeOver() {
  if (IsEnded()) return;
  const VCallOutScope<GameProjectile> callsOut(this);  // the explosion's notice and messages
  if (m_bAttached && m_sHitMode == 1) {
    DRExplodeInfo_t info;
    info.vPosition = GetPosition();
    info.vDirection = m_vVelocity;
    info.pObject = m_pTarget.Get();
    info.byPiercing = m_bPierce ? 1 : 0;
    OnExplode(&info);
  }
  const hkvVec3 orientation = m_bLifeOverEffectOriented ? m_vVelocity : hkvVec3();
  VProjectileEffects::PlayEffect(m_sLifeOverParticleFile, GetPosition(), orientation, true);
  StopSound();
  // The explosion above may have ended it already: then nothing more is sent.
  EndAndRemove();
}

void GameProjectile::PrintWallmark(const hkvVec3& position, const hkvVec3& normal, const hkvVec3& direction, float rotationRange, float size) {
  if (IsOnItsWayOut()) return;
  const float rotation = (float)WinCRT::rand() * RAND_SCALE * rotationRange;
  const float size2 = size + (float)WinCRT::rand() * RAND_SCALE * WALLMARK_JITTER;
  VTextureObject* texture = VisTextureManager_cl::GetInstance().Load2DTexture(WALLMARK_TEXTURE);
  const hkvVec3 centre = position + normal * 5.0f;
  VWallmarkManager& wallmarks = VWallmarkManager::GlobalManager();
  hkvVec3 alignedPos, alignedNormal;
  if (wallmarks.TryAlignWallmark(centre, normal, size2, rotation, alignedPos, alignedNormal, 0.1f)) {
    VParticleWallmark* mark = wallmarks.CreateWallmark(texture, 2, alignedPos, alignedNormal, size2, rotation, VColorRef(255, 255, 255, 255),
                                                       WALLMARK_LIFE, WALLMARK_LIFE, false);
    const bool known = std::any_of(m_Wallmarks.begin(), m_Wallmarks.end(), [mark](const VParticleWallmarkPtr& w) { return w.GetPtr() == mark; });
    if (mark && !known) m_Wallmarks.push_back(mark);
    return;
  }
  VProjectedWallmark* mark = wallmarks.CreateProjectedWallmark(centre, direction, size2, size2 * 3.0f, texture, 2, VColorRef(255, 255, 255, 255),
                                                               rotation, WALLMARK_LIFE, WALLMARK_LIFE);
  if (mark) m_ProjectedWallmarks.push_back(mark);
}
