// ChainLightning: the class, its set-up by the owner, the link effects (meshes,
// head particles, lasers, particle rows) and its engine callbacks.
#include "Effects/ChainLightning.h"

#include <cmath>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/hkvEulerUtil.h"
#include "Characters/CMover.h"
#include "Characters/MathHelper.h"
#include "Effects/ContinuityObject.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "Effects/VProjectileEffects.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(ChainLightning, VChainBase_cl, &g_DawnReaverGameModule)
VArchive& operator>>(VArchive& ar, ChainLightning*& pObj) {
  pObj = static_cast<ChainLightning*>(ar.ReadObject(V_RUNTIME_CLASS(ChainLightning)));
  return ar;
}
START_VAR_TABLE(ChainLightning, VChainBase_cl, "ChainLightning", 0, "ChainLightning")
END_VAR_TABLE

namespace {
const hkvVec3 kForward(0.0f, -1.0f, 0.0f);
}  // namespace

ChainLightning::ChainLightning() = default;

ChainLightning::~ChainLightning() {
  // A chain destroyed without its de-init lets go of its callbacks and links all the same. A
  // callee's exception there (a component of a link's effect taken off) cannot go on from a
  // destructor: it is reported and the rest goes as usual (Base/VNoThrow.h).
  SetOutForGood();
  VNoThrow::RunToEnd("the destruction of a chain lightning", [this] {
    Deregister();
    ReleaseAllChainEffect();
  });
}

CMover* ChainLightning::GetOwnerMover() const { return vdynamic_cast<CMover>(m_pOwner.Get()); }

int ChainLightning::LinkLimit() const {
  if (!m_pTrigger) return 0;
  const float count = m_pTrigger->m_fLinkCount;
  if (!std::isfinite(count) || !(count > 0.0f)) return 0;
  return (int)std::ceil(count);
}

// ---------------------------------------------------------------- set-up

void ChainLightning::SetActionEvent(AttackJudgmentTrigger* trigger) {
  if (!trigger) {
    m_pTrigger.reset();
    return;
  }
  m_pTrigger = std::make_unique<AttackJudgmentTrigger>(*trigger);
  // A refused count leaves the chain's copy of the trigger without links, so that no
  // walk over the links or targets runs by it.
  const float count = trigger->m_fLinkCount;
  if (!std::isfinite(count)) {
    CDebugLog::GetInstance()->ShowLog(0, "ChainLightning: link count of trigger '%s' is not a number; no links", trigger->m_sName.AsChar());
    m_pTrigger->m_fLinkCount = 0.0f;
    return;
  }
  const int most = AttackJudgmentTrigger::MAX_LINK_COUNT;
  if (count > (float)(most - GetChainEffectCount())) {
    CDebugLog::GetInstance()->ShowLog(0, "ChainLightning: link count %g of trigger '%s' would take the chain beyond %d links; no links",
                                      (double)count, trigger->m_sName.AsChar(), most);
    m_pTrigger->m_fLinkCount = 0.0f;
    return;
  }
  // 2.5 links are 3: links are appended while fewer than the count were.
  for (int appended = 0; (float)appended < count; ++appended) m_Links.Add(new SChainEffect());
}

void ChainLightning::SetParticle(const char* file) {
  const VCallOutScope<ChainLightning> callsOut(this);  // the former effects' disposal is heard
  if (file && *file) {
    m_spParticleFile = VParticleEffectUtil::LoadEffectFile(file);
    return;
  }
  m_spParticleFile = nullptr;
  DisposeAllParticleEffect();
}

void ChainLightning::SetLaser(const char* file, const char* second) {
  const VCallOutScope<ChainLightning> callsOut(this);  // the former lasers' disposal is heard
  if (!file || !*file) {
    m_spLaserFile = nullptr;
    m_spSecondLaserFile = nullptr;
    DisposeAllLaserEffect();
    return;
  }
  m_spLaserFile = VParticleEffectUtil::LoadEffectFile(file);
  m_spSecondLaserFile = VParticleEffectUtil::LoadEffectFile(second && *second ? second : file);
}

