// The animation control of a character or an equipment part: its skeletal
// config, sequence set, transition state machine, the mixer tree for
// upper-body, damage and pitch blending, the head and arm look-at, and the
// registry that maps the game's animation keys to names and sequences.
//
// It is not an entity itself: a character has it as a base beside
// VisBaseEntity_cl, an equipment part derives from it. The owning entity is
// passed into the operations that need it: its mesh, animation config,
// skinning flag, position and rotation are used, the transition state machine
// becomes one of its components, and it listens to the animation events of
// every control made here (they arrive in its OnAnimationEvent and, by
// default, as the message VIS_MSG_EVENT). The engine advances the entity's
// animation config every frame.
#pragma once

#include <map>
#include <string_view>
#include <memory>
#include <utility>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Characters/tagANIM_INFO.h"
#include "Characters/tagBONE_INFO.h"

class VDynamicMesh;
class VisAnimConfig_cl;
class VisAnimFinalSkeletalResult_cl;
class VisAnimSequenceSet_cl;
class VisAnimSequence_cl;
class VisAnimLayerMixerNode_cl;
class VisAnimNormalizeMixerNode_cl;
class VisSkeletalAnimControl_cl;
class VTransitionStateMachine;
class VTransitionTable;
class IVisAnimEventListener_cl;
class IVisAnimResultGenerator_cl;
class VisBaseEntity_cl;
class CMover;

class V_EXPORT VAnimationEntity_cl {
 public:
  // Records are shared between entities that copy each other's maps; the last
  // holder frees them.
  typedef std::map<uint32_t, std::shared_ptr<tagANIM_INFO>> AnimInfoMap;
  typedef std::map<VString, uint32_t> AnimInfoKeyMap;
  typedef std::map<uint32_t, VString> AnimInfoStringMap;
  // Bone keys in the order of VString's own comparison; a key can also be looked up
  // as a text view or a C text without making a VString of it.
  struct BoneKeyLess {
    using is_transparent = void;
    bool operator()(const VString& a, const VString& b) const { return a.str() < b.str(); }
    bool operator()(const VString& a, std::string_view b) const { return std::string_view(a.str()) < b; }
    bool operator()(std::string_view a, const VString& b) const { return a < std::string_view(b.str()); }
    bool operator()(const VString& a, const char* b) const { return std::string_view(a.str()) < std::string_view(b ? b : ""); }
    bool operator()(const char* a, const VString& b) const { return std::string_view(a ? a : "") < std::string_view(b.str()); }
  };
  typedef std::map<VString, std::shared_ptr<tagBONE_INFO>, BoneKeyLess> BoneInfoKeyMap;

  static constexpr uint32_t INVALID_KEY = 0xFFFFFFFFu;
  static constexpr int MAX_HARDWARE_SKINNING_BONES = 61;

  VAnimationEntity_cl();
  virtual ~VAnimationEntity_cl();
  VAnimationEntity_cl(const VAnimationEntity_cl&) = delete;
  VAnimationEntity_cl& operator=(const VAnimationEntity_cl&) = delete;

  // Virtual operations.
  virtual void SetPitchBlendAnimation(int control, uint32_t key, int loop, float speed, float position);
  // Rotation that turns the head toward a world-space target: 1, or 0 with the
  // identity when the target lies outside the cone of limit degrees in front.
  virtual int GetHeadRotation(VisBaseEntity_cl* entity, const hkvVec3& target, hkvQuat& rotation, float limit);
  virtual int UpdateLookatHeadRotation(VisBaseEntity_cl* entity, float seconds);
  virtual int RestoreLookatHeadRotation(VisBaseEntity_cl* entity, float seconds);
  virtual int GetLookAtPosition(hkvVec3& target) { return 0; }
  virtual int GetArmRotation(VisBaseEntity_cl* entity, const hkvVec3& target, hkvQuat& rotation, float limit);
  virtual int UpdateLookatArmRotation(VisBaseEntity_cl* entity, float seconds);
  virtual float RestoreLookatArmRotation(VisBaseEntity_cl* entity, float seconds);

