// The component that connects a character to its action data: it loads the
// action data of its trigger file (".adf", served by the engine's
// "VActionResourceManager"), numbers the attack judgements, collects the
// monsters that summons will need, and on every animation change of its
// character (hub member 0) sets the character's filter state, resets its attack
// scopes and sampling data, and turns the triggers and the sound events of the
// new animation into timed records of the character's action queue.
//
// Its methods are split by concern: AnimationTriggerDetectorComponent.cpp (life,
// action data, the animation change), ..._Records.cpp (the records of triggers
// and sound events), ..._Scopes.cpp (the attack scopes).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Components/AnimationTriggerDetector/SGroupID.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VWeakRef.h"

class ActionTrigger;
class CMover;
class VActionData;
class VAnimationInfo;
struct FmodEventInfo;

class V_EXPORT AnimationTriggerDetectorComponent : public IVObjectComponent, public IVisCallbackHandler_cl {
 public:
  // The character status bit that keeps an animation's sound events out of its queue.
  enum { STATUS_NO_SOUND_RECORDS = 0x40000 };
  // The animation mode that clears the character's queue when the animation starts.
  enum { ANIMATION_MODE_CLEAR_QUEUE = 2 };

  // name: the trigger file without ".adf"; null gives a component without a valid file.
  explicit AnimationTriggerDetectorComponent(const char* name = nullptr);
  ~AnimationTriggerDetectorComponent() override;

  // ------------------------------------------------------------ engine component
  void Serialize(VArchive& ar) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;

  // ------------------------------------------------------------ the class's own operations, in their order
  virtual void BuildActionBuffer(const VAnimationInfo* pAnimation);
  virtual void BuildSoundActionBuffer(const char* animationName, bool visible);
  virtual void LoadSoundActionFile(const VAnimationInfo* pAnimation);
  virtual ActionTrigger* GetActionData(int16_t kind, int index, const char* animationName);
  virtual const VAnimationInfo* GetSequenceOnActiveAnimationTriggerFile(const char* animationName);

  // Hub member 0 (the character's animation change) and member 32 (a sound table goes).
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // ------------------------------------------------------------ life and action data
  void Init();
  void DeInit();
  const char* GetTriggerFile() const { return m_sTriggerFile.AsChar(); }
  VString GetTriggerFileName() const { return m_sTriggerFile; }
  VActionData* GetActionDataResource() const;
  CMover* GetOwnerMover() const { return m_Owner.Get(); }

  // ------------------------------------------------------------ filters
  // The seven values of a sequence change: skill level, charge step, combat type,
  // divergence value, promotion level, bit set, index.
  void SetFiltering(int a, int b, int c, int d, int v, int e, int f);
  // True when an item with these filter words is filtered out by the current state.
  bool IsFiltering(uint32_t w1, uint32_t w2, uint32_t w3) const;
  uint32_t GetFilterMask(int i) const { return i >= 0 && i < 3 ? m_dwFilterMask[i] : 0; }
  int GetPromotionLevel() const { return m_iPromotionLevel; }

  // ------------------------------------------------------------ queries
  VString GetSoundProjectName() const;
  FmodEventInfo* GetSoundTable() const { return m_pSoundTable; }
  ActionTrigger* RetrieveEvent(int16_t kind, int index, const VAnimationInfo* pAnimation);
  ActionTrigger* GetFilteredEvent(int16_t kind, int index, const VAnimationInfo* pAnimation);
  ActionTrigger* GetAttackEvent(uint32_t number) const;
  int GetAttackEventCount() const { return (int)m_AttackJudgments.size(); }
  int GetActionEventListByType(int16_t kind, std::vector<ActionTrigger*>& out);
  // Fills the groups of the animation's attack judgements and draws the chosen one of each.
  void MakeGroupFilteringData(CMover* pCharacter, const VAnimationInfo* pAnimation, std::map<int, SGroupID>& groups);

  // The monsters that the summons of every initialised component need, without repeats.
  static bool GetPreloadSummonMobList(std::vector<uint32_t>& out);
  static void OnBeforeSceneChange();

  // ------------------------------------------------------------ attack scopes
  void BuildScopeObject(ActionTrigger* pTrigger, int n, bool noLinger, float radius);
  void BuildScopeObject(ActionTrigger* pTrigger, const hkvVec3& position, float yaw, int n, bool noLinger, float radius);
  static void BuildExtraScopeObject(const hkvVec3& position, float yaw, ActionTrigger* pTrigger, CMover* pCharacter);
  static void BuildExtraScopeObjectForTrap(const hkvVec3& position, float yaw, ActionTrigger* pTrigger, CMover* pCharacter, int n);
  // The key text of a judgement's scope of a character: name and identifier, with n between them when it is not 0.
  static VString ScopeKey(const ActionTrigger* pTrigger, int n, const CMover* pCharacter);
  // Shows the pending scopes whose time the character's animation has passed (every frame).
  void UpdatePendingScopes();
  const std::vector<int32_t>& GetPendingScopes() const { return m_PendingScopes; }
  VisMeshBufferObject_cl* GetLastShownScope() const { return m_LastShownScope.Get(); }

  V_DECLARE_SERIAL(AnimationTriggerDetectorComponent, V_EXPORT)
  V_DECLARE_VARTABLE(AnimationTriggerDetectorComponent)

  // Editor properties.
  BOOL OnReload = FALSE;
  VString TriggerFile;

 private:
  // Takes the held action data (and everything that points into it) away.
  void ReleaseActionData();
  // Holds the manager's action data of the trigger file in use (the old one goes).
  void HoldActionData();
  // The record(s) of one trigger (its kind's row of the record table).
  void AddTriggerRecords(CMover* pOwner, ActionTrigger* pTrigger);
  void AddPendingScope(int id);
  // The scope of a judgement, a sector at the place when one is given.
  void BuildScope(ActionTrigger* pTrigger, const hkvVec3* pPosition, float placeYaw, int n, bool noLinger, float radius);

  VString m_sTriggerFile;
  VSmartPtr<VActionData> m_spActionData;
  VWeakRef<CMover> m_Owner;
  uint32_t m_dwFilterMask[3] = {0, 0, 0};
  int32_t m_iPromotionLevel = 0;
  VWeakRef<VisMeshBufferObject_cl> m_LastShownScope;
  std::vector<int32_t> m_PendingScopes;
  std::map<uint32_t, ActionTrigger*> m_AttackJudgments;
  FmodEventInfo* m_pSoundTable = nullptr;  // the loader's, not owned; dropped when it goes (member 32)
};