void ChainLightning::SetMeshInfo(const char* model) {
  if (IsOnItsWayOut()) return;
  const VCallOutScope<ChainLightning> callsOut(this);  // a model that does not load warns
  const VString file = VString(model ? model : "") + ".model";
  CreateAllPartsEntities(file);
}

void ChainLightning::SetContinuity(const char* first, const char* second) {
  if (!first) return;
  if (*first) m_sContinuityParticle = first;
  if (second && *second) m_sSecondContinuityParticle = second;
}

void ChainLightning::SetSoundObject(VFmodEvent* event) { m_spSoundEvent = event; }

void ChainLightning::StopSound() {
  if (m_spSoundEvent) m_spSoundEvent->Stop();
  m_spSoundEvent = nullptr;
}

void ChainLightning::InitChainLight() {
  if (IsOnItsWayOut()) return;
  if (m_spLight) m_spLight->DetachFromParent();
  m_spLight = new VisLightSource_cl(VIS_LIGHT_POINT);
  m_spLight->SetRadius(LIGHT_RADIUS);
  m_spLight->SetPosition(GetPosition());
  m_spLight->AttachToParent(this);
  m_spLight->SetColor(VColorRef(255, 190, 50, 255));
}

SChainEffect* ChainLightning::GetChainEffect(int index) const {
  return m_Links.Get(index);
}

// ---------------------------------------------------------------- link objects

void ChainLightning::CreateLinkMesh(SChainEffect* link, const VString& file) {
  if (IsOnItsWayOut()) return;
  if (VisBaseEntity_cl* old = link->mesh.Get()) old->Remove();
  link->mesh = nullptr;
  VisBaseEntity_cl* mesh = Vision::Game.CreateEntity("VisBaseEntity_cl", GetPosition(), file);
  if (!mesh) return;
  // The chain is to remove its mesh: one it leaves in the game once it went counts as left.
  mesh->SetMaker(this);
  // A model that does not load warns (a call out), where the host may release the links or
  // make the meshes anew: a link that left keeps no mesh, and a mesh made for the link
  // meanwhile goes (this one takes its place, as the later link meshes of this walk do). A
  // chain that set out on its way meanwhile (removed there) keeps no mesh either.
  if (IsOnItsWayOut() || !m_Links.Contains(link)) {
    mesh->Remove();
    return;
  }
  if (VisBaseEntity_cl* meanwhile = link->mesh.Get(); meanwhile && meanwhile != mesh) meanwhile->Remove();
  link->mesh = mesh;
  mesh->SetLightInfluenceBitMask(1);
  mesh->SetCastShadows(FALSE);
  mesh->ResetLocalTransformation();
  mesh->SetVisibleBitmask(0xFFFFFFFFu);
  UpdateMeshRotation(kForward, mesh);
}

bool ChainLightning::SeatLinkEffect(SChainEffect* link, VisParticleEffectPtr SChainEffect::*slot, VisParticleEffect_cl* effect) {
  // The effect's making calls out (its decal component joins), where the host may release
  // the links or make the link's effects anew: a link that left keeps nothing (the effect
  // goes), and an effect made for the link meanwhile goes (this one takes its place). A chain
  // that set out on its way meanwhile keeps nothing either.
  const VisParticleEffectPtr made = effect;
  if (IsOnItsWayOut() || !m_Links.Contains(link)) {
    VParticleEffectUtil::DisposeEffect(made.GetPtr());
    return false;
  }
  VParticleEffectUtil::Seat(link->*slot, made.GetPtr());
  return made != nullptr;
}

void ChainLightning::CreateLinkParticle(SChainEffect* link) {
  // The former particle's disposal is heard by its components (a call out), where the host
  // may release the links or give the chain another file: a link that left gets nothing.
  VParticleEffectUtil::DisposeEffect(link->particle);
  if (IsOnItsWayOut() || !m_Links.Contains(link)) return;
  const VisParticleEffectFilePtr file = m_spParticleFile;
  if (!SeatLinkEffect(link, &SChainEffect::particle, VProjectileEffects::PlayEffect(file.GetPtr(), GetPosition(), hkvVec3(), false))) return;
  link->head = GetPosition();
  UpdateParticleRotation(kForward, link->particle);
}

