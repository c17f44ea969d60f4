// The character as an engine entity: construction, statics, init and de-init,
// the per-frame services (discard fade, base-bone shake, outline by distance,
// mesh attachments at their bones), messages and the sequence-change report.
#include "Characters/CMover.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvEulerUtil.h"
#include "Characters/CEquipItem.h"
#include "Characters/SContinuousMelee.h"
#include "Characters/SDelayedProjectile.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "EnginePlugin/ActionData/VAnimationInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(CMover, VisBaseEntity_cl, &g_DawnReaverGameModule)

VArchive& operator>>(VArchive& ar, CMover*& pObj) {
  pObj = static_cast<CMover*>(ar.ReadObject(V_RUNTIME_CLASS(CMover)));
  return ar;
}

// The class's editor properties are those of the engine entity.
START_VAR_TABLE(CMover, VisBaseEntity_cl, "Base CMover Class", 0, "CMover")
END_VAR_TABLE

// ---------------------------------------------------------------- statics

uint32_t CMover::m_sCreateMonsterID = 100000;
uint32_t CMover::m_sCreateChainID = 1000;
hkvMat3 CMover::m_matRotLeft;
hkvMat3 CMover::m_matRotRight;
bool CMover::m_bOutlineForcedRendering = false;
bool CMover::m_bLoadAllAnimXML = false;
hkvVec3 CMover::m_vGateOrPortalPos;
hkvVec3 CMover::m_vMyPlayerPos;
VString CMover::m_sSoundProjectName;

int g_iReactMotion[100];
uint8_t g_byAttackTargetHitPart[100];
double g_dCurSuperArmorGage[100];
uint8_t g_byDefenceType[100];
float g_fAttackTargetFlySpeed[100];
int g_nAttackTargetAttrDamage[100];
int g_nAttackTargetDamage[100];
uint8_t g_bAttackTargetDamageFlag[100];
uint8_t g_bAttackTargetReactionType[100];
uint32_t g_dwAttackTarget[100];
hkvVec3 g_vAttackTargetExtraMove[100];

namespace {
// Distance to the own player at which the outline switches.
constexpr float OUTLINE_DISTANCE = 1500.0f;
constexpr unsigned int SHAKE_BONE_FLAGS = VIS_MODIFY_BONE | VIS_LOCAL_SPACE;  // 6
}  // namespace

// ---------------------------------------------------------------- construction

CMover::CMover() {
  m_pCharacter = this;
  SetFlag(0, 0);
  InitValues();
}

CMover::~CMover() {
  // The equipment's releases call out: a character being destroyed makes no new equipment,
  // and nothing else (IsOnItsWayOut). One destroyed without its de-init (held by its host
  // outside the game) disposes of the entities it carries all the same.
  SetOutForGood();
  FreeOwnedRecords();
  RemoveAllMeshAttachment();
}

void CMover::FreeOwnedRecords() {
  FreeEquipItem();
  m_DelayedProjectiles.DeleteAll();
  m_ContinuousMelee.DeleteAll();
  m_HitCollisions.DeleteAll();
}

// ---------------------------------------------------------------- engine entry points

void CMover::InitFunction() {
  FreeEquipItem();  // an entity initialised twice keeps one equipment
  // The release calls out (hub member 27): an equipment made from there is the one that
  // stands, and a character being destroyed takes none.
  if (m_pEquip || IsOutForGood()) return;
  m_pEquip = new CEquipItem(GetType());
}