  // Set-up. The full set-up reads the sequence set (an ".anim" file, or the
  // animation list of the same name with ".xml"), builds the skeletal config,
  // chooses the skinning and builds the transition state machine.
  // The config alone: the entity's SetAnimConfig result, 0 without an entity,
  // a mesh or a skeleton.
  int SetupAnim(VisBaseEntity_cl* entity);
  int SetupAnim(const char* sequenceSetFile, const char* transitionFile, VisBaseEntity_cl* entity);
  void SetupAnimInput(unsigned char objectType, VisBaseEntity_cl* entity, unsigned char body);
  void InitValues();
  void ReleaseResource();
  void SetSequenceSet(VisAnimSequenceSet_cl* set);
  void SetTransitionTable(VTransitionTable* table);
  // Whether the last set-up chose skinning on the graphics hardware.
  bool UsesHardwareSkinning() const { return m_bHardwareSkinning; }

  AnimInfoMap& GetAnimInfoMap() { return m_AnimInfoMap; }
  AnimInfoKeyMap& GetAnimInfoKeyMap() { return m_AnimInfoKeyMap; }
  AnimInfoStringMap& GetAnimInfoStringMap() { return m_AnimInfoStringMap; }
  BoneInfoKeyMap& GetBoneInfoKeyMap() { return m_BoneInfoKeyMap; }
  void SetAnimInfoMap(const AnimInfoMap& map);  // adds the keys not present
  void SetAnimInfoKeyMap(const AnimInfoKeyMap& map) { if (&map != &m_AnimInfoKeyMap) m_AnimInfoKeyMap = map; }
  void SetAnimInfoStringMap(const AnimInfoStringMap& map) { if (&map != &m_AnimInfoStringMap) m_AnimInfoStringMap = map; }
  void SetBoneInfoKeyMap(const BoneInfoKeyMap& map) { if (&map != &m_BoneInfoKeyMap) m_BoneInfoKeyMap = map; }

  // Animation list and registry.
  bool ReadAnimationXMLDatas(const char* file);
  int RegisterAnimationListXML(int alternative);
  int RegisterAnimInfo(short type, short number, const char* name, int alternative);
  uint32_t GetAnimIndex(short type, short number, int alternative);
  uint32_t GetAnimIndex(const VString& name) const;
  uint32_t GetAnimIndex(const char16_t* name) const;
  const char* GetAnimName(uint32_t key) const;
  VisAnimSequence_cl* GetAnimSeq(uint32_t key);
  VisAnimSequence_cl* GetAnimSeq(short type, short number, int alternative);
  VisAnimSequence_cl* GetAnimSeq(const VString& name) const;
  const char* GetAnimFileName(const char* name) const;
  bool LoadSequence(const char* name);
  VisAnimSequence_cl* LoadSequence(const char* name, VString& unused, bool unused2);
  static unsigned short AnimKeyToMotion(uint32_t key) { return (unsigned short)(key / 1000); }
  static int IsFixedLoopAnim(uint32_t key);
  int GetEndOfAnimationType(const VString& name) const;
  int GetAnimBlendingType(const VString& name) const;
  const std::vector<std::pair<VString, VString>>& GetAnimationList() const { return m_AnimationList; }

  void SetFirstDynamicLoading(bool b) { m_byFirstDynamicLoading = b ? 1 : 0; }
  bool GetFirstDynamicLoading() const { return m_byFirstDynamicLoading != 0; }
  short GetRequestedType() const { return m_sRequestedType; }
  void SetAllowMissingSequence(bool b) { m_byAllowMissingSequence = b ? 1 : 0; }
  int GetRegistrationCounter() const { return m_iRegistrationCounter; }