void ChainLightning::CreateLinkLaser(SChainEffect* link, int index) {
  // Held: the former laser's disposal is heard by its components (a call out), where the
  // host may give the chain other lasers and purge the file, or release the links: a link
  // that left gets no laser.
  const VisParticleEffectFilePtr file = index == 0 ? m_spLaserFile : m_spSecondLaserFile;
  if (!file) return;
  VParticleEffectUtil::DisposeEffect(link->laser);
  if (IsOnItsWayOut() || !m_Links.Contains(link)) return;
  if (!SeatLinkEffect(link, &SChainEffect::laser, VProjectileEffects::PlayEffect(file.GetPtr(), GetPosition(), hkvVec3(), false))) return;
  UpdateParticleRotation(kForward, link->laser);
}

void ChainLightning::CreateLinkRow(SChainEffect* link, int index) {
  ContinuityObject::LetGo(link->continuity);
  if (IsOnItsWayOut() || m_sContinuityParticle.IsEmpty() || m_sSecondContinuityParticle.IsEmpty()) return;
  VSmartPtr<ContinuityObject> row = new ContinuityObject();
  row->SetParticle(index == 0 ? m_sContinuityParticle.AsChar() : m_sSecondContinuityParticle.AsChar());
  row->InitFunction();
  // The start and the play ask the owner for its bone (its override may release the links).
  row->Start(vdynamic_cast<VisBaseEntity_cl>(m_pOwner.Get()), m_sStartBone.AsChar());
  row->Play(m_pTrigger ? m_pTrigger->m_fRowPlay : 0.0f, 0.0f);
  row->SetVisibleBitmask(0);
  if (IsOnItsWayOut() || !m_Links.Contains(link)) {
    ContinuityObject::LetGo(row);  // the link was released or the chain set out meanwhile: nothing shows its row
    return;
  }
  ContinuityObject::LetGo(link->continuity);
  link->continuity = row;
}

// The walks below call the link operations, which a derived chain may override, and the
// owner's bone positions: each link listed at the start is called while it is still
// listed, held for its call (VReentrantList). The chain is held for each walk: a host that
// lets go of it meanwhile (its last holder, outside the game) frees it once the walk is over.
void ChainLightning::CreateAllPartsEntities(const char* model) {
  if (IsOnItsWayOut()) return;
  const VCallOutScope<ChainLightning> callsOut(this);
  const VString file(model ? model : "");
  m_Links.ForEach([&](SChainEffect* link) { CreateLinkMesh(link, file); });
}

void ChainLightning::CreateAllParticleEffect() {
  if (IsOnItsWayOut() || !m_spParticleFile) return;
  const VCallOutScope<ChainLightning> callsOut(this);
  m_Links.ForEach([&](SChainEffect* link) { CreateLinkParticle(link); });
}

void ChainLightning::CreateAllLaserEffect() {
  if (IsOnItsWayOut()) return;
  const VCallOutScope<ChainLightning> callsOut(this);
  int index = 0;
  m_Links.ForEach([&](SChainEffect* link) { CreateLinkLaser(link, index++); });
}

void ChainLightning::CreateAllContinuityObejct() {
  if (IsOnItsWayOut()) return;
  const VCallOutScope<ChainLightning> callsOut(this);
  int index = 0;
  m_Links.ForEach([&](SChainEffect* link) { CreateLinkRow(link, index++); });
}

void ChainLightning::ReleaseAllPartsEntities() {
  const VCallOutScope<ChainLightning> callsOut(this);
  m_Links.ForEach([](SChainEffect* link) {
    if (VisBaseEntity_cl* mesh = link->mesh.Get()) mesh->Remove();
    link->mesh = nullptr;
  });
}

