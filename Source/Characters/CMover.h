// The engine entity of every character. The host derives its players, monsters
// and non-player characters from it, overrides its game-rule operations (the
// virtual interface below, which the library calls at fixed moments) and calls
// its exported methods.
//
// A character joins the engine entity with its identity (CGameObject), its
// shader flag set, its animation control (VAnimationEntity_cl), its equipment,
// its timed action queue and the per-frame services the library performs for it.
// Its methods are split by concern: CMover.cpp (entity, frame, messages),
// CMover_Interface.cpp (the overridable operations), CMover_Animation.cpp (model
// and animation set-up), CMover_Sequence.cpp (sequences and blending),
// CMover_Buff.cpp (buffs), CMover_Movement.cpp (movement, ground and physics),
// CMover_Bones.cpp (bones, mesh attachments and entity lists), CMover_HitTest.cpp
// (attack areas and hit tests), CMover_Delayed.cpp (delayed projectiles and
// continuous melee), CMover_Debug.cpp (debug drawing).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "Base/VDispatch.h"
#include "Base/VReentrantList.h"
#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Characters/CActionBuffer.h"
#include "Characters/CGameObject.h"
#include "Characters/CShaderFlags.h"
#include "Characters/VAnimationEntity_cl.h"
#include "Characters/VPublicTransport_cl.h"
#include "Characters/tagBUFF_STATE.h"
#include "Characters/tagHIT_COLLISION.h"
#include "Characters/tagMESH_ATTACHMENT.h"
#include "Characters/tagMOVE_POS.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VisBaseEntity_cl.h"

struct VSequenceConditionParticle_t;
class CEquipItem;
class VDynamicMesh;
class VTextureObject;
class VAnimationInfo;
class AttackJudgmentTrigger;
class VProjectileBase_cl;
class VArchive;
class VisSkeletalAnimSequence_cl;
class VisVariableList_cl;
struct tagACTION_DAMAGE;
struct DRCollideInfo_t;
struct SDelayedProjectile;
struct SContinuousMelee;
class AnimationSamplingDataFile;
class VSequenceChangeDataObject_cl;
class vHavokCharacterController;
class vHavokRigidBody;
class VisEntityCollection_cl;
struct tagATTACK_AREA;

enum E_DAMAGEEFFECT_TYPE { DAMAGEEFFECT_NONE = 0, DAMAGEEFFECT_SHOW = 1 };

// Which side of the ring an attacker may look at for a free attack slot
// (CMover::FindTargetPos): slot i and its mirror 11 - i, or one of them.
enum E_MOVESIDE_TYPE {
  MOVESIDE_BOTH = 0,
  MOVESIDE_ANY = 1,
  MOVESIDE_MIRROR_ONLY = 2,  // only the slots 11 - i
  MOVESIDE_NEAR_ONLY = 3,    // only the slots i
};

// Animation sets of a model and the suffix of their names.
enum eANIMSET_TYPE : int {
  ANIMSET_NONE = -1,      // ConvertAnimsetName: append the source suffix
  ANIMSET_LOBBY = 0,      // "_Lobby"
  ANIMSET_DISTRICT = 1,   // "_District"
  ANIMSET_DEFAULT = 2,    // no suffix
  ANIMSET_EVENT = 3,      // "_Event"
};