void CMover::DeInitFunction() {
  // What the steps call out to (the host's overrides and handlers, the items' notices) may ask
  // the character for parts again: it is held, and on its way out and makes none while it runs.
  const auto deInit = BeginDeInit();
  // Every step runs whatever a callee throws (a host's override, a hub handler, a manager
  // the character leaves): the character leaves every effect, lets go of what it carries,
  // its equipment and its records, and the hub tells that it is gone; then the first
  // exception goes on, a later one is reported as a warning.
  VFirstThrow throws;
  // Out of every screen effect that still holds the character. The rim-lighting manager
  // holds skill-quarter characters too; it and the sway manager clear their flags
  // themselves, the character clears the others.
  bool* flag = m_bScreenEffect;
  if (std::find(flag, flag + SCREEN_EFFECT_COUNT, true) != flag + SCREEN_EFFECT_COUNT) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance() : nullptr;
    // Each effect is left whatever the one before threw; its flag goes with it.
    auto leave = [&](eScreenEffect effect, void (*pfnLeave)(VQuenvarelSceneManager&, CMover&)) {
      if (!flag[effect]) return;
      if (sm) throws.Run("a character's de-initialisation (a screen effect)", [&] { pfnLeave(*sm, *this); });
      flag[effect] = false;
    };
    leave(SCREEN_EFFECT_MOTION_BLUR, [](VQuenvarelSceneManager& m, CMover& c) { m.DeleteMotionBlurMover(c); });
    leave(SCREEN_EFFECT_RIM_LIGHTING, [](VQuenvarelSceneManager& m, CMover& c) { m.DeletePostProcessCustomRimLightingMover(&c); });
    leave(SCREEN_EFFECT_FAKE_HDR, [](VQuenvarelSceneManager& m, CMover& c) { m.DeleteFakeHDRMover(&c); });
    leave(SCREEN_EFFECT_MOVEMENT, [](VQuenvarelSceneManager& m, CMover& c) { m.DeleteMovementMover(&c); });
    leave(SCREEN_EFFECT_BOSS_DEATH, [](VQuenvarelSceneManager& m, CMover& c) { m.DeleteBossDepthDirection(c); });
    leave(SCREEN_EFFECT_SCREEN_FOCUSING, [](VQuenvarelSceneManager& m, CMover& c) { m.DeleteScreenFocusing(&c); });
    if (flag[SCREEN_EFFECT_SKILL_QUARTER] && sm)
      throws.Run("a character's de-initialisation (a screen effect)", [&] { sm->DeletePostProcessCustomRimLightingMover(this); });
    if (flag[SCREEN_EFFECT_SWAY] && sm) throws.Run("a character's de-initialisation (a screen effect)", [&] { sm->DeleteSwayObjectMover(this); });
  }

  throws.Run("a character's de-initialisation (its animation keys)", [this] { RemoveAnimInfo(m_dwObjectIndex); });
  throws.Run("a character's de-initialisation (its physics)", [this] { DeletePhysicsObject(); });
  throws.Run("a character's de-initialisation", [this] { Destroy(); });
  throws.Run("a character's de-initialisation (its equipment)", [this] { FreeEquipItem(); });
  throws.Run("a character's de-initialisation (its notice)", [this] {
    VGameObjectDeletedDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnGameObjectDeleted, this);
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.TriggerCallbacks(&data);
  });
  throws.Rethrow();
}

void CMover::FreeEquipItem() {
  // Off the character first: its items' releases call out (hub member 27). While an item
  // of it calls out, the equipment lives until that call and its callers are done.
  CEquipItem* equip = m_pEquip;
  m_pEquip = nullptr;
  if (equip) equip->Discard();
}

void CMover::Destroy() {
  const CallOut callOut(this);
  // Every step runs whatever a callee throws (the host's link-effect override, the carrier's
  // stop): the first exception goes on once all are done.
  VFirstThrow throws;
  throws.Run("a character's clean-up (its carrier)", [this] { m_PublicTransportPath.Stop(); });
  m_byHostFlag = 0;
  if (m_iLinkEffectID != -1) {
    const unsigned int link = (unsigned int)std::exchange(m_iLinkEffectID, -1);
    throws.Run("a character's clean-up (its link effect)", [this, link] { RemoveLinkEffect(link); });
  }
  m_FilterData.clear();
  throws.Run("a character's clean-up (its animation data)", [this] { DestroyAnimationData(); });
  // The attached entities go with their attachments (those already on their way stay so).
  std::map<int32_t, tagMESH_ATTACHMENT> attachments;
  attachments.swap(m_MeshAttachments);
  for (auto& a : attachments)
    if (VisBaseEntity_cl* e = a.second.m_Entity.Get())
      if (!e->IsDisposing()) e->DisposeObject();
  throws.Run("a character's clean-up (its delayed projectiles)", [this] { m_DelayedProjectiles.DeleteAll(); });
  Vision::Game.RemovePostMsg(this);
  // The records name the character as their owner whether the visualiser shows them or not.
  throws.Run("a character's clean-up (its scope records)", [this] { VScopeVisualizer::GlobalManager().RemoveAllScopeVisualByEntity(this, 0.0f); });
  throws.Rethrow();
}

void CMover::SceneChanged() {
  // The particle component's set-up hides its objects (calls out): the character is held, and
  // the rest is not done once it was removed meanwhile; the components are looked up again.
  const CallOut callOut(this);
  if (VTransitionStateMachine* sm = GetStateMachine()) VTransitionManager::GlobalManager().AddStateMachine(sm);
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) {
    VCharacterParticleComponentManager::GlobalManager().Add(particles);
    particles->Init();
    if (callOut.IsTakenAway()) return;
  }
  if (auto* triggers = GetComponentOfType<AnimationTriggerDetectorComponent>()) {
    AnimationTriggerDetectorComponentManager::GlobalManager().Add(triggers);
    triggers->Init();
  }
  MoveingValueClear();
  m_bOutlineRendering = true;
  m_vMyPlayerPos.x = 0.0f;
  m_vMyPlayerPos.z = 0.0f;
}

