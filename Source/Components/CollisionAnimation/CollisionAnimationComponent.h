// Plays one animation of its entity's own model once and moves the entity by the
// animation's motion while it plays; the entity named by ObjectKey (for example
// the collider of an animated prop) is moved by the same amounts.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VWeakRef.h"

class VisBaseEntity_cl;
class VisStaticMeshInstance_cl;

class V_EXPORT CollisionAnimationComponent : public IVObjectComponent {
 public:
  static constexpr char ARCHIVE_VERSION = 0;

  CollisionAnimationComponent();
  ~CollisionAnimationComponent() override;

  // Starts AnimationName on the owner; false when nothing could be played.
  bool StartAnimation();
  // Lets a playing animation jump to its end; the next update ends the play.
  void EndAnimation();
  // One frame of a playing component (the manager calls it).
  void Update(float dt);

  bool IsPlaying() const { return m_bPlaying; }
  float GetElapsed() const { return m_fElapsed; }
  float GetLength() const { return m_fLength; }
  // The entity moved along (null while none is known or after it was disposed).
  VisBaseEntity_cl* GetLinkedEntity() const;
  // The static mesh instance under the same key (kept with the link; it is not
  // moved). Null while none is known or after it was disposed.
  VisStaticMeshInstance_cl* GetLinkedStaticMesh() const;

  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  bool IsRelevantForSerialization() const override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void Serialize(VArchive& ar) override;

  V_DECLARE_SERIAL(CollisionAnimationComponent, V_EXPORT)
  V_DECLARE_VARTABLE(CollisionAnimationComponent)

  VString AnimationName;
  VString ObjectKey;

 private:
  // The motion the owner's animation has carried since its start.
  hkvVec3 AnimationOffsetDelta() const;
  void FindLinkedEntity();
  void FindLinkedStaticMesh();

  hkvVec3 m_vLastMotionOffset;
  bool m_bPlaying = false;
  float m_fElapsed = 0.0f;
  float m_fLength = 0.0f;
  // Held weakly: the engine clears it when the entity is disposed, and the next
  // update searches for the key again.
  VWeakRef<VisBaseEntity_cl> m_LinkedEntity;
  VWeakRef<VisStaticMeshInstance_cl> m_LinkedStaticMesh;
};