  // Sequence control (nothing without a state machine).
  void ChangeAnimation(VSmartPtr<VisBaseEntity_cl> entity, const char* name, int play);
  void SetSequenceTime(float t);
  void SetCurrentSequenceTime(float time, int upper);
  void SetCurrentSequencePosition(float position, int upper);
  float GetCurrentSequenceTime() const;
  void SetCurrentSequenceFlags(int flags, int upper);
  void AddSequenceFlags(int flags);
  void RemoveSequenceFlags(int flags);
  void SetAnimSpeed(float speed, int unused = 0);
  float GetAnimSpeed() const { return m_fAnimSpeed; }
  void SetFrameSkip(float f);
  void AnimPause();
  void AnimPlay(bool resetTime);
  void ResetTransitionBlending();
  void RefreshAnimationMultiThread();
  VisAnimSequenceSet_cl* GetSequenceSet() const { return m_spSequenceSet.GetPtr(); }

  // Blending.
  void BlendInUpperBodyAnimation(float duration, const char* name, int loop, float speed, float position);
  void BlendOutUpperBodyAnimation();
  void SetPitchBlendAnimation(int control, const char* name, int loop, float speed, float position);
  void ClearPitchBlendAnimation() { m_iPitchActive = 0; }
  void UpdatePitchBlendWeight(float pitch);
  static VString GetPitchMotionName(const char* name, int high);
  int SetupPitchAnimation(const VString& name, float position, float speed);
  int SetupLookHeadAnimation(const VString& name, float position, float speed);
  VString GetUpperMotionName(const char* name, unsigned char direction, unsigned char& result) const;
  void UpperDamageAnimation(float time, const char* name);
  void UpperDamageAnimationClear();

  // Direct bone overrides.
  void TurnHead(const hkvQuat& rotation, uint32_t flags);
  void LookatArm(const hkvQuat& rotation);
  void ResetLookatArm();
  void SetBaseBoneMove(const hkvVec3& offset);

  // Engine objects, for the owner and tests.
  // The skeletal config this set-up made (the entity holds it as its animation config).
  VisAnimConfig_cl* GetSkeletalConfig() const { return m_spAnimConfig.GetPtr(); }
  VisAnimFinalSkeletalResult_cl* GetFinalResult() const { return m_pFinalResult; }
  VTransitionStateMachine* GetStateMachine() const { return m_spStateMachine.GetPtr(); }
  VTransitionTable* GetTransitionTable() const { return m_spTransitionTable.GetPtr(); }
  VisAnimLayerMixerNode_cl* GetLayerMixer() const { return m_pLayerMixer; }
  VisAnimNormalizeMixerNode_cl* GetPitchMixer() const { return m_pPitchMixer; }
  VisAnimNormalizeMixerNode_cl* GetUpperMixer() const { return m_pUpperMixer; }
  VisSkeletalAnimControl_cl* GetUpperControl(int i) const { return i == 0 || i == 1 ? m_spUpperControl[i].GetPtr() : nullptr; }
  VisSkeletalAnimControl_cl* GetDamageControl() const { return m_spDamageControl.GetPtr(); }
  VisSkeletalAnimControl_cl* GetPitchControl(int i) const { return i == 0 || i == 1 ? m_spPitchControl[i].GetPtr() : nullptr; }
  int GetActiveUpperInput() const { return m_iActiveUpperInput; }
  float GetUpperRemainTime() const { return m_fUpperRemainTime; }
  void SetUpperRemainTime(float t) { m_fUpperRemainTime = t; }
  float GetDamageTime() const { return m_fDamageTime; }
  void SetDamageTime(float t) { m_fDamageTime = t; }
  int IsPitchActive() const { return m_iPitchActive; }
  int GetPitchUpperInput(int i) const { return m_iPitchUpperInput[i & 1]; }
  int GetDamageUpperInput() const { return m_iDamageUpperInput; }
  int GetBaseBone() const { return m_iBaseBone; }
  int GetHeadBone() const { return m_iHeadBone; }
  int GetArmBone() const { return m_iArmBone; }
  const hkvQuat& GetHeadRotationState() const { return m_qHeadRotation; }
  const hkvQuat& GetArmRotationState() const { return m_qArmRotation; }
  bool IsHeadFresh() const { return m_iHeadFresh != 0; }
  bool IsArmFresh() const { return m_iArmFresh != 0; }