void CMover::ThinkFunction() {
  const CallOut callOut(this);
  const float dt = Vision::GetTimer()->GetTimeDifference();
  // The own player's collision waits until nothing stands in the way.
  if (m_fCollisionRetryTimer > 0.0f) {
    m_fCollisionRetryTimer -= dt;
    if (m_fCollisionRetryTimer <= 0.0f) SetCollisionEnable(1);
  }
  UppdateDefenseChangeInfo(dt);
  RenderDebugDrawings();

  // Discard (dissolve) fade, at the animation's speed.
  if (m_fDiscardTime > 0.0f) {
    m_fDiscardElapsed = std::min(m_fDiscardElapsed, m_fDiscardTime);
    m_fDiscardElapsed += GetAnimSpeed() * dt;
    m_fDiscard = std::min(m_fDiscardElapsed / m_fDiscardTime, 1.0f);
  } else {
    m_fDiscard = 0.0f;
  }

  UpdateBaseBoneShake(dt);
  CheckDelayedProjectile(dt);
  CheckContinuousMelee(dt);

  // Outline by distance to the own player (not while that position is unknown).
  if (!m_vMyPlayerPos.isZero()) {
    const float d = GetPosition().getDistanceTo(m_vMyPlayerPos);
    if (d == 0.0f) m_bOutlineRendering = true;
    else if (m_bOutlineRendering && d > OUTLINE_DISTANCE) m_bOutlineRendering = false;
    else if (!m_bOutlineRendering && d < OUTLINE_DISTANCE) m_bOutlineRendering = true;
  }
}

void CMover::PreThinkFunction() {
  if (m_MeshAttachments.empty()) return;
  const CallOut callOut(this);
  ForgetGoneAttachments();
  // Walked by key (docs/call-outs.md, "Walks that call out"): the bone override and the
  // carried entities, hearing they were moved, may add attachments or drop any of them,
  // all of them or their own; the walk goes on after the key it stood at.
  for (auto it = m_MeshAttachments.begin(); it != m_MeshAttachments.end();) {
    const int32_t key = it->first;
    PlaceMeshAttachment(key);
    it = m_MeshAttachments.upper_bound(key);
  }
}

void CMover::PlaceMeshAttachment(int32_t key) {
  auto it = m_MeshAttachments.find(key);
  VisBaseEntity_cl* e = it->second.m_Entity.Get();
  if (it->second.m_sBoneName.IsEmpty() || !e) return;
  hkvVec3 bonePos;
  hkvQuat boneRot;
  if (!AskBoneOverride(it->second.m_sBoneName, bonePos, boneRot, false)) return;
  // Looked up again after each call out: an attachment dropped meanwhile, or carrying
  // another entity now, is not placed (nor turned after its move).
  auto still = [&] {
    it = m_MeshAttachments.find(key);
    return it != m_MeshAttachments.end() && it->second.m_Entity.Get() == e;
  };
  if (!still()) return;
  const tagMESH_ATTACHMENT& a = it->second;
  hkvMat3 own;
  own.setFromEulerAngles(a.m_vRotation.z, a.m_vRotation.y, a.m_vRotation.x);
  const hkvMat3 bone = boneRot.getAsMat3();
  const hkvVec3 position = bonePos + bone * a.m_vOffset;
  const hkvMat3 rotation = bone * own;
  // The entity is held for its two moves: what hears the first may let go of it.
  const VSmartPtr<VisBaseEntity_cl> held = e->GetRefCount() > 0 ? e : nullptr;
  e->SetPosition(position);
  if (still()) e->SetRotationMatrix(rotation);
}