void ChainLightning::DisposeAllParticleEffect() {
  const VCallOutScope<ChainLightning> callsOut(this);
  m_Links.ForEach([](SChainEffect* link) { VParticleEffectUtil::DisposeEffect(link->particle); });
}

void ChainLightning::DisposeAllLaserEffect() {
  const VCallOutScope<ChainLightning> callsOut(this);
  m_Links.ForEach([](SChainEffect* link) { VParticleEffectUtil::DisposeEffect(link->laser); });
}

void ChainLightning::ReleseAllContinuityObject() {
  const VCallOutScope<ChainLightning> callsOut(this);
  m_Links.ForEach([](SChainEffect* link) { ContinuityObject::LetGo(link->continuity); });
}

void ChainLightning::ReleaseAllChainEffect() {
  const VCallOutScope<ChainLightning> callsOut(this);
  // The chain's effects go with it: meshes removed, effects disposed, rows ended.
  ReleaseAllPartsEntities();
  DisposeAllParticleEffect();
  DisposeAllLaserEffect();
  ReleseAllContinuityObject();
  m_Links.Clear();
  m_fRepeatInterval = 0.0f;
  m_fLifeTime = 0.0f;
}

// ---------------------------------------------------------------- placing and turning links

void ChainLightning::UpdateChainEffectPos(SChainEffect* link, hkvVec3 head, hkvVec3 start, unsigned int visibleMask) {
  if (!link) return;
  // Each effect's move and turn are heard by what it carries (calls out), where the host may
  // release the links, fire the chain again or give it other effects: the chain and the link
  // are held, each effect is held for its moves and placed further only while the link
  // still has it.
  const VCallOutScope<ChainLightning> callsOut(this);
  const VSmartPtr<SChainEffect> keep = link;
  if (const VisParticleEffectPtr p = link->particle; p && !p->IsDisposed()) {
    p->SetVisible(visibleMask != 0);
    p->SetPosition(head);
  }
  if (const VisBaseEntityPtr mesh = link->mesh.Get()) {
    mesh->SetVisibleBitmask(visibleMask);
    mesh->SetPosition(head);
  }
  if (const VisParticleEffectPtr laser = link->laser; laser && !laser->IsDisposed()) {
    const auto still = [&] { return link->laser == laser && !laser->IsDisposed(); };
    const hkvVec3 d = head - start;
    hkvVec3 dir = d;
    if (dir.isValid() && !dir.isZero(NORMALIZE_TOLERANCE)) dir.normalize();
    const hkvVec3 o = MathHelper::GetOrientationAlong(dir);  // yaw, pitch, roll
    laser->SetVisible(visibleMask != 0);
    laser->SetOrientation(hkvVec3(o.x + 90.0f, o.z, o.y));
    if (still()) laser->SetPosition(start);
    if (still()) laser->SetParticleLen(d.getLength());
  }
  if (const VSmartPtr<ContinuityObject> row = link->continuity) {
    row->SetVisibleBitmask(visibleMask);
    row->SetStartPosition(start);
    row->SetEndPosition(head);
  }
}

void ChainLightning::UpdateMeshRotation(hkvVec3 direction, VSmartPtr<VisBaseEntity_cl> mesh) {
  if (!mesh) return;
  mesh->SetOrientation(MathHelper::GetOrientationAlong(direction));
}

void ChainLightning::UpdateParticleRotation(hkvVec3 direction, VSmartPtr<VisParticleEffect_cl> effect) {
  if (!effect) return;
  const hkvVec3 o = MathHelper::GetOrientationAlong(direction);
  effect->SetOrientation(hkvVec3(o.x + 90.0f, o.z, o.y));
}