 protected:
  // The animation list of a sequence-set file: its ".anim" ending replaced by ".xml".
  static VString SequenceSetXmlName(const char* file);
  VSmartPtr<VisSkeletalAnimControl_cl> NewControl(VisBaseEntity_cl* entity);
  // The final result of the entity's anim config (this set-up's own without one).
  VisAnimFinalSkeletalResult_cl* FinalResultOf(VisBaseEntity_cl* entity) const;
  int LookRotation(int bone, const hkvMat3& basis, VisBaseEntity_cl* entity, const hkvVec3& target, hkvQuat& rotation, float limit);
  // Turns the head (or the arm) toward GetLookAtPosition by the rotation the
  // virtual GetHeadRotation (GetArmRotation) answers.
  int UpdateLookat(bool head, VisBaseEntity_cl* entity, float seconds);
  float RestoreLookat(int bone, hkvQuat& state, uint32_t& fresh, float rate, VisBaseEntity_cl* entity, float seconds);
  // Takes the state machine off its entity and drops it.
  void ReleaseStateMachine();
  VisSkeletalAnimControl_cl* TargetControl(int upper) const;

  VSmartPtr<VisAnimConfig_cl> m_spAnimConfig;
  VisAnimFinalSkeletalResult_cl* m_pFinalResult = nullptr;
  VSmartPtr<VisAnimSequenceSet_cl> m_spSequenceSet;
  VisAnimLayerMixerNode_cl* m_pLayerMixer = nullptr;
  VisAnimNormalizeMixerNode_cl* m_pPitchMixer = nullptr;
  VisAnimNormalizeMixerNode_cl* m_pUpperMixer = nullptr;
  VSmartPtr<VTransitionStateMachine> m_spStateMachine;
  int m_iActiveUpperInput = -1;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spUpperControl[2];
  VSmartPtr<VisSkeletalAnimControl_cl> m_spDamageControl;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spPitchControl[2];
  float m_fUpperRemainTime = 0.0f;
  int m_iPitchActive = 0;
  int m_iPitchUpperInput[2] = {-1, -1};
  int m_iDamageUpperInput = -1;
  float m_fDamageTime = 0.0f;
  VSmartPtr<VTransitionTable> m_spTransitionTable;
  // Upper-body bookkeeping of the character.
  uint8_t m_byUpperBodyState = 0;
  int m_iUpperBodyKey = -1;
  int m_iUpperBodyValue = 0;
  float m_fUpperBodyTimer = 0.0f;
  VisSkeletalAnimControl_cl* m_pCurrentControl = nullptr;
  VString m_sName;
  float m_fAnimSpeed = 1.0f;
  int m_iBaseBone = -1;
  int m_iHeadBone = -1;
  int m_iLookAxis = -1;
  float m_fHeadAngle[3] = {0, 0, 0};
  hkvMat3 m_mHeadBasis;
  hkvQuat m_qHeadRotation;
  uint32_t m_iHeadFresh = 1;
  int m_iArmBone = -1;
  hkvMat3 m_mArmBasis;
  hkvQuat m_qArmRotation;
  uint32_t m_iArmFresh = 1;
  AnimInfoMap m_AnimInfoMap;
  AnimInfoKeyMap m_AnimInfoKeyMap;
  AnimInfoStringMap m_AnimInfoStringMap;
  BoneInfoKeyMap m_BoneInfoKeyMap;
  uint8_t m_byFirstDynamicLoading = 0;
  short m_sRequestedType = -1;
  int m_iRegistrationCounter = 1;
  uint8_t m_byAllowMissingSequence = 0;
  std::vector<std::pair<VString, VString>> m_AnimationList;
  bool m_bHardwareSkinning = false;
  // Keeps the three mixers alive for as long as the members above point at them.
  VSmartPtr<IVisAnimResultGenerator_cl> m_spMixerKeep[3];
  // The character this is a base of (null for an equipment part): held across the calls
  // into its virtual operations, which a character's host may override.
  CMover* m_pCharacter = nullptr;
};