void CMover::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  const CallOut callOut(this);
  if (iID == MSG_TRANSITION_EVENT) {
    // The end of a sequence that does not loop: hold its last pose.
    VTransitionStateMachine* sm = GetStateMachine();
    if (iParamA != SEQUENCE_END_EVENT || !sm || !sm->GetActiveControl() || !sm->GetTransitionTable()) return;
    VisAnimSequence_cl* seq = m_iAnimationIdx < 0 ? nullptr : GetAnimSeq((uint32_t)m_iAnimationIdx);
    const VSequenceDef* def = seq ? sm->GetTransitionTable()->GetSequenceDef(seq->GetName()) : nullptr;
    if (!def || def->m_iEndOfAnimationType == 0) return;
    AnimationStop(1.0f);
    ClearMotion();
    return;
  }
  if (iID == MSG_ANIMATION_EVENT) {
    // Only string events carry a text; numbered ones (the end event above) have none.
    if (!m_pCurrentControl || !VisAnimManager_cl::IsStringEvent((int)iParamA)) return;
    const char* text = Vision::Animations.GetEventString((int)((uint32_t)iParamA & 0x7FFFFFFFu));
    if (!text) return;
    if (strstr(text, "World")) {
      m_bWorldSpaceSequence = true;
      AddSequenceFlags(SEQUENCE_FLAG_WORLD);
      if (m_pEquip) m_pEquip->AddSequenceFlags(SEQUENCE_FLAG_WORLD);
    } else if (strstr(text, "Local")) {
      m_bWorldSpaceSequence = false;
      RemoveSequenceFlags(SEQUENCE_FLAG_WORLD);
      if (m_pEquip) m_pEquip->RemoveSequenceFlags(SEQUENCE_FLAG_WORLD);
    } else if (strstr(text, "Detach")) {
      NotifyWeaponAttachChanged(2);
    } else if (strstr(text, "Attach")) {
      NotifyWeaponAttachChanged(strstr(text, "Left") ? 1 : 0);
    }
    return;
  }
}

void CMover::RenderDebugDrawings() {
  if (m_bShowHitCollision) RenderHitCollision();
  if (m_bShowCapsuleRadius) RenderCapsuleRadius();
  const eScopeVisualType type = VScopeVisualizer::GetScopeVisualType();
  if (type == SCOPE_VISUAL_TRACE) {
    if (m_fTraceExpiry > Vision::GetTimer()->GetTime()) RenderTraceInfo();
    const VString key = VString::Formatted("%s_%d_SkillDest", GetName(), (int)GetID());
    hkvVec3 skillDest = GetSkillDestPos();
    if (skillDest.isZero(0.00001f)) RemoveTraceSphere(key);
    else RenderTraceSphere(key, skillDest, 20.0f, 0xFFFFFF00u);
  }
  if (!m_sGizmoBoneName.IsEmpty() && type != SCOPE_VISUAL_NONE) RenderGizmo();
}

// ---------------------------------------------------------------- the sequence-change report

void CMover::FillSequenceChangeData(VSequenceChangeDataObject_cl& data, const char* name, VisSkeletalAnimControl_cl* control,
                                    int values) {
  data.m_pMover = this;
  data.m_szAnimationName = name;
  data.m_pAnimControl = control;
  // The filter values, asked in this order.
  data.m_iFilter[0] = (int32_t)(uint32_t)GetSkillLevel();
  data.m_iFilter[1] = (int32_t)(uint32_t)GetSkillChargeStep();
  data.m_iFilter[2] = GetCombatType();
  data.m_iFilter[3] = GetDivergenceValue();
  data.m_iFilter[4] = GetPromotionLevel();
  if (values < 7) {
    data.m_iFilter[5] = data.m_iFilter[6] = 0;
    return;
  }
  data.m_iFilter[5] = GetPromotionSubWeaponIndex();
  data.m_iFilter[6] = GetActionCondition();
}

bool CMover::ChangeActionTrigger(const char* animationName, VisSkeletalAnimControl_cl* control) {
  // The host's overrides and handlers run from here on; the control stays for every handler.
  const CallOut callOut(this);
  const VSmartPtr<VisSkeletalAnimControl_cl> heldControl = control && control->GetRefCount() > 0 ? control : nullptr;
  // The queue of the animation being left goes when its action data asks for it.
  if (m_pCurMotionEvent && m_pCurMotionEvent->m_iMode == 1) DeleteActionBuffer();
  VSequenceChangeDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
  FillSequenceChangeData(data, animationName, control, 7);
  // Every notice still being raised is over once this one starts.
  for (SequenceNotice* n = m_pSequenceNotices; n; n = n->m_pOuter) n->m_bSuperseded = true;
  SequenceNotice notice{&data, false, m_pSequenceNotices};
  const VPutBack raising(m_pSequenceNotices, &notice);  // the outer notices again, also when a handler throws
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.TriggerCallbacks(&data);
  if (notice.m_bSuperseded) return false;  // a newer change took over inside the notice
  m_pCurMotionEvent = GetActionDesc(animationName);
  m_sCurActionTriggerName = animationName;
  NotifyChangedActionTrigger(m_pCurMotionEvent);
  return true;
}