class V_EXPORT CMover : public VisBaseEntity_cl,
                        public CGameObject,
                        public CShaderFlags,
                        public VAnimationEntity_cl,
                        public VMakerOfParts<CMover> {
 public:
  enum { MAX_BUFF = 50, ATTACK_SLOTS = 12 };
  // Object types the library tells apart.
  enum { OBJECT_TYPE_PLAYER = 1, OBJECT_TYPE_MONSTER = 2 };
  // Engine message ids the character reacts to.
  enum { MSG_TRANSITION_EVENT = 11007, MSG_ANIMATION_EVENT = 0x10000 };
  // The end-of-sequence event a sequence change gives the control.
  enum { SEQUENCE_END_EVENT = 4 };
  // The flag a "World" animation event adds to the sequences.
  enum { SEQUENCE_FLAG_WORLD = 4 };
  // Model, sequence-set and transition file names are built in buffers of this size.
  enum { MAX_FILE_NAME = 260 };

  CMover();
  ~CMover() override;
  CMover(const CMover&) = delete;
  CMover& operator=(const CMover&) = delete;

  // The animation entity's forms of the names the character gives its own forms.
  using VAnimationEntity_cl::BlendInUpperBodyAnimation;
  using VAnimationEntity_cl::SetPitchBlendAnimation;
  using VAnimationEntity_cl::UpperDamageAnimation;
  using VAnimationEntity_cl::UpdateLookatArmRotation;
  using VAnimationEntity_cl::RestoreLookatArmRotation;
  using VAnimationEntity_cl::TurnHead;
  using VAnimationEntity_cl::SetBaseBoneMove;

  // A call out of the character (docs/call-outs.md): every public operation that calls
  // the host's overrides (the virtual interface below, and what they reach) runs inside
  // one. The four level changes asked for meanwhile wait for the next safe point, and a
  // character that someone holds stays until the operation is over; one let go of
  // meanwhile goes at its end, still inside the call out.
  using CallOut = VCallOutScope<CMover>;

  // Records the character owns (made with new), in the order they came, each at most
  // once: a VReentrantList, so that a walk whose calls out add or delete records goes on
  // (docs/call-outs.md, "Walks that call out"). A record leaves the list before it is
  // deleted. Read with the names of a standard container too.
  template <class T>
  class RecordList : public VReentrantList<T> {
   public:
    RecordList() = default;
    ~RecordList() { DeleteAll(); }
    size_t size() const { return (size_t)this->GetCount(); }
    bool empty() const { return this->IsEmpty(); }
    // False, and nothing deleted, for a record not listed.
    bool Delete(T* record) {
      if (!this->Remove(record)) return false;
      delete record;
      return true;
    }
    // Every record leaves the list before any is deleted; no walk (a record's deletion
    // calls nothing out), so a destructor may run it.
    void DeleteAll() {
      if (this->IsEmpty()) return;
      std::vector<T*> records;
      records.reserve((size_t)this->GetCount());
      this->Visit([&records](T* record) { records.push_back(record); });
      this->Clear();
      for (T* record : records) delete record;
    }
  };

  // ------------------------------------------------------------ engine entry points
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void InitFunction() override;
  void DeInitFunction() override;
  void ThinkFunction() override;
  void PreThinkFunction() override;

  // ------------------------------------------------------------ identity and members
  // Takes the equipment off the character at once; it is deleted at once, or, while an
  // item of it calls out (hub member 27), when that call and its callers are done.
  void FreeEquipItem();
  // A character on its way out (Plugin/VMakerOfParts.h) makes nothing new: a mesh attachment
  // given to it then goes at once (the entity is disposed of, the answer is false),
  // SetupPhysicsAndBound makes no controller, CreateBlobShadowComponent no shadow,
  // CreateConditionEffect no effects, and its items make no entity, sub item or upgrade
  // effect for it (CItem), nor the scene manager a trace (AddCharacterTraceRender). What the
  // calls out of its going ask for is so never left behind.
  using VMakerOfParts<CMover>::IsOnItsWayOut;
  // Raises hub member 0 for the animation the control now plays (the control is held for
  // the notice), then takes that animation's action data as the current one. A handler
  // (or an override the notice reaches) that changes the sequence again takes over: the
  // change it interrupted stops after the notice, and the answer is false.
  bool ChangeActionTrigger(const char* animationName, VisSkeletalAnimControl_cl* control);
  // Whether pNotice is a sequence-change notice this character is raising and has changed
  // its sequence again from inside: a handler that hears it afterwards hears of a change
  // that is over. False for any other data object.
  bool IsSequenceChangeSuperseded(const IVisCallbackDataObject_cl* pNotice) const;

  uint32_t GetObjectIndex() const { return m_dwObjectIndex; }
  void SetObjectIndex(uint32_t index) { m_dwObjectIndex = index; }
  int GetResourceIndex() const { return m_iResourceIndex; }
  void SetResourceIndex(int index) { m_iResourceIndex = index; }
  unsigned char GetLevel() const { return m_byLevel; }
  void SetLevel(unsigned char level) { m_byLevel = level; }
  unsigned char GetNation() const { return m_byNation; }
  void SetNation(unsigned char nation) { m_byNation = nation; }
  unsigned char GetCollisionLayer() const { return m_byCollisionLayer; }
  unsigned char GetCollisionGroup() const { return m_byCollisionGroup; }
  void SetCollisionLayer(unsigned char layer, unsigned char group) {
    m_byCollisionLayer = layer;
    m_byCollisionGroup = group;
  }
  unsigned char GetFixedMotionDelta() const { return m_byFixedMotionDelta; }
  float GetHavokCapsuleRadius() const { return m_fCapsuleRadius; }
  float GetHavokCapsuleHeight() const { return m_fCapsuleHeight; }
  int GetChatPosX() const { return m_iChatPos[0]; }
  int GetChatPosY() const { return m_iChatPos[1]; }
  void SetChatPosX(int x) { m_iChatPos[0] = x; }
  void SetChatPosY(int y) { m_iChatPos[1] = y; }
  float GetNameHeight() const { return m_fNameHeight; }
  int GetNamePosX() const { return m_iNamePos[0]; }
  int GetNamePosY() const { return m_iNamePos[1]; }
  void SetNamePosX(int x) { m_iNamePos[0] = x; }
  void SetNamePosY(int y) { m_iNamePos[1] = y; }
  unsigned char GetPickType() const { return m_byPickType; }
  // A change of the pick type removes the character's link effect.
  void SetPickType(unsigned char type);
  int GetLinkEffectID() const { return m_iLinkEffectID; }
  void SetLinkEffectID(int id) { m_iLinkEffectID = id; }
  uint32_t GetCellID() const { return m_dwCellID; }
  void SetCellID(uint32_t id) { m_dwCellID = id; }
  float GetDieDelayTime() const { return m_fDieDelayTime; }
  float GetDieDelayMaxTime() const { return m_fDieDelayMaxTime; }
  float GetDieFadeTime() const { return m_fDieFadeTime; }
  uint32_t GetHitID() const { return m_dwHitID; }
  void SetHitID(uint32_t id) { m_dwHitID = id; }
  uint32_t GetTargetID() const { return m_dwTargetID; }
  float GetDamageEffectRate() const { return m_fDamageEffectRate; }
  E_DAMAGEEFFECT_TYPE GetDamageEffectState() const { return m_eDamageEffectState; }
  void SetDamageEffectState(E_DAMAGEEFFECT_TYPE state) { m_eDamageEffectState = state; }
  bool IsDamageEffectShow() const { return m_eDamageEffectState != DAMAGEEFFECT_NONE; }
  int GetMouseOverEffect() const { return m_iMouseOverEffect; }
  float GetEscapeDamage() const { return m_fEscapeDamage; }
  signed char GetWeightRank() const { return m_chWeightRank; }
  void SetWeightRank(signed char rank) { m_chWeightRank = rank; }
  unsigned char GetDmgMotionFlag() const { return m_byDmgMotionFlag; }
  void SetDmgMotionFlag(unsigned char flag) { m_byDmgMotionFlag = flag; }
  int IsMoving() const { return m_iMoving; }
  float GetMoveSpeed() const { return m_fMoveSpeed; }
  void SetMoveSpeed(float speed) { m_fMoveSpeed = speed; }
  float GetCalcMoveSpeed() const { return m_fCalcMoveSpeed; }
  void SetCalcMoveSpped(float speed) { m_fCalcMoveSpeed = speed; }
  void SetMoveDirType(unsigned char type) { m_byMoveDirType = type; }
  unsigned char GetMoveDirType() const { return m_byMoveDirType; }
  const tagMOVE_POS& GetMovePos() const { return m_MovePos; }
  tagMOVE_POS& GetMovePos() { return m_MovePos; }
  void SetMoveOpserverPos(const hkvVec3& p) { m_vMoveObserverPos = p; }
  void SetMoveOpserverDir(const hkvVec3& d) { m_vMoveObserverDir = d; }
  std::list<tagMOVE_POS>& GetPathList() { return m_PathList; }
  short GetMotionClass() const { return m_sMotionClass; }
  short GetHitStatus() const { return m_sHitStatus; }
  void SetHitStatus(short status) { m_sHitStatus = status; }
  short GetDownHitStatus() const { return m_sDownHitStatus; }
  void RefreshHitDownStatus() {
    m_sHitStatus = 7;
    m_fHitDownValue = 0.0f;
  }
  int GetAnimationIdx() const { return m_iAnimationIdx; }
  void SetAnimationIdx(short key) { m_iAnimationIdx = key; }
  const VAnimationInfo* GetCurMotionEvent() const { return m_pCurMotionEvent; }
  void SetCurMotionEvent(const VAnimationInfo* info) { m_pCurMotionEvent = info; }
  int GetCurSkillTableIdx() const { return m_iCurSkillTableIdx; }
  void SetCurSkillTableIdx(int index) { m_iCurSkillTableIdx = index; }
  const VString& GetCurActionTriggerName() const { return m_sCurActionTriggerName; }
  float GetReactionRate() const { return m_fReactionRate; }
  void SetReactionRate(float rate) { m_fReactionRate = rate; }
  float GetJumpSpeed() const { return m_fJumpSpeed; }
  float GetFlyYaw() const { return m_fFlyYaw; }
  void SetFlyYaw(float yaw) { m_fFlyYaw = yaw; }
  void SetLanded(int landed) { m_iLanded = landed; }
  int GetLanded() const { return m_iLanded; }
  int IsMoveingInFly() const { return m_byMoveingInFly; }
  void SetMoveingInFly(unsigned char b) { m_byMoveingInFly = b; }
  const hkvVec3& GetCreatePos() const { return m_vCreatePos; }
  void SetCreatePos(const hkvVec3& p) { m_vCreatePos = p; }
  const hkvVec3& GetSaftyPos() const { return m_vSaftyPos; }
  void SetSaftyPos(const hkvVec3& p) { m_vSaftyPos = p; }
  CEquipItem& GetEquip() { return *m_pEquip; }
  bool HasEquip() const { return m_pEquip != nullptr; }
  CEquipItem* GetEquipPtr() const { return m_pEquip; }
  CActionBuffer& GetActionBuffer() { return m_ActionBuffer; }
  void AddActionBuffer(tagACTION_BUFFER& record) { (void)m_ActionBuffer.Add(record); }
  void ClearActionBuffer() { m_ActionBuffer.Clear(); }
  unsigned char GetDefenseDisable() const { return m_byDefenseDisable; }
  float GetSkillCoolDownRate() const { return m_fSkillCoolDownRate; }
  int GetIgnoreSkillCost() const { return m_iIgnoreSkillCost; }
  float GetDawnCostDownRate() const { return m_fDawnCostDownRate; }
  unsigned char GetDefenseType() const { return m_byDefenseType; }
  void SetDefenseType(unsigned char type) { m_byDefenseType = type; }
  unsigned char GetRestoreDefenseType() const { return m_byRestoreDefenseType; }
  void SetRestoreDefenseType() { m_byRestoreDefenseType = m_byDefenseType; }
  void SetRestoreDefenseType(unsigned char type) { m_byRestoreDefenseType = type; }
  const char* GetTableIDString();
  float GetGlobalAlpha() const { return m_fGlobalAlpha; }
  void SetGlobalAlpha(float alpha) { m_fGlobalAlpha = alpha; }
  float GetOutlineThickness() const { return m_fOutlineThickness; }
  void SetOutlineThickness(float t) { m_fOutlineThickness = t; }
  const hkvVec3& GetOutlineColor() const { return m_vOutlineColor; }
  void SetOutlineColor(const hkvVec3& c) { m_vOutlineColor = c; }
  bool IsShowHitCollision() const { return m_bShowHitCollision; }
  bool IsShowCapsuleRadius() const { return m_bShowCapsuleRadius; }
  // A change of either switch takes every scope record of the character away.
  void ShowHitCollision(bool show);
  void ShowCapsuleRadius(bool show);
  void SetHitCylinder(float radius, float height) {
    m_fHitCylinderRadius = radius;
    m_fHitCylinderHeight = height;
  }
  float GetHitCylinderRadius() const { return m_fHitCylinderRadius; }
  float GetHitCylinderHeight() const { return m_fHitCylinderHeight; }
  std::vector<VString>& GetTraceBoneNameList() { return m_TraceBoneNames; }
  void SetInvincibleActor(int on) { m_iInvincibleActor = on; }
  int IsInvincibleActor() const { return m_iInvincibleActor; }
  void SetImmunityStatus(uint32_t bits) { m_dwImmunityStatus |= bits; }
  void ClearImmunityStatus(uint32_t bits) { m_dwImmunityStatus &= ~bits; }
  int IsImmunityStatus() const { return m_dwImmunityStatus != 0 ? 1 : 0; }
  uint32_t GetImmunityStatus() const { return m_dwImmunityStatus; }
  // Index 0 or 1; other indices are ignored.
  void SetHitEffectStatus(int index, uint32_t value) {
    if (index == 0 || index == 1) m_dwHitEffectStatus[index] = value;
  }
  // The mask against the first word when that is not 0, else against the second.
  int IsHitEffectStatus(uint32_t mask) const {
    return ((m_dwHitEffectStatus[0] != 0 ? m_dwHitEffectStatus[0] : m_dwHitEffectStatus[1]) & mask) != 0 ? 1 : 0;
  }
  void SetFilterData(int key, int a, int b, int c) { m_FilterData[key] = {a, b, c}; }
  void GetFilterData(int key, int* a, int* b, int* c) const;
  int GetForcedHitKind() const { return m_iForcedHitKind; }
  float GetForcedHitTime() const { return m_fForcedHitTime; }
  void SetForcedHitState(int kind, float time) {
    m_iForcedHitKind = kind;
    m_fForcedHitTime = time;
  }
  unsigned char GetAttackerCount() const { return m_byAttackerCount; }
  unsigned char GetTargetDestPos() const { return m_byTargetDestPos; }
  void SetTargetDestPos(unsigned char slot) { m_byTargetDestPos = slot; }
  bool GetBackgroundDark() const { return m_bBackgroundDark; }
  int GetSectorID() const { return m_iSectorID; }
  void SetSectorID(int id) { m_iSectorID = id; }
  double GetMaxSuperArmorGage() const { return m_dMaxSuperArmorGage; }
  void SetMaxSuperArmorGage(double g) { m_dMaxSuperArmorGage = g; }
  double GetCurSuperArmorGage() const { return m_dCurSuperArmorGage; }
  void SetCurRandomShootProjectileDirX(short x) { m_sRandomShootDir[0] = x; }
  void SetCurRandomShootProjectileDirY(short y) { m_sRandomShootDir[1] = y; }
  float GetCurRandomShootProjectileDirX() const { return (float)m_sRandomShootDir[0]; }
  float GetCurRandomShootProjectileDirY() const { return (float)m_sRandomShootDir[1]; }
  bool IsOutlineRendering() const { return m_bOutlineRendering || m_bOutlineForcedRendering; }
  bool IsAnimationDataMissing() const { return m_bAnimationDataMissing; }
  bool IsWorldSpaceSequence() const { return m_bWorldSpaceSequence; }
  void SetTraceInfo(const hkvVec3& position, float a, float b, uint32_t animationKey, unsigned char state);
  int IsTraceUser() const;
  // The rest of the trace the host's AI fills (drawn by RenderTraceInfo).
  void SetTraceAISubState(short subState) { m_sTraceSubState = subState; }
  void SetTraceStateValues(const int values[6]) { std::copy(values, values + 6, m_iTraceStateValue); }
  void SetTraceFuzzyValues(const float values[4]) { std::copy(values, values + 4, m_fTraceFuzzyValue); }
  void SetTraceTargetPoint(const hkvVec3& p) { m_vTraceTargetPoint = p; }
  void SetTraceMovePoint(const hkvVec3& p) { m_vTraceMovePoint = p; }
  std::vector<hkvVec3>& GetTraceTrapPoints() { return m_TraceTrapPoints; }
  std::vector<int32_t>& GetTraceHostIntList() { return m_TraceHostInts; }
  std::vector<float>& GetTraceHostFloatList() { return m_TraceHostFloats; }

  // ------------------------------------------------------------ debug drawing (CMover_Debug.cpp)
  // Collision shapes and traces go to the attack-scope visualiser under keys that
  // name the character; lines, cubes and texts go to the engine's debug drawing.
  void RenderHitCollision();
  void RenderCapsuleRadius();
  void RenderGizmo();
  void RenderTraceInfo();
  // A sphere record under the key (the key's earlier record goes first).
  void RenderTraceSphere(VString key, hkvVec3& centre, float radius, unsigned long color);
  void RemoveTraceSphere(VString key);
  void BoneRender(VColorRef& color);
  void BoneEntityRender(VisBaseEntity_cl* entity, VColorRef& color);
  void BoneTargetRender(VisBaseEntity_cl* entity, int bone, VColorRef& color);
  // Trace bones, kept lower-case for the host.
  void RegisterTraceBoneName(VString bone);
  int GetTraceBoneListIndex(char* name);
  VString GetTraceBoneName(int index) const;
  int GetTraceBoneNameCount() const { return (int)m_TraceBoneNames.size(); }
  void ClearTraceBoneName() { m_TraceBoneNames.clear(); }
  void ShowRadius(float radius) { m_fShowRadius = radius; }
  float GetShowRadius() const { return m_fShowRadius; }
  void SetDiscardTime(float time) { m_fDiscardTime = time; }
  float GetDiscardTime() const { return m_fDiscardTime; }
  float GetDiscard() const { return m_fDiscard; }
  VPublicTransport_cl& GetPublicTransportPath() { return m_PublicTransportPath; }
  unsigned char GetHostFlag() const { return m_byHostFlag; }
  void SetHostFlag(unsigned char flag) { m_byHostFlag = flag; }
  bool IsHideAwakenSubWeapon() const { return m_bHideAwakenSubWeapon; }
  void SetHideAwakenSubWeapon(bool hide) { m_bHideAwakenSubWeapon = hide; }
  unsigned char GetParticleVisibleLevel() const { return m_byParticleVisibleLevel; }
  // The particle component's visibility: false when level is below the particle
  // visible level; true otherwise (also without the component).
  bool SetParticleVisible(int show, int keep, unsigned char level, int force);
  bool IsParticleVisible();
  void ForcedComponentParticleVisible(int visible);
  // A pair of condition effects through the particle component (nothing without it, nothing
  // on its way out).
  void CreateConditionEffect(VSequenceConditionParticle_t* pParticle);
  void ClearAllConditionEffect();
  // Stores the die fade time and tells the character (engine message 3: the time, then 1.0).
  void SetDieFadeTime(float time);

  // Look: materials, colours, textures, surfaces and shadows (CMover_Look.cpp).
  // Slot 8 is the character's own mesh; the other slots name equipment items.
  bool ChangeMaterial(unsigned char slot, const VString& name, bool dataFolder);
  bool ApplyChangeMaterial(unsigned char slot, VDynamicMesh* mesh, VisBaseEntity_cl* entity, const VString& name, bool dataFolder,
                           bool secondItem);
  bool GetMaterialColor2(VDynamicMesh* mesh, const VString& name, hkvVec3& hairColour, hkvVec3& hairDarknessColour, hkvVec3& shadowColour,
                         bool dataFolder);
  void SetupOutlineColor();
  bool AttachDeadEffect(VString materialFile, float discardTime);
  static void ChangeTexture2(VisBaseEntity_cl* entity, const char* surface, VTextureObject* texture);
  static void ChangeTexture(VisBaseEntity_cl* entity, const char* surface, VTextureObject* texture);
  static void ShowSurface(VisBaseEntity_cl* entity, const char* surface, int show);
  static void ShowSurfaceByKeyName(VisBaseEntity_cl* entity, const char* key, int show);
  void GetDeffuseTextureFilePath(const char* surface, VString& out);
  bool IsInvisibleMesh();
  void EnableShadow(int on);
  void CreateBlobShadowComponent();
  void EnableBlobShadow(bool on);
  // A setting "name<sep>v1,v2,v3;" of a surface's parameter text: up to three numbers,
  // each stored when "," or ";" ends it. True when the name occurs at all.
  static bool ReadSurfaceParam(const char* text, const char* name, float values[3], int* pStored = nullptr);

  // Screen-effect flags: the effect managers set them when they take the
  // character and clear them when they let it go; de-init removes the character
  // from every effect whose flag is set.
  void SetMotionBlurPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_MOTION_BLUR] = on; }
  void SetRimLigtingPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_RIM_LIGHTING] = on; }
  void SetFakeHDRPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_FAKE_HDR] = on; }
  void SetMovementPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_MOVEMENT] = on; }
  void SetBossDeathDirectionPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_BOSS_DEATH] = on; }
  void SetScreenFocusingPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_SCREEN_FOCUSING] = on; }
  void SetSkillQuarterPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_SKILL_QUARTER] = on; }
  void SetSwayPostEffectFlag(bool on) { m_bScreenEffect[SCREEN_EFFECT_SWAY] = on; }
  enum eScreenEffect {
    SCREEN_EFFECT_MOTION_BLUR,
    SCREEN_EFFECT_RIM_LIGHTING,
    SCREEN_EFFECT_FAKE_HDR,
    SCREEN_EFFECT_MOVEMENT,
    SCREEN_EFFECT_BOSS_DEATH,
    SCREEN_EFFECT_SCREEN_FOCUSING,
    SCREEN_EFFECT_SKILL_QUARTER,
    SCREEN_EFFECT_SWAY,
    SCREEN_EFFECT_COUNT
  };
  bool GetScreenEffectFlag(eScreenEffect effect) const { return m_bScreenEffect[effect]; }

  // Shake of the base bone: duration, distance, cap, yaw (degrees, world) and
  // one-way (0) or two-way (non-zero). The yaw is kept relative to the character.
  void SetBaseBoneMove(float duration, float distance, float limit, float yaw, unsigned char twoWay);
  const hkvVec3& GetBaseBoneMoveOffset() const { return m_vShakeOffset; }

  // ------------------------------------------------------------ movement, ground and physics
  // Gives the character its character controller (replacing one it has): the
  // capsule from radius and height (a negative radius takes it from the model's
  // bounding box), divided by scale, and the hit cylinder of the same size. A
  // scale of 0 or less, a value that is not finite, or a negative radius without
  // a bounding box keeps the character as it is (logged).
  void SetupPhysicsAndBound(float radius, float height, float scale);
  vHavokCharacterController* GetPhysicsControl() const;
  bool IsPhysicsControl() const { return GetPhysicsControl() != nullptr; }
  bool IsPhysicsControlStanding() const;
  // Collision on (non-zero) or off; the own player waits while CheckCollisionEnable
  // answers a positive value and asks again every 0.05 s.
  void SetCollisionEnable(int enable);
  int GetCollisionEnableState() const { return m_iCollisionEnabled; }
  float GetCollisionRetryTimer() const { return m_fCollisionRetryTimer; }
  float GetCollisionRetryValue() const { return m_fCollisionRetryValue; }
  // While the host holds collision (non-zero), enabling it changes nothing.
  void SetCollisionHold(int hold) { m_iCollisionHold = hold; }
  int GetCollisionHold() const { return m_iCollisionHold; }
  // Places the character (and its controller); a place not made of finite numbers is refused.
  void SetPosition_ForLua(const hkvVec3& position);
  // 1 when the character stands on the body (a sweep 50 units down meets it first).
  int IsOnRigidBody(vHavokRigidBody* body);
  void MoveingClientStop();
  void MoveingValueClear();
  int CheckMoveTick(short unused);
  const tagMOVE_POS& GetPendingMovePos() const { return m_PendingMovePos; }
  const tagMOVE_POS& GetMoveOffset() const { return m_MoveOffset; }
  // Extra moving: target, time left, duration and flag; the position after its last step.
  float GetExtraMoveTargetX() const { return m_fExtraMoveX; }
  float GetExtraMoveTargetY() const { return m_fExtraMoveY; }
  float GetExtraMoveTimeLeft() const { return m_fExtraMoveTime; }
  float GetExtraMoveDuration() const { return m_fExtraMoveDuration; }
  unsigned char GetExtraMoveFlag() const { return m_byExtraMoveFlag; }
  const hkvVec3& GetExtraMovingEndPos() const { return m_vMovement[1]; }
  // The ground under a point by a trace line (down from reach, or from above when
  // it is positive, to reach below): its z into point.z, true; false when none.
  static bool GetHeight(hkvVec3& point, float reach, VisBaseEntity_cl* ignore, float above);
  // The landing height under a point by a physics ray (what the character may stand on).
  bool CheckLandZPos(hkvVec3& point, float reach, float above);
  // Whether the character is in the air (computed once per frame).
  int IsFlying();
  void SetOrientationYaw(float yaw);
  // Yaw of a direction of the ground plane: 0 for (0, -1), 90 for (1, 0); in (-180, 180].
  static float GetYawFromVector(const hkvVec3& v);
  // Attack slots around the character: slot i (0..11) is the 30-degree sector
  // that starts at (i + 1) x 30 degrees. Slots outside 0..11 change nothing and count 0.
  unsigned char FindTargetPos(float from, float to, E_MOVESIDE_TYPE side);
  unsigned char FindTargetPos(CMover* attacker);
  void SetTargetPosFlag(unsigned char slot);
  // 255 clears every slot.
  void ClearTargetPosFlag(unsigned char slot);
  unsigned char GetCountTargetPosFlag(unsigned char slot) const;
  float GetTargetAngle(unsigned char slot) const;
  // Offset from this character of the point at distance in the direction of the slot's angle.
  hkvVec3 GetTargetPos(unsigned char slot, float distance) const;

  // ------------------------------------------------------------ bones, mesh attachments, entity lists
  // One table of named bones over the character's body (slot 3) and its equipment
  // parts (slots 1, 2, 4..9), keyed by the name in lower case.
  void RegisterBoneInfo(const VString& bone, unsigned char slot, int boneIndex, VisBaseEntity_cl* entity);
  void ClearBoneInfo(unsigned char slot);
  int GetBoneIndex(VString bone);
  float GetBonePosX(VString bone);
  float GetBonePosY(VString bone);
  float GetBonePosZ(VString bone);
  // The name of a bone index of the equipment slots: at most MAX_BONE_NAME bytes
  // with the terminator (the model reader refuses longer names), or size bytes.
  enum { MAX_BONE_NAME = 64 };
  void GetBoneName(int boneIndex, char* out);
  void GetBoneName(int boneIndex, char* out, size_t size);
  VString FindNearBone(hkvVec3& point);
  const VString& GetGizmoBoneName() const { return m_sGizmoBoneName; }
  // An entity carried at a bone, placed every frame before the animation update;
  // the character disposes of it when the attachment goes (also when the character is
  // destroyed without its de-init, and at once when it is given to a character on its way
  // out: false then). An entity that the engine disposes of first leaves the map by itself.
  bool AddMeshAttachment(int key, hkvVec3& offset, hkvVec3& rotation, VString bone, VisBaseEntity_cl* entity);
  bool RemoveMeshAttachment(int key);
  VisBaseEntity_cl* FindMeshAttachment(int key);
  void RemoveAllMeshAttachment();
  int GetMeshAttachmentCount();
  // The engine entities that make up the character (itself first), without
  // repeating one; with all false, hidden parts are left out.
  template <class List>
  void CollectEntities(List& out, bool all);
  void GetEntityVec(std::vector<VisBaseEntity_cl*>& out, bool all);
  void GetEntityVec(VisEntityCollection_cl& out, bool all);
  static void AddEntityVec(VisBaseEntity_cl* entity, std::vector<VisBaseEntity_cl*>& out);
  static void AddEntityVec(VisBaseEntity_cl* entity, VisEntityCollection_cl& out);

  // ------------------------------------------------------------ attack areas and hit tests
  // 0 when the area hits the character, 1 when it misses; writes the hit part.
  unsigned char IsAttackDecision(tagATTACK_AREA* area);
  unsigned char IsAttackHeight(tagATTACK_AREA* area, hkvVec3& position, int& inside);
  // A hit sphere at a bone (looked up without regard to letter case). A radius
  // that is not finite is refused (logged).
  void RegisterHitCollision(VString bone, float radius, int part, hkvVec3 offset);
  void ClearHitCollision() { m_HitCollisions.DeleteAll(); }
  RecordList<tagHIT_COLLISION>& GetHitCollisions() { return m_HitCollisions; }
  static int CollisionCylinderToBox(hkvVec3& position, float radius, hkvVec3& centre, hkvVec3& size, float yaw);
  static int CollisionShereToLine(hkvVec3& centre, float radius, hkvVec3& a, hkvVec3& b);
  static int IsInRectCircle(hkvVec3& minimum, hkvVec3& maximum, hkvVec3& point, float radius);
  static int FindLineCircleIntersections(float cx, float cy, float r, float ax, float ay, float bx, float by);
  void GetAttackBounding(hkvVec3& minimum, hkvVec3& maximum, hkvAlignedBBox& box);
  int IsInside(CMover* other);
  float IsCollision(CMover* other, float extra);
  int IsHitAngle(CMover* attacker, float angle);
  int IsHit();
  int IsGeneralHit();
  int IsFlyHit();
  int IsKnockDown();
  int IsHitDown();
  int IsCounterAttackHit();
  int IsCantMoveHit();
  int IsDashing();
  int IsDashMotion();
  void SetMotionClass(short motionClass) { m_sMotionClass = motionClass; }

  // ------------------------------------------------------------ delayed projectiles and continuous melee
  // Takes a record the host made with new (the character owns it from then on);
  // a null record or one without trigger is refused (logged; a record is freed).
  void SetDelayedProjectile(SDelayedProjectile* record);
  SDelayedProjectile* GetUsedDelayedProjectile(AttackJudgmentTrigger* trigger);
  void DeleteDelayedProjectile(SDelayedProjectile* record);
  void CheckDelayedProjectile(float dt);
  void CheckContinuousMelee(float dt);
  void AddContinuousMelee(AttackJudgmentTrigger* trigger, int parameter);
  SContinuousMelee* GetContinuousMelee(AttackJudgmentTrigger* trigger);
  // Drops the delayed projectiles and continuous melee hits whose trigger the
  // test names (their action data is going away).
  void ForgetDelayedHitsIf(const std::function<bool(const AttackJudgmentTrigger*)>& isGoing);
  const RecordList<SDelayedProjectile>& GetDelayedProjectiles() const { return m_DelayedProjectiles; }
  const RecordList<SContinuousMelee>& GetContinuousMeleeList() const { return m_ContinuousMelee; }
  int CreateRandomTrapIndex();
  void SetRandomTrapIndex(int index) { m_iRandomTrapIndex = index; }
  int GetRandomTrapIndex();

  // ------------------------------------------------------------ model and animation set-up
  // Loads "<modelBase>.model" and the sequences of "<animationBase or modelBase>.anim"
  // (or the animation list ".xml" of that name) with the transitions ".vTransition",
  // and brings the character back into the sequence it was playing.
  void SetMeshData(const char* modelBase, const char* animationBase, int mode);
  void SetupAnimation(const char* animationFile, const char* transitionFile, int mode);
  void LinkAnimationData(VDynamicMesh* mesh, const char* animationFile, const char* transitionFile, int mode,
                         std::vector<VString>& list);
  void DestroyAnimationData();
  void SetupAnimInput();
  void ActiveXMLAnimation();
  int RegisterItemAnimInfo(unsigned char slot, VisSkeletalAnimSequence_cl* sequence);
  void ClearAnimInfo(unsigned char slot);
  void ReleasePartsAnimationData();
  // The name moved from one animation set to another: to ANIMSET_NONE appends
  // the suffix of from; from ANIMSET_DEFAULT appends the suffix of to; otherwise the
  // suffix of from is replaced by that of to. A type outside the table leaves the name.
  static VString ConvertAnimsetName(const char* name, eANIMSET_TYPE from, eANIMSET_TYPE to);
  void GetPostProcessAnimationList(const char* unused, std::vector<VString>& out) const;
  VTransitionTable* GetTransitionTable() const { return VAnimationEntity_cl::GetTransitionTable(); }
  const char* GetModelPath() const { return m_sModelPath.AsChar(); }
  const char* GetAnimationPath() const { return m_sAnimationPath.AsChar(); }
  int GetSkinningMode() const;
  void RefreshAnimationMultiThread();
  const VAnimationInfo* GetActionDesc(const char* name) const;
  const char* GetSoundProjectName() const { return "Sounds/DR_Project"; }
  // Whether the set-up runs in XML mode (sequences loaded one by one from the list).
  bool IsXmlAnimationMode() const { return m_byAllowMissingSequence != 0; }

  // ------------------------------------------------------------ sequences and blending
  int ChangeSequence(uint32_t previousKey, uint32_t key, int play, int notify);
  // The same; superseded tells that a change made from inside its notice took over (what
  // this change had still to do after the notice is left undone).
  int ChangeSequence(uint32_t previousKey, uint32_t key, int play, int notify, bool& superseded);
  void ChangeSequence(const char* name, int play);
  void ChangeParticleTrigger(const char* name, VisSkeletalAnimControl_cl* control);
  void ChangeSequenceTime(float time);
  void SetCurrentSequencePosition(float position);
  void SetCurrentSequenceTime(float time);
  void SetCurrentSequenceFlags(int flags);
  float GetCurrentSequenceTime() const;
  int GetCurrentSequenceFlags() const;
  float GetCurrentAnimationLength();
  float GetAnimationSpeed() const;
  // The speed the character's animation runs at apart from a slow motion (the
  // clock of the effects that follow the character).
  float GetAnimationSpeedIgnoreTimeSlow() const { return GetAnimationSpeed(); }
  void CheckAnimationEnd();
  void AnimationStop(float position);
  void AnimPause();
  void AnimPlay(bool resetTime);
  void SetFrameSkip(float skip);
  bool IsAnimPlay() const;
  void SetAnimSpeed(float speed);
  // A slow-motion period (the host counts it down and ends it with SetSlowTime(0, normal speed)).
  void SetSlowTime(float duration, float speed);
  float GetSlowTime() const { return m_fSlowTime; }
  float GetSlowSpeed() const { return m_fSlowSpeed; }
  float GetNormalAnimSpeed() const { return m_fNormalAnimSpeed; }
  int GetSlowMovementState() const { return m_iSlowMovementState; }
  void UpperDamageAnimation(float time, uint32_t key);
  void UpperDamageAnimationClear();
  void BlendInUpperBodyAnimation(float blendTime, uint32_t key, int mode, float weight, float start);
  void BlendOutUpperBodyAnimation();
  void SetPitchBlendAnimation(int control, uint32_t key, int loop, float speed, float start) override;
  void UpdatePitchBlendWeight(float pitch);
  void ClearPitchBlendAnimation();
  VisSkeletalAnimControl_cl* GetCurrentControl() const { return m_pCurrentControl; }
  // The control of the character's current sequence (the same as GetCurrentControl).
  VisSkeletalAnimControl_cl* GetAnimationControl() const { return m_pCurrentControl; }
  const hkvVec3& GetSequenceMotionOffset() const { return m_vSeqMotionOffset; }

  // ------------------------------------------------------------ buffs
  tagBUFF_STATE* GetBuffStatus() { return m_BuffStatus; }
  // Slots 0..49; null outside.
  tagBUFF_STATE* GetBuffStatus(int slot) { return IsBuffSlot(slot) ? &m_BuffStatus[slot] : nullptr; }
  int IsBuff(int slot) const { return IsBuffSlot(slot) && m_BuffStatus[slot].m_fTime > 0.0f ? 1 : 0; }
  int GetBuffStatusCount(int slot) const { return IsBuffSlot(slot) ? m_BuffStatus[slot].m_byStackCount : 0; }
  int GetBuffCnt() const { return m_iBuffCount[1]; }
  int GetAllBuffCnt() const { return m_iBuffCount[0]; }
  int GetDebuffCnt() const { return m_iBuffCount[2]; }
  void UpdateBuffCount(unsigned char category, int delta);
  void ProcessBuffStatus(float dt);
  void AllBuffClear(unsigned char kind);
  void UpdateDefenseDisableBuff();
  int GetEmptyBuffSlot() const;
  int FindBuffStatus(unsigned short id, uint32_t owner) const;
  int FindBuffByGroupID(unsigned short group) const;
  int FindBuffByOwnerID(uint32_t owner) const;
  int FindBuffByChangeCondition(unsigned short condition) const;
  int FindBuffByEffectType(unsigned char type) const;
  int IsHaveImunityInvincibleBuff(unsigned short id) const;
  int CheckPassDebuff(unsigned short id) const;
  static unsigned char GetBuffCategory(unsigned char type);
  static int GetResistStatIndexByBuff(unsigned char type);
  static bool IsBuffSlot(int slot) { return slot >= 0 && slot < MAX_BUFF; }

  // ------------------------------------------------------------ the overridable operations
  // In the order of the virtual table; the host's overrides take effect for the
  // library's own calls too.
 protected:
  virtual float CheckCollisionEnable();                                                   // 1
  virtual float CheckCollisionEnable2(hkvVec3 position);                                  // 2
  virtual void SetupAnimInfo();                                                           // 3
  virtual void SetupExtraAnimInfo(int fromTriggerFile);                                   // 4
  virtual void SetupWinMotionClass();                                                     // 5
  virtual void SetupWinMotionClass(short key, const char* name);                          // 6

 public:
  virtual void Destroy();                                                                  // 7
  virtual void GetEqualizerProjectileFxFileName(VString& name);                            // 8
  virtual void SceneChanged();                                                             // 9
  virtual void ProcessExtraMoving();                                                       // 10
  virtual void ReleaseExtraMoving();                                                       // 11
  virtual void AddExtraMoving(float x, float y, float duration);                           // 12
  virtual void SetExtraMoving(float x, float y, float duration, unsigned char flag);       // 13
  virtual void ClearExtraMoving();                                                         // 14
  virtual int IsExtraMoving();                                                             // 15
  virtual void SetDamageMove(int move);                                                    // 16
  virtual int GetDamageMove();                                                             // 17
  virtual void SetFixedMotionDelta(unsigned char on);                                      // 18
  virtual void ForceSyncExtraMoving();                                                     // 19
  virtual void StopMoving();                                                               // 20
  // The end-of-sequence hook: called when a non-looping sequence reached its end.
  virtual void ClearMotion();                                                              // 21
  virtual void ChangeMotion(short motion, int a, int b);                                   // 22
  virtual void ApplySkillDamageFrame(int a, short b, unsigned char c, hkvVec3& d, float e, int f, bool g);  // 23
  virtual int IsCanHit(int a, int b);                                                      // 24
  virtual int IsDamageMotionDisplay(unsigned char type);                                   // 25
  virtual int GetDamageCalc(int a, unsigned char b, float c);                              // 26
  virtual int GetRandomDamage(unsigned char a);                                            // 27
  virtual void Damage(tagACTION_DAMAGE& damage, int& result);                              // 28
  virtual void UpdateDamageEffects(tagACTION_DAMAGE& damage, bool b);                      // 29
  virtual int DamageProcessHP(uint32_t attacker, int64_t amount, unsigned char kind);      // 30
  virtual int ActionProcess(short action);                                                 // 31
  virtual int ClearBuffProcess(int a, AttackJudgmentTrigger* trigger, hkvVec3 position);   // 32
  virtual void CancelSkill();                                                              // 33
  virtual void SetAttachedTargetID(uint32_t id);                                           // 34
  virtual unsigned int CreateLinkEffect(char* a, char* b, int c, int d, float e, float f, hkvVec3 g);  // 35
  virtual void RemoveLinkEffect(unsigned int id);                                          // 36
  virtual float GetLinkEffectScale();                                                      // 37
  virtual float GetLinkEffectOffsetZ();                                                    // 38
  virtual void OnPicked(int picked);                                                       // 39
  virtual int OnHitProjectile(DRCollideInfo_t* info);                                      // 40
  virtual void SetFreeze(int freeze);                                                      // 41
  virtual void SetApplyMotionDelta(bool apply);                                            // 42
  virtual char* GetAiStateString(unsigned char state);                                     // 43
  virtual void UpdateTargetByPretarget();                                                  // 44
  virtual void SetForcedMoverFarClipDist(float distance);                                  // 45
  virtual void SetPositionAndCheckCollision(const hkvVec3& position);                      // 46
  virtual void TurnHead(float a, float b, float c, float d, uint32_t e);                   // 47
  virtual void RelaxHead(float a, uint32_t b);                                             // 48
  virtual int UpdateLookatArmRotation(float seconds);                                      // 49
  virtual float RestoreLookatArmRotation(float seconds);                                   // 50
  virtual void SetDirectionYaw(float yaw, unsigned char b);                                // 51
  virtual float GetMovingYaw();                                                            // 52
  virtual float GetOrientationYaw();                                                       // 53
  virtual float GetLookPitch();                                                            // 54
  virtual void SetLookPitch(float pitch);                                                  // 55
  virtual unsigned char GetSkillChargeStep();                                              // 56
  virtual unsigned char GetSkillLevel();                                                   // 57
  virtual int GetCombatType();                                                             // 58
  virtual int GetDivergenceValue();                                                        // 59
  virtual int GetPromotionLevel();                                                         // 60
  virtual int GetComboCount();                                                             // 61
  virtual int GetPromotionSubWeaponIndex();                                                // 62
  virtual void SetActionCondition(int condition);                                          // 63
  virtual int GetActionCondition();                                                        // 64
  virtual void SetPvpCondition(int condition);                                             // 65
  virtual int GetPvpCondition();                                                           // 66
  virtual void SetServerDestPos(hkvVec3& position);                                        // 67
  virtual hkvVec3 GetServerDestPos();                                                      // 68
  virtual hkvVec3 GetSkillDestPos();                                                       // 69
  virtual void ChangePhysicsShape();                                                       // 70
  virtual int IsParty(CMover* other);                                                      // 71
  virtual int IsGMHide();                                                                  // 72
  virtual int IsOnGround();                                                                // 73
  virtual float GetGroundPosZ();                                                           // 74
  virtual bool IsHaveEqualizerInfo();                                                      // 75
  virtual void GetEqualizerSfxCodeName(char* name);                                        // 76
  virtual int IsMouseOnTarget();                                                           // 77
  virtual float GetCurrentAnimationTime();                                                 // 78
  virtual void NotifyChangedActionTrigger(const VAnimationInfo* info);                     // 79
  virtual void CalcAbility();                                                              // 80
  virtual void SetSamplingData(AnimationSamplingDataFile* file);                           // 81
  virtual void SetVisible(int visible);                                                    // 82
  virtual void SetVisibleEquipItem(int visible);                                           // 83
  virtual void InitialObjectInfo(uint32_t id, uint32_t objectIndex, char* name);           // 84
  virtual void SetMovePosition(float x, float y);                                          // 85
  virtual void SetDirectionTo(const hkvVec3& target);                                      // 86
  virtual void SetTargetProjectile(VProjectileBase_cl* projectile);                        // 87
  virtual void SetBuffStatus(unsigned short id, uint32_t owner, bool b);                   // 88
  virtual void ClearBuffStatus(unsigned short id, bool b, uint32_t owner);                 // 89
  virtual void ClearBuffStatusBySlot(unsigned short slot, bool timeOut);                   // 90
  virtual void SetBuffTime(short slot, float time, unsigned char count);                   // 91
  virtual void SetBuffEffectShow(short slot, bool show);                                   // 92
  virtual void ApplyBuffStatus(short slot, float dt);                                      // 93
  virtual int IsClearBuff(unsigned short id, unsigned char kind);                          // 94
  virtual int IsEnemy(CMover* other);                                                      // 95
  virtual int IsEnemyForChain(CMover* other);                                              // 96
  virtual int IsFriend(CMover* other);                                                     // 97
  virtual int IsFriendForChain(CMover* other);                                             // 98
  virtual int CheckMonsterInteractObject(CMover* other);                                   // 99
  virtual int CheckReactionTarget(int type, CMover* other, bool forChain);                 // 100
  virtual int IsMyPlayer();                                                                // 101
  virtual float GetSoundParam();                                                           // 102
  virtual void NotifyWeaponMeshChanged();                                                  // 103
  virtual void NotifyWeaponAttachChanged(unsigned char kind);                              // 104
  virtual bool GetNaviHeight(hkvVec3& position, float height);                             // 105
  virtual void ClearDamageEffect();                                                        // 106
  virtual void SetDamageEffect(int effect);                                                // 107
  virtual void ClearMouseOverEffect();                                                     // 108
  virtual void SetMouseOverEffect();                                                       // 109
  virtual void ClearEscapeDamage();                                                        // 110
  virtual void SetEscapeDamage(float damage);                                              // 111
  virtual void CreateDamageNumEffect(int a, unsigned char b, int c);                       // 112
  virtual bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b);  // 113
  virtual void SetGizmo(const char* bone);                                                 // 114
  virtual bool SetAnimInfoToMover(uint32_t objectIndex, CMover* other);                    // 115
  virtual void AddAnimInfo(uint32_t objectIndex, AnimInfoMap& infos, AnimInfoKeyMap& keys, VisAnimSequenceSet_cl* set,
                           VTransitionTable* table);                                       // 116
  virtual void SetAnimSeq(uint32_t objectIndex, uint32_t key, unsigned char slot, VisSkeletalAnimSequence_cl* seq);  // 117
  virtual void RemoveAnimInfo(uint32_t objectIndex);                                       // 118
  // Called during the animation set-up right after the listed animations are activated.
  virtual void CheckAnimTurnData();                                                        // 119
  virtual int64_t GetHP();                                                                 // 120
  virtual int64_t GetMaxHP();                                                              // 121
  virtual int GetSG();                                                                     // 122
  virtual int GetMaxSG();                                                                  // 123
  virtual void SetHP(int64_t hp);                                                          // 124
  virtual void SetMaxHP(int64_t hp);                                                       // 125
  virtual void SetSG(int sg);                                                              // 126
  virtual void SetMaxSG(int sg);                                                           // 127
  virtual float GetAttackSpeedRate();                                                      // 128
  virtual float GetMoveSpeedRate();                                                        // 129
  virtual bool IsTechnique(const char* name);                                              // 130
  virtual bool IsCanDamagedMonster();                                                      // 131
  virtual void DeleteActionBuffer();                                                       // 132
  virtual unsigned char GetMonsterFlag();                                                  // 133
  virtual void OnChangeGroundState(int onGround);                                          // 134
  // Answered 1 while the character plays a gesture: sequences then play at speed 1.
  virtual int IsPlayingGesture();                                                          // 135
  virtual void UpdateDefenseType();                                                        // 136
  virtual int AddDefenseChangeInfo(unsigned char a, unsigned char b, uint32_t c, float d); // 137
  virtual int RemoveDefenseChangeInfo(unsigned char a, uint32_t b);                        // 138
  virtual void RemoveAllDefenseChangeInfo();                                               // 139
  virtual void UppdateDefenseChangeInfo(float dt);                                         // 140
  virtual int ApplyDefenseChangeInfo();                                                    // 141
  virtual void ChangeDefenseTypeForce(unsigned char type);                                 // 142
  virtual void ChangeDefenseTypeForce(unsigned char type, float time);                     // 143
  virtual void SetTargetID(uint32_t id);                                                   // 144
  virtual void SetCurSuperArmorGage(double gage);                                          // 145
  virtual void SetVisibleWeaponTrajectory(int visible);                                    // 146
  virtual unsigned char IsSummonByAllyPlayer();                                            // 147
  virtual void TriggerEvent(int event);                                                    // 148
  virtual uint32_t GetEqualizerSummonmobID(uint32_t id);                                   // 149

  // ------------------------------------------------------------ statics
  static uint32_t m_sCreateMonsterID;
  static uint32_t m_sCreateChainID;
  static hkvMat3 m_matRotLeft, m_matRotRight;
  static bool m_bOutlineForcedRendering;
  static bool m_bLoadAllAnimXML;
  static hkvVec3 m_vGateOrPortalPos;
  static hkvVec3 m_vMyPlayerPos;
  static VString m_sSoundProjectName;

  V_DECLARE_DYNCREATE(CMover)
  V_DECLARE_VARTABLE(CMover)
  friend VArchive& operator>>(VArchive& ar, CMover*& pObj);

 protected:
  // One pass of the base-bone shake (ThinkFunction).
  void UpdateBaseBoneShake(float dt);
  // The character's own transition to the state of seq ("SetState failed!!" when
  // the state machine does not end up playing it).
  VisSkeletalAnimControl_cl* EnterState(VisSkeletalAnimSequence_cl* seq, VisSkeletalAnimSequence_cl* previous);
  // Whether the current control is the active upper-body control.
  int IsUpperCurrent() const;
  void SetSequenceLooping(VisSkeletalAnimControl_cl* control, uint32_t key, VisSkeletalAnimSequence_cl* seq);
  void FillSequenceChangeData(VSequenceChangeDataObject_cl& data, const char* name, VisSkeletalAnimControl_cl* control,
                              int values);
  void DestroyAnimInfoRecords();
  void FreeOwnedRecords();
  // Wrong-position bookkeeping of the extra moving.
  void StoreWrongPosInfo();
  bool PopWrongPosInfo(hkvVec3& out);
  // Queues the attack-judgement record of a delayed projectile or a continuous melee hit.
  void QueueAttackJudgment(AttackJudgmentTrigger* trigger, int32_t parameter, bool continuous);
  // Drops the attachments whose entity the engine disposed of.
  void ForgetGoneAttachments();
  // Places the entity of the mesh attachment under key at its bone (PreThinkFunction).
  void PlaceMeshAttachment(int32_t key);
  // Asks the bone override (a call out) about a bone that a record of the character names
  // (a mesh attachment, a hit sphere): the override is handed the character's own copy of
  // the name, which no change to the records can free. Its room is kept, so a warm frame
  // allocates nothing; a question asked from inside the override gets a copy of its own.
  bool AskBoneOverride(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b);
  // The world position of a bone through its record; false when it does not resolve.
  bool GetBoneWorldPosition(const VString& bone, hkvVec3& position);
  // The record of a bone name (any letter case); null when none.
  tagBONE_INFO* FindBoneRecord(const VString& bone);
  // The third step of the frame: the debug drawings whose switches are on.
  void RenderDebugDrawings();
  // Each hit sphere whose bone is found shows as a sphere record "<name>_<id>_<bone>".
  void RenderHitSpheres();

  uint32_t m_dwObjectIndex = 0;
  int32_t m_iResourceIndex = 0;
  uint8_t m_byLevel = 1;
  uint8_t m_byNation = 0;
  uint8_t m_byCollisionLayer = 20;
  uint8_t m_byCollisionGroup = 0;
  uint8_t m_byFixedMotionDelta = 0;
  float m_fCapsuleRadius = 10.0f;
  float m_fCapsuleHeight = 170.0f;
  int32_t m_iChatPos[2] = {0, 0};
  float m_fNameHeight = 0.0f;
  int32_t m_iNamePos[2] = {0, 0};
  uint8_t m_byPickType = 0;
  int32_t m_iLinkEffectID = -1;
  uint32_t m_dwCellID = 0xFFFFFFFFu;
  float m_fDieDelayTime = -1.0f, m_fDieDelayMaxTime = -1.0f, m_fDieFadeTime = -1.0f;
  uint32_t m_dwHitID = 0xFFFFFFFFu;
  uint32_t m_dwTargetID = 0xFFFFFFFFu;
  float m_fDamageEffectRate = 0.0f;
  E_DAMAGEEFFECT_TYPE m_eDamageEffectState = DAMAGEEFFECT_NONE;
  int32_t m_iMouseOverEffect = 0;
  float m_fEscapeDamage = 0.0f;
  int32_t m_iBuffCount[3] = {0, 0, 0};  // all, category 0, category 1
  int8_t m_chWeightRank = 5;
  uint8_t m_byDmgMotionFlag = 0;
  int32_t m_iMoving = 0;
  float m_fMoveSpeed = 300.0f;
  float m_fCalcMoveSpeed = 0.0f;
  uint8_t m_byMoveDirType = 0;
  hkvVec3 m_vMovement[2];
  tagMOVE_POS m_MovePos, m_PendingMovePos, m_MoveOffset;
  hkvVec3 m_vMoveObserverPos, m_vMoveObserverDir;
  std::list<tagMOVE_POS> m_PathList;
  float m_fExtraMoveX = 0.0f, m_fExtraMoveY = 0.0f, m_fExtraMoveTime = 0.0f, m_fExtraMoveDuration = 0.0f;
  uint8_t m_byExtraMoveFlag = 0;
  int32_t m_iDamageMove = 0;
  float m_fSlowTime = 0.0f, m_fSlowSpeed = 1.0f, m_fNormalAnimSpeed = 1.0f;
  int32_t m_iSlowMovementState = -1;
  int16_t m_sMotionClass = 1;
  int16_t m_sHitStatus = 0;
  int16_t m_sDownHitStatus = 7;
  int32_t m_iAnimationIdx = -1;
  float m_fCurSeqTime = 0.0f, m_fCurSeqPos = 0.0f;
  hkvVec3 m_vSeqMotionOffset;
  const VAnimationInfo* m_pCurMotionEvent = nullptr;
  int32_t m_iCurSkillTableIdx = 0;
  VString m_sCurActionTriggerName;
  // The sequence-change notices being raised, on the stack of ChangeActionTrigger; the
  // innermost first.
  struct SequenceNotice {
    const IVisCallbackDataObject_cl* m_pData;
    bool m_bSuperseded;
    SequenceNotice* m_pOuter;
  };
  SequenceNotice* m_pSequenceNotices = nullptr;
  float m_fReactionRate = 1.0f;
  float m_fJumpSpeed = 0.0f;
  float m_fFlyYaw = 0.0f;
  int32_t m_iLanded = 1;
  int32_t m_iFlyingTestFrame = 0, m_iFlyingTestResult = 0;
  int32_t m_iOnGround = 1;
  float m_fGroundPosZ = 0.0f;
  int32_t m_iCollisionHold = 0;
  uint8_t m_byMoveingInFly = 0;
  float m_fHitDownValue = 0.0f;
  hkvVec3 m_vCreatePos, m_vSaftyPos;
  // Base-bone shake.
  float m_fShakeYaw = 0.0f;
  hkvVec3 m_vShakeOffset;
  float m_fShakeDuration = 0.0f, m_fShakeElapsed = 0.0f, m_fShakeLimit = 0.0f, m_fShakeDistance = 0.0f;
  uint8_t m_byShakeTwoWay = 0;
  CEquipItem* m_pEquip = nullptr;
  uint8_t m_byDefenseDisable = 0;
  float m_fSkillCoolDownRate = 0.0f;
  int32_t m_iIgnoreSkillCost = 0;
  float m_fDawnCostDownRate = 0.0f;
  uint8_t m_byDefenseType = 0;
  uint8_t m_byRestoreDefenseType = 4;
  VString m_sModelPath, m_sAnimationPath, m_sTableIDString;
  float m_fGlobalAlpha = 1.0f;
  float m_fOutlineThickness = 0.012f;
  hkvVec3 m_vOutlineColor;
  int32_t m_iCollisionEnabled = 0;
  float m_fCollisionRetryTimer = 0.0f, m_fCollisionRetryValue = 0.0f;
  bool m_bShowHitCollision = false, m_bShowCapsuleRadius = false;
  float m_fHitCylinderRadius = 0.0f, m_fHitCylinderHeight = 0.0f;
  RecordList<tagHIT_COLLISION> m_HitCollisions;
  std::vector<VString> m_TraceBoneNames;
  int32_t m_iInvincibleActor = 0;
  uint32_t m_dwImmunityStatus = 0;
  uint32_t m_dwHitEffectStatus[2] = {0, 0};
  std::map<int32_t, tagMESH_ATTACHMENT> m_MeshAttachments;
  VString m_sAskedBone;  // AskBoneOverride
  bool m_bAskingBone = false;
  struct FilterData {
    int32_t a, b, c;
  };
  std::map<int32_t, FilterData> m_FilterData;
  int32_t m_iForcedHitKind = 0;
  float m_fForcedHitTime = 0.0f;
  uint8_t m_byAttackSlot[ATTACK_SLOTS] = {};
  uint8_t m_byAttackerCount = 0;
  uint8_t m_byTargetDestPos = 255;
  bool m_bScreenEffect[SCREEN_EFFECT_COUNT] = {};
  bool m_bBackgroundDark = false;
  VString m_sGizmoBoneName;
  int32_t m_iSectorID = -1;
  double m_dMaxSuperArmorGage = 0.0, m_dCurSuperArmorGage = 0.0;
  int16_t m_sRandomShootDir[2] = {0, 0};
  bool m_bOutlineRendering = true;
  bool m_bAnimationDataMissing = false;
  bool m_bWorldSpaceSequence = false;
  int32_t m_iRandomTrapIndex = 0;
  uint32_t m_dwWrongPosTick = 0;  // the engine timer's tick count at the last pop
  hkvVec3 m_vWrongPosLast, m_vWrongPosPending;
  hkvVec3 m_vTracePos;
  float m_fTraceValue[2] = {0.0f, 0.0f};
  int32_t m_iTraceAnimKey = -1;
  uint8_t m_byTraceState = 0;
  int16_t m_sTraceSubState = 0;
  int32_t m_iTraceStateValue[6] = {};  // A, M, R, P, G, W
  float m_fTraceFuzzyValue[4] = {};    // A, M, R, P
  hkvVec3 m_vTraceTargetPoint, m_vTraceMovePoint;
  std::vector<hkvVec3> m_TraceTrapPoints;
  std::vector<int32_t> m_TraceHostInts;
  std::vector<float> m_TraceHostFloats;
  float m_fTraceExpiry = 0.0f;
  float m_fShowRadius = 0.0f;
  float m_fDiscardTime = -1.0f, m_fDiscardElapsed = 0.0f, m_fDiscard = 0.0f;
  // Records leave the lists before they are deleted.
  RecordList<SDelayedProjectile> m_DelayedProjectiles;
  VPublicTransport_cl m_PublicTransportPath;
  uint8_t m_byHostFlag = 0;
  bool m_bHideAwakenSubWeapon = false;
  uint8_t m_byParticleVisibleLevel = 0;
  RecordList<SContinuousMelee> m_ContinuousMelee;
  // The two large tables last: the members every frame touches stay close together.
  tagBUFF_STATE m_BuffStatus[MAX_BUFF];
  CActionBuffer m_ActionBuffer;
};

// Shared storage of the host, never read or written by the library.
V_EXPORT extern int g_iReactMotion[100];
V_EXPORT extern uint8_t g_byAttackTargetHitPart[100];
V_EXPORT extern double g_dCurSuperArmorGage[100];
V_EXPORT extern uint8_t g_byDefenceType[100];
V_EXPORT extern float g_fAttackTargetFlySpeed[100];
V_EXPORT extern int g_nAttackTargetAttrDamage[100];
V_EXPORT extern int g_nAttackTargetDamage[100];
V_EXPORT extern uint8_t g_bAttackTargetDamageFlag[100];
V_EXPORT extern uint8_t g_bAttackTargetReactionType[100];
V_EXPORT extern uint32_t g_dwAttackTarget[100];
V_EXPORT extern hkvVec3 g_vAttackTargetExtraMove[100];
