// The component that shows a character's animation effects. It holds the
// character's particle-event data (filled through the cache of
// VCharacterParticleComponentManager from the file its m_strParticleEventFile
// property names), listens to the character's animation changes (hub member 0),
// creates the game particles of the new animation's events, and every frame shows
// each object when the animation reaches its start time, fades or removes it at
// its end time, removes dead objects, and restarts the timed events when a looping
// animation wraps around. The events of "AnimationOfAll" last for the component's
// whole life.
//
// Besides, it keeps extra particles that other code registers with a show time,
// pairs of condition effects (a start effect while the character plays given
// animations or for a minimum time, then an end effect), and the visibility of all
// of them with the character, in cut scenes and on death.
//
// Showing, hiding, placing and making objects calls out (a host's component on an object
// hears it move or its effect go, the character's overrides answer): every public
// operation and handler that calls out holds the component for its length (one
// VCallOutScope at its entry) and ends once the component was taken off its owner
// meanwhile, or its lists were taken down or filled anew (docs/call-outs.md).
//
// Methods by concern: VCharacterParticleComponent.cpp (life, the animation change,
// the frame update), ..._Extra.cpp (extra and condition particles, visibility).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VDispatch.h"
#include "Base/VInPlaceList.h"
#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Components/CharacterParticle/CharacterParticleDataManager.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VWeakRef.h"

class CMover;
class GameParticle_cl;
class VisParticleGroupCollection_cl;
class VisSkeletalAnimControl_cl;
struct VSequenceConditionParticle_t;

class V_EXPORT VCharacterParticleComponent : public IVObjectComponent, public IVisCallbackHandler_cl {
 public:
  // An object other code registered, shown at its time.
  struct ExtraEntry {
    VWeakRef<GameParticle_cl> m_Object;
    float m_fShowTime = 0.0f;
    float m_fSecondValue = 0.0f;  // stored, not used
    bool m_bStarted = false;
  };
  // A start effect that lasts while one of four animations plays or for a time, then an end effect.
  struct ConditionEntry {
    VWeakRef<GameParticle_cl> m_StartEffect;
    VWeakRef<GameParticle_cl> m_EndEffect;
    VString m_sAnimationName[4];
    float m_fAccumulatedTime = 0.0f;
    float m_fDuration = 0.0f;
  };

  // szFile: the particle-event file; null gives a component without a valid file.
  explicit VCharacterParticleComponent(const char* szFile = nullptr);
  ~VCharacterParticleComponent() override;

  // ------------------------------------------------------------ engine component
  void Serialize(VArchive& ar) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  // Creates the "AnimationOfAll" objects, once.
  virtual void PostInit();
  virtual void DebugOut(int& iLine);
  // Hub member 0: the owner's animation change.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // ------------------------------------------------------------ life
  void Init();
  void Deinit();
  void ResetAnimControl();
  // The frame update (the manager calls it every frame).
  void Update();

  // ------------------------------------------------------------ the animation's events
  void ClearAllParticles();
  void UpdateParticleEventList(const char* szAnimation, float t, bool bTimedOnly);
  void ClearParticleObject(GameParticle_cl* pObject);
  void ClearAlwaysContainerData(bool bForce);
  void UpdateAlwaysContainerData(uint32_t oldMask, uint32_t newMask);
  bool GetParticleDataList(const char* animation, std::vector<VCharacterParticleDataInfo_t>& out) const;
  int SetParticleDataList(const char* animation, const std::vector<VCharacterParticleDataInfo_t>& list);
  void ResetParticleDataManager(const CharacterParticleDataManager* pOther);
  VString GetParticleEventFileName() const { return m_strParticleEventFile; }
  void SetChangeInfoFile(const char* szFile) { m_sChangeInfoFile = szFile ? szFile : ""; }
  const VString& GetChangeInfoFile() const { return m_sChangeInfoFile; }