bool CMover::IsSequenceChangeSuperseded(const IVisCallbackDataObject_cl* pNotice) const {
  for (const SequenceNotice* n = m_pSequenceNotices; n; n = n->m_pOuter)
    if (n->m_pData == pNotice) return n->m_bSuperseded;
  return false;
}

// ---------------------------------------------------------------- base-bone shake

void CMover::SetBaseBoneMove(float duration, float distance, float limit, float yaw, unsigned char twoWay) {
  const CallOut callOut(this);
  m_fShakeDuration = duration;
  m_fShakeDistance = distance;
  m_fShakeLimit = limit;
  m_fShakeYaw = yaw - GetOrientationYaw();
  m_byShakeTwoWay = twoWay;
  m_fShakeElapsed = 0.0f;
  m_vShakeOffset.setZero();
}

void CMover::UpdateBaseBoneShake(float dt) {
  const int bone = GetBaseBone();
  if (!(m_fShakeDuration > 0.0f) || bone < 0) return;
  m_fShakeElapsed += dt;
  const float d = m_fShakeDuration, e = m_fShakeElapsed;
  if (e > d) {
    m_fShakeDuration = m_fShakeElapsed = m_fShakeDistance = 0.0f;
    m_vShakeOffset.setZero();
  } else {
    hkvMat3 r;
    hkvEulerUtil::ConvertEulerToMat3_Rad(0.0f, 0.0f, m_fShakeYaw * hkvMath::pi() / 180.0f, r);
    float amount;
    hkvVec3 dir;
    if (!m_byShakeTwoWay) {
      const float h = d / 2.0f;
      amount = (e > h ? d - e : e) * m_fShakeDistance / h;
      dir.set(0.0f, -1.0f, 0.0f);
    } else {
      const float q = d / 4.0f;
      if (e <= q) {
        amount = m_fShakeDistance * e / q;
        dir.set(1.0f, 0.0f, 0.0f);
      } else if (e <= 3.0f * q) {
        amount = (d - e) * m_fShakeDistance / q;
        dir.set(-1.0f, 0.0f, 0.0f);
      } else {
        amount = (d - e) * m_fShakeDistance / q;
        dir.set(1.0f, 0.0f, 0.0f);
      }
    }
    amount = std::min(amount, m_fShakeLimit);
    m_vShakeOffset = r * dir * amount;
  }
  if (VisAnimFinalSkeletalResult_cl* result = FinalResultOf(this)) {
    if (m_fShakeDuration != 0.0f) result->SetCustomBoneTranslation(bone, m_vShakeOffset, SHAKE_BONE_FLAGS);
    else result->ResetCustomBoneTranslation(bone);
  }
  if (m_pEquip) m_pEquip->SetBaseBoneMove(m_vShakeOffset);
}

// ---------------------------------------------------------------- members

void CMover::SetPickType(unsigned char type) {
  const CallOut callOut(this);
  if (type != m_byPickType && m_iLinkEffectID != -1) {
    RemoveLinkEffect((unsigned int)m_iLinkEffectID);
    m_iLinkEffectID = -1;
  }
  m_byPickType = type;
}

const char* CMover::GetTableIDString() {
  if (m_sTableIDString.IsEmpty()) m_sTableIDString.Format("%d", (int)m_dwObjectIndex);
  return m_sTableIDString.AsChar();
}

void CMover::GetFilterData(int key, int* a, int* b, int* c) const {
  auto it = m_FilterData.find(key);
  const FilterData none = {0, 0, 0};
  const FilterData& f = it == m_FilterData.end() ? none : it->second;
  if (a) *a = f.a;
  if (b) *b = f.b;
  if (c) *c = f.c;
}

void CMover::SetDieFadeTime(float time) {
  m_fDieFadeTime = time;
  float t = time, one = 1.0f;
  Vision::Game.SendMsg(this, 3, (intptr_t)&t, (intptr_t)&one);
}

void CMover::SetTraceInfo(const hkvVec3& position, float a, float b, uint32_t animationKey, unsigned char state) {
  m_vTracePos = position;
  m_fTraceValue[0] = a;
  m_fTraceValue[1] = b;
  m_iTraceAnimKey = (int32_t)animationKey;
  m_byTraceState = state;
  m_fTraceExpiry = Vision::GetTimer()->GetTime() + 1.0f;
}

int CMover::IsTraceUser() const { return m_fTraceExpiry > Vision::GetTimer()->GetTime() ? 1 : 0; }
