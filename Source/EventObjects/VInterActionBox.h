// An interaction box: an object the player can use, found by its object key. The
// host gives it a rendered particle effect or prefab (InitRenderingObject), shows
// and hides it, plays animations on it through a directing component, shows an
// "enabled" effect while the box is enabled and times a running action.
#pragma once

#include "Base/VString.h"
#include "EnginePlugin/VPrefab.h"
#include "EventObjects/VEventBox.h"
#include "Plugin/VMakerOfParts.h"

class VDirectingOfEntityComponent;
class VisParticleEffect_cl;
class VisSkeletalAnimControl_cl;

// The interaction state bits (separate from the event-object state).
typedef int mInterActionBoxState;

// What the box renders.
enum eInterActionBoxRenderingType {
  eInterActionBoxRenderingType_None = 0,
  eInterActionBoxRenderingType_Particle = 1,
  eInterActionBoxRenderingType_Prefab = 2
};

class VInterActionBox : public VEventBox, public VMakerOfParts<VInterActionBox> {
 public:
  // Interaction state bit of a running timed action.
  static constexpr mInterActionBoxState INTERACTION_STATE_ACTION = 2;
  // Event-object state bit of a disabled box (no "enabled" effect).
  static constexpr mEventObjectState STATE_DISABLED = 2;

  explicit VInterActionBox(const char* szUnused = nullptr);
  ~VInterActionBox() override;

  // The common part, then every field of the record (VInterActionBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  // The record's m_sObjectKey is the entity's object key.
  void FillRecord(VEventObjectInfo& info) override;

  // What a batch load gives a box it finds placed in the scene (the record's data, then the
  // placing for the level), taken before the load touches the box: a load that does not hold
  // puts the box back as it found it. Putting back moves the entity last (its move is heard).
  struct FoundState {
    int32_t m_iID = 0;
    int32_t m_iGenerateID = 0;
    hkvVec3 m_vPos, m_vSize, m_vRotate, m_vPosTopLeft, m_vPosBottomRight;
    float m_fRotation = 0.0f;
    hkvVec3 m_vPosition, m_vOrientation;
    int m_iTraceAccuracy = 0;
    unsigned int m_iVisibleBitmask = 0;
    unsigned int m_iRememberedVisibleBitmask = 0;
    hkvVec4 m_Planes[6];
    int m_iInteractionID = 0;
    VString m_sObjectKey;  // the field
    VString m_sEntityKey;  // the entity's object key
  };
  FoundState GetFoundState() const;
  void PutBack(const FoundState& state);

  int GetInterActionID() const { return m_iInteractionID; }

  // A box on its way out (Plugin/VMakerOfParts.h) makes nothing: InitRenderingObject answers
  // false, and no "enabled" effect or directing component is made; what was being made when
  // it set out on its way goes at once.
  using VMakerOfParts<VInterActionBox>::IsOnItsWayOut;

  // Sets up what the box renders and how it is used. False, before the box is shown
  // and its range set, when the effect file or prefab cannot be loaded, and when a
  // prefab's entity took the box away while it was made (removed it, or released the
  // last reference to it): the box then records nothing, and what was made goes at once.
  // False, with nothing made, for a box on its way out.
  bool InitRenderingObject(eInterActionBoxRenderingType eType, const char* szFileName, bool bShow, bool bEnableEffect, int iValue,
                           float fMaxActiveRange, int iRunCount, float fActionTime);
  void Show(bool bShow);
  bool IsShow() const { return m_bShow; }
  // Stores the "enabled" effect; it is made at the next state change.
  void InitEnableEffect(const char* szFileName, float fValue, const hkvVec3& vOffset, const hkvVec3& vOrientation);
  // Starts the timed action (interaction state bit 2) from 0 seconds.
  void StartAction();
  // Advances the timed action and keeps the trace box on the mesh; the scene manager
  // calls it for every interaction box every frame in the game.
  void Tick(float fSeconds);
  // Frames the box has been advanced since it was created.
  int GetTickCount() const { return m_iTickCount; }

  // Animations through the box's directing component (made when missing, but not for a box
  // on its way out).
  void PlayAnimation(const char* szName, int iFlags, bool bDirect);
  VisSkeletalAnimControl_cl* GetAnimControl() const;
  int GetAnimationFlag() const;
  void SetAnimationFlag(int iFlags);
  bool IsPlayComplete() const;

  // The interaction state (the event-object state is VEventObject's).
  void AddState(mInterActionBoxState bits) { m_iInterActionState |= bits; }
  void DeleteState(mInterActionBoxState bits) { m_iInterActionState &= ~bits; }
  mInterActionBoxState CheckState(mInterActionBoxState bits) const { return m_iInterActionState & bits; }
  mInterActionBoxState GetInterActionState() const { return m_iInterActionState; }

  // Creates, shows or releases the "enabled" effect after the event-object state changed.
  void OnStateChanged() override;

  eInterActionBoxRenderingType GetRenderingType() const { return m_eRenderingType; }
  VisParticleEffect_cl* GetRenderedEffect() const;
  VisParticleEffect_cl* GetEnableEffect() const;
  const VPrefabInstanceInfo& GetPrefabInstanceInfo() const { return m_PrefabInstance; }
  float GetMaxActiveRange() const { return m_fMaxActiveRange; }
  int GetRunCount() const { return m_iRunCount; }
  int GetCurrentRunCount() const { return m_iCurrentRunCount; }
  void SetCurrentRunCount(int iCount) { m_iCurrentRunCount = iCount; }
  float GetActionTime() const { return m_fActionTime; }
  float GetActionElapsed() const { return m_fActionElapsed; }
  float GetEnableEffectValue() const { return m_fEnableEffectValue; }

  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  // The property m_sObjectKey edits the entity's object key (the key batch loading searches).
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void InitFunction() override;
  // Leaving the game: the rendered effect, the prefab's objects (last to first) and the
  // "enabled" effect go, and the box leaves the screen-focusing list. A box destroyed
  // without its de-init (held outside the game) lets go of them all the same.
  void DeInitFunction() override;

  V_DECLARE_SERIAL(VInterActionBox, )
  V_DECLARE_VARTABLE(VInterActionBox)

  int m_iInteractionID = 0;
  VString m_sObjectKey;

 private:
  VDirectingOfEntityComponent* GetDirecting() const;
  // The prefab's objects leave the scene, last to first.
  void ReleasePrefabInstances();
  void ReleaseRenderingObjects();

  int m_iTickCount = 0;
  mInterActionBoxState m_iInterActionState = 0;
  eInterActionBoxRenderingType m_eRenderingType = eInterActionBoxRenderingType_None;
  VSmartPtr<VisParticleEffect_cl> m_spRenderedEffect;
  VPrefabInstanceInfo m_PrefabInstance;
  int m_iValue1 = 0;
  int m_iValue2 = 0;
  float m_fMaxActiveRange = 0.0f;
  int m_iRunCount = 0;
  float m_fActionTime = 0.0f;
  int m_iCurrentRunCount = 0;
  float m_fActionElapsed = 0.0f;
  bool m_bShow = true;
  VString m_sEnableEffectFile;
  VSmartPtr<VisParticleEffect_cl> m_spEnableEffect;
  float m_fEnableEffectValue = 1.0f;
  hkvVec3 m_vEnableEffectOffset;
  hkvVec3 m_vEnableEffectOrientation;
};
