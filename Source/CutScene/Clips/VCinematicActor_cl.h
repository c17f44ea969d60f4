// A model entity that designers place for cut scenes: it plays one animation by name
// (skeletal, vertex or morph), can follow a path of the scene over a fixed cycle time,
// applies its animation's motion delta itself and carries particle effects attached
// to its bones through its own character-particle component. The actor clips of the
// cut scenes drive its animation; the host and the script module use the same
// operations. Archive form: docs/formats/archive.md.
#pragma once

#include "Base/VCallback.h"
#include "Base/VVarTableRegistrar.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisPath_cl.h"

class VCharacterParticleComponent;

class V_EXPORT VCinematicActor_cl : public VisBaseEntity_cl, public IVisCallbackHandler_cl, public VMakerOfParts<VCinematicActor_cl> {
 public:
  // The archive data version written after the engine entity's own data.
  static constexpr uint8_t ARCHIVE_VERSION = 1;
  // The texts hold at most this many bytes; an archive text that is longer is refused.
  static constexpr int MAX_TEXT_LENGTH = 128;
  // The value InitFunction gives the model's user value.
  static constexpr int MESH_USER_VALUE = 128;
  // Skeletons with more bones than this leave "SkinningMode" read-only.
  static constexpr int MAX_SKINNING_MODE_BONES = 62;
  // The engine object flag that stops the path motion.
  static constexpr unsigned int OBJECTFLAG_NO_PATH_MOTION = 0x4;

  VCinematicActor_cl();
  ~VCinematicActor_cl() override;

  void Serialize(VArchive& ar) override;
  // Gives the actor its character-particle component when it has none (not to an actor on
  // its way out: Plugin/VMakerOfParts.h).
  void InitFunction() override;
  void DeInitFunction() override;
  void ThinkFunction() override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  // The scene was loaded: the path of PathKey is looked up again.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // Starts the named animation (AnimationName when the name is empty); the second
  // argument is not used; loop 1 makes it loop. False, with nothing changed, when the
  // model has no such animation.
  bool StartAnimation(const char* szName, int iUnused, int iLoop);
  void PauseAnimation();
  void ResumeAnimation();
  void EndAnimation();
  void SetSpeed(float fSpeed);
  void SetCurrentTime(float fTime);
  // Attaches a game particle of the effect ("<effect>.xml") to a bone (to the actor
  // itself for no bone or the bone "0") through the actor's character-particle
  // component; its handle, or 0 when it could not be made (also when the component takes
  // no particle, its particles hidden: the particle goes again). An actor on its way out
  // attaches none (0), and a particle being made when it set out on its way, or when its
  // component left it, goes at once.
  unsigned int AttachParticle(const char* szEffect, const char* szBone, const hkvVec3& vOffset, const hkvQuat& qRotation);
  using VMakerOfParts<VCinematicActor_cl>::IsOnItsWayOut;
  void DeattachParticle(unsigned int iHandle);

  VisPath_cl* GetPath() const { return m_spPath && !m_spPath->IsDisposed() ? m_spPath.GetPtr() : nullptr; }
  void SetPath(VisPath_cl* pPath) { m_spPath = pPath; }
  float GetPathPosition() const { return m_fPathPosition; }
  void SetPathPosition(float fPosition) { if (fPosition >= 0.0f && fPosition <= 1.0f) m_fPathPosition = fPosition; }
  const hkvVec3& GetStartPosition() const { return m_vStartPosition; }
  const hkvVec3& GetStartOrientation() const { return m_vStartOrientation; }
  VisSkeletalAnimControl_cl* GetAnimControl() const { return m_spAnimControl.GetPtr(); }
  VCharacterParticleComponent* GetParticleComponent() const;

  // Editor properties.
  char AnimationName[MAX_TEXT_LENGTH + 1] = {};
  char PathKey[MAX_TEXT_LENGTH + 1] = {};
  float PathTime = 0.0f;

  V_DECLARE_SERIAL(VCinematicActor_cl, V_EXPORT)
  V_DECLARE_VARTABLE(VCinematicActor_cl)

 private:
  // Starts an animation of the model by name on this entity; the skeletal control
  // (null when none was made) in *ppControl. False when nothing could be started.
  bool StartModelAnimation(const char* szName, bool bLoop, VisSkeletalAnimControl_cl** ppControl);

  VisPathPtr m_spPath;
  float m_fPathPosition = 0.0f;
  hkvVec3 m_vStartPosition;
  hkvVec3 m_vStartOrientation;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spAnimControl;
};