void ChainLightning::ApplyTriggerRotationValue(SChainEffect* link, hkvVec3 /*direction*/, float dt) {
  if (!m_pTrigger || !link || m_pTrigger->m_sRotationKind == 0) return;
  // The mesh's turn is heard (a call out) and may give the chain another trigger or take
  // it: the trigger's values are read first.
  const int kind = m_pTrigger->m_sRotationKind;
  const float step = m_pTrigger->m_fRotationSpeed * dt;
  const bool turnMesh = m_pTrigger->m_byTurnMesh, turnParticle = m_pTrigger->m_byTurnParticle;
  // Kind 1 and 2 turn the second value, 3 and 4 the first.
  auto turn = [&](float& first, float& second) {
    switch (kind) {
      case 1: second += step; break;
      case 2: second -= step; break;
      case 3: first -= step; break;
      case 4: first += step; break;
      default: break;
    }
  };
  // The link is held: a host that releases the links there frees it only once the turn is over.
  const VSmartPtr<SChainEffect> keep = link;
  if (turnMesh) {
    if (VisBaseEntity_cl* mesh = link->mesh.Get()) {
      turn(link->rotation[0], link->rotation[1]);
      mesh->IncOrientation(hkvVec3(link->rotation[0], link->rotation[1], link->rotation[2]));
    }
  }
  if (turnParticle && m_Links.Contains(link)) {
    if (const VisParticleEffectPtr p = link->particle; p && !p->IsDisposed()) {
      hkvVec3 o = p->GetOrientation();
      turn(o.x, o.y);
      hkvMat3 m;
      hkvEulerUtil::ConvertEulerToMat3_Rad(hkvMath::Deg2Rad(o.z), hkvMath::Deg2Rad(o.y), hkvMath::Deg2Rad(o.x), m);
      p->SetRotationMatrix(m);
    }
  }
}

// ---------------------------------------------------------------- engine entry points

void ChainLightning::InitFunction() {
  VChainBase_cl::InitFunction();
  if (!m_bRegistered) {
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this);
    Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
    m_bRegistered = true;
  }
  m_iEntityFlags |= CHAIN_ENTITY_FLAG;
}

void ChainLightning::Deregister() {
  if (!m_bRegistered) return;
  QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  m_bRegistered = false;
}

void ChainLightning::DeInitFunction() {
  // Every step runs, whatever a callee throws (a component of a link's effect taken off):
  // the first exception goes on once the chain let go of everything. What the steps call out
  // to may ask the chain for parts again (SetMeshInfo, Fire...): it is held, and on its way
  // out and makes none while it runs.
  const auto deInit = BeginDeInit();
  VFirstThrow throws;
  throws.Run("a chain lightning's de-init", [this] { VChainBase_cl::DeInitFunction(); });
  m_spParticleFile = nullptr;
  m_spLaserFile = nullptr;
  m_spSecondLaserFile = nullptr;
  throws.RunToEnd("a chain lightning's de-init (its links)", [this] { ReleaseAllChainEffect(); });
  if (const VSmartPtr<VisLightSource_cl> light = std::exchange(m_spLight, nullptr))
    throws.Run("a chain lightning's de-init (its light)", [&] { light->DetachFromParent(); });
  throws.Run("a chain lightning's de-init (its sound)", [this] { StopSound(); });
  Deregister();
  m_TargetedEntities.Clear();
  m_ChainedEntities.Clear();
  m_ExplodeEntities.Clear();
  m_ExplodeResults.clear();
  throws.Rethrow();
}

void ChainLightning::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &QuenvarelCallbacks::Callbacks.OnGameObjectDeleted) {
    VisBaseEntity_cl* gone = static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject;
    if (!gone || gone == this) return;
    if (m_pOwner.Get() == gone) {
      m_pOwner = nullptr;
      m_spSoundEvent = nullptr;
    }
    ForgetEntity(gone);
  } else if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    m_spSoundEvent = nullptr;
  }
}

void ChainLightning::OnChainLifeOver() {
  StopSound();
  if (VisTypedEngineObject_cl* owner = m_pOwner.Get())
    Vision::Game.SendMsg(owner, MSG_CHAIN_LIFE_OVER, (intptr_t)this, (intptr_t)&m_HitRecordValues);
  Remove();
}
