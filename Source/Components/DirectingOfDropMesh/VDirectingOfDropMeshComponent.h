// Animates a dropped item's mesh through its phases: the drop ("Drop_Start", once),
// lying on the ground ("Drop_Loop", looping) and the pickup ("Drop_End", once). The
// host calls the phase operations; the component moves from the drop to lying by
// itself when the drop animation ends, and tells the owner each new phase by an
// engine message (1 dropping, 2 on the ground, 4 picked up).
#pragma once

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/IVObjectComponent.h"

enum VDropStatus_e { DROP_STATUS_NONE = 0, DROP_STATUS_DROPPING = 1, DROP_STATUS_ONGROUND = 2, DROP_STATUS_PICKUP = 4 };

class V_EXPORT VDirectingOfDropMeshComponent : public IVObjectComponent, public IVisAnimEventListener_cl {
 public:
  static constexpr const char* DEFAULT_ANIMATION_FILE = "Item/DropCommon/Drop_Common_01.anim";
  static constexpr float DEFAULT_DROP_TIME = 0.01f;
  static constexpr float DEFAULT_PICKUP_TIME = 0.67f;

  explicit VDirectingOfDropMeshComponent(int iComponentFlags = 0);
  ~VDirectingOfDropMeshComponent() override;

  void SetAnimationFile(const char* szFile) { m_sAnimationFile = szFile ? szFile : ""; }
  void SetDefaultAnimationFile() { m_sAnimationFile = DEFAULT_ANIMATION_FILE; }
  const char* GetAnimationFile() const { return m_sAnimationFile.AsChar(); }

  // Each phase operation acts only from the status before it.
  void DoDrop(bool bPlayAnim);
  void DoDropped();
  void DoPickup(bool bPlayAnim);
  VDropStatus_e GetStatus() const { return m_eStatus; }
  bool IsPlayingAnim() const { return m_bPlayAnim; }
  float GetDropTime() const { return PhaseTime("Drop_Start", DEFAULT_DROP_TIME); }
  float GetPickupTime() const { return PhaseTime("Drop_End", DEFAULT_PICKUP_TIME); }
  VisSkeletalAnimControl_cl* GetAnimControl() const { return m_spControl.GetPtr(); }
  VisAnimSequenceSet_cl* GetSequenceSet() const { return m_spSequenceSet.GetPtr(); }
  // How many owners components of this class were given (it names their end events).
  static int GetOwnerAssignmentCount();

  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void Serialize(VArchive& ar) override;
  void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) override;

  V_DECLARE_SERIAL(VDirectingOfDropMeshComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VDirectingOfDropMeshComponent)

 private:
  // Plays the phase's animation (flags as given) and listens to it; false when none started.
  bool PlayPhase(VDropStatus_e status, int iFlags);
  float PhaseTime(const char* szSequence, float fDefault) const;

  VString m_sAnimNames[6];
  VDropStatus_e m_eStatus = DROP_STATUS_NONE;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spControl;
  bool m_bPlayAnim = true;
  VString m_sAnimationFile;
  VSmartPtr<VisAnimSequenceSet_cl> m_spSequenceSet;
};