  // ------------------------------------------------------------ extra and condition particles
  void RegisterExtraParticle(GameParticle_cl* pObject, float fShowTime, float fSecondValue);
  void UnRegisterExtraParticle(uint32_t handle);
  GameParticle_cl* GetRegisterdExtraParticle(uint32_t handle) const;
  void ThinkExternalParticleObject(GameParticle_cl* pObject, float t);
  void ResetExtraParticleList();
  void RegisterExtraParticle(const VSequenceConditionParticle_t* pRequest);
  void ResetSequenceConditionParticleList();
  GameParticle_cl* FindParticleObject(uint32_t handle) const;

  // ------------------------------------------------------------ visibility
  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool b) { m_bVisible = b; }
  void SetVisibleLevel(uint8_t level) { m_byVisibleLevel = level; }
  uint8_t GetVisibleLevel() const { return m_byVisibleLevel; }
  void SetPostProcessEffect(int bits) { m_iPostProcessMask |= bits; }
  void RemovePostProcessEffect(int bits) { m_iPostProcessMask &= ~bits; }
  int GetPostProcessEffect() const { return m_iPostProcessMask; }
  // A distance that is not a finite number is refused (the former one stays).
  void SetForcedFarClipDist(float f) {
    if (std::isfinite(f)) m_fForcedFarClipDist = f;
  }
  float GetForcedFarClipDist() const { return m_fForcedFarClipDist; }
  void SetParticleVisible(bool bVisible, bool bForce, bool bKeepDeadHidden, uint8_t level);
  void SetParticleVisibleByCutScene(bool bVisible);
  void NotifyEntityDied();
  void NotifyBoneChanged();
  void NotifyRotationChanged();
  void GetPreviewParticleList(VisParticleGroupCollection_cl& out) const;

  // ------------------------------------------------------------ state (tests, debug output, the host)
  const CharacterParticleDataManager& GetData() const { return m_Data; }
  CharacterParticleDataManager& GetData() { return m_Data; }
  const VString& GetCurrentSequenceName() const { return m_strCurrentSequenceName; }
  float GetCurrentAnimationLength() const { return m_fCurrentAnimationLength; }
  float GetLastAnimationTime() const { return m_fLastAnimationTime; }
  bool IsPostInitDone() const { return m_bPostInitDone; }
  // Objects still alive in each list.
  int GetObjectCount() const;
  int GetAlwaysObjectCount() const;
  int GetHidingObjectCount() const;
  GameParticle_cl* GetObject(int i) const;
  GameParticle_cl* GetAlwaysObject(int i) const;
  int GetPendingTriggerCount() const;  // entries that hold a record
  int GetShownTriggerCount() const { return (int)m_ShownTriggers.size(); }
  const std::vector<VParticleTriggerInfo_t*>& GetPendingTriggers() const { return m_PendingTriggers; }
  const VInPlaceList<VParticleTriggerInfo_t*>& GetShownTriggers() const { return m_ShownTriggers; }
  const VInPlaceList<ExtraEntry>& GetExtraEntries() const { return m_ExtraEntries; }
  const std::vector<ConditionEntry>& GetConditionEntries() const { return m_ConditionEntries; }
  CMover* GetOwnerMover() const;

  V_DECLARE_SERIAL(VCharacterParticleComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VCharacterParticleComponent)

  // Editor properties.
  VString m_strParticleEventFile;
  VString m_strCurrentSequenceName;

 private:
  // One operation that calls out: it holds the component and tells whether the component was
  // taken off its owner meanwhile (IsTakenAway). The private steps below are given their
  // entry's scope and end there as well; an object they hold in hand when the component was
  // taken off goes at once (removed), since no list keeps it any more.
  using CallOut = VCallOutScope<VCharacterParticleComponent>;

  // Hides one object: removed at once when its Hide is immediate, else it fades on the hiding list.
  void HideObject(const CallOut& scope, GameParticle_cl* pObject);
  // Its object hidden, or removed once the component was taken off during the hide.
  void HideOrKeepFading(const CallOut& scope, GameParticle_cl* pObject);
  void ClearObject(const CallOut& scope, GameParticle_cl* pObject);
  // Runs tell on an object that has left the lists (calls out) and removes the object after it,
  // also when tell throws (the exception goes on): nothing would let it go later.
  static void TellThenRemove(GameParticle_cl* pObject, void (*tell)(GameParticle_cl*));
  // Takes the object out of the animation's objects (weak entries of it and of gone objects).
  void TakeFromObjects(const GameParticle_cl* pObject);
  GameParticle_cl* FindAnimationObject(uint32_t handle) const;
  // The walks below show, hide and move objects, which may reach the host (a prefab's
  // entities, the character's overrides, what hears an object's move): each answers false
  // when the component was taken off, or its lists were taken down or filled anew meanwhile
  // (m_iListChanges), and ends there.
  //
  // The clean-ups among them (ClearAnimationTriggersAndObjects, ClearAlwaysObjects,
  // EmptyHidingList, ResetExtras) walk their lists in place (Base/VInPlaceList.h): each takes
  // out what was listed when it began, one by one, each just before its call out, and answers
  // false once the component was taken off meanwhile (it was torn down with the rest).
  bool ClearAnimationTriggersAndObjects(const CallOut& scope);
  bool HideObjectsReleasedOnSequenceChange(const CallOut& scope);
  bool EmptyHidingList(const CallOut& scope);
  bool ClearAlwaysObjects(const CallOut& scope, bool bForce);
  bool ResetExtras(const CallOut& scope);
  // The pending records go back to the pool; with bHideObjects their unshown objects are hidden.
  bool ReleasePendingTriggers(const CallOut& scope, bool bHideObjects);
  bool ShowTriggeredObject(const CallOut& scope, GameParticle_cl* pObject);
  bool UpdateExtraAndConditionParticles(const CallOut& scope, float t);
  bool MakeEventObjects(const CallOut& scope, const char* szAnimation, float t, bool bTimedOnly);
  bool AttachConditionEffect(const CallOut& scope, GameParticle_cl* pObject, const VSequenceConditionParticle_t& r, const hkvQuat& rotation);
  void LoadData();
  // Replaces the data (replace empties and fills it) without emptying its pool under a
  // record still held: every held record is given back first and taken again, with the
  // same contents, from the new pool afterwards.
  void ReplaceData(const std::function<void()>& replace);
  // Ends a shown object as its end time does: faded out when it fades, else cleared.
  void EndShownObject(const CallOut& scope, GameParticle_cl* pObject);
  // At the wrap of a looping animation: the shown objects of the pass just ended whose
  // end time the pass did not reach end now, and their records go back.
  bool EndUnreachedShownTriggers(const CallOut& scope);

  // Counts the times the lists were taken down or filled anew, and the frame updates: a walk
  // that finds it changed after a call out touches the lists no more (they are other lists now).
  uint32_t m_iListChanges = 0;
  bool m_bVisible = true;
  VString m_sChangeInfoFile;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spAnimControl;
  float m_fCurrentAnimationLength = 0.0f;
  float m_fLastAnimationTime = 0.0f;
  VGameParticleList m_Objects;
  VGameParticleList m_AlwaysObjects;
  VGameParticleList m_HidingObjects;
  VInPlaceList<ExtraEntry> m_ExtraEntries;
  std::vector<ConditionEntry> m_ConditionEntries;
  std::vector<VParticleTriggerInfo_t*> m_PendingTriggers;
  std::vector<VParticleTriggerInfo_t*> m_AlwaysTriggers;
  VInPlaceList<VParticleTriggerInfo_t*> m_ShownTriggers;
  CharacterParticleDataManager m_Data;
  int m_iPostProcessMask = 0;
  bool m_bPostInitDone = false;
  float m_fForcedFarClipDist = 0.0f;
  uint8_t m_byVisibleLevel = 0;
  VWeakRef<VisBaseEntity_cl> m_Owner;
};
