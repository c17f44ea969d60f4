// Breaks a destructible object (a character) into physics debris: ApplyForce hides
// the character and takes its collision away, every sub-mesh of its model becomes
// a mesh-buffer piece with a convex rigid body, and at the next message dispatch
// each piece is pushed along the smash direction with some randomness. After two
// thirds of the holding time the pieces fade (the alpha of their debris
// parameters falls from 1 to 0 within a second); when the time is over they stop
// and vanish. Debris parameters give single pieces their own friction, mass and
// damping, found by the surface name of the piece.
#pragma once

#include <cstddef>
#include <cstdint>

#include <memory>
#include <vector>

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Plugin/LogicTimer.h"
#include "Vision/IVObjectComponent.h"

class VisMeshBufferObjectCollection_cl;
class VisMeshBufferObject_cl;
class VisBaseEntity_cl;
class VDynamicMesh;

// The numbers of a debris-parameter record, first in memory: the record is a piece's
// user data, and the passes that draw the piece read its alpha as the record's fifth
// 32-bit word (byte 16), whoever created the mesh-buffer object.
struct VDebrisValues_t {
  uint32_t m_iReserved = 0;  // keeps the alpha in the fifth word
  float m_fLinearDamping = 0.0f;
  float m_fFriction = 0.5f;
  float m_fMass = 10.0f;
  float m_fAlpha = 1.0f;
};
static_assert(offsetof(VDebrisValues_t, m_fAlpha) == 16, "a piece's alpha is its record's fifth word");

// Physical values of the pieces whose surface bears the name; the alpha is the
// fade value the component writes while the pieces fade.
struct V_EXPORT VDebrisParameter_t : VDebrisValues_t {
  VString m_sName;
};

class V_EXPORT VDestructionComponent : public IVObjectComponent {
 public:
  static constexpr char ARCHIVE_VERSION = 3;
  // The engine message that applies the impulses.
  static constexpr int MSG_APPLY_IMPULSE = 6;
  // Set on the component at Init for an owner with a mesh (outside the editor).
  static constexpr unsigned int OBJECTFLAG_DESTRUCTIBLE = 0x80000;
  // Set on the character's status when it is broken.
  static constexpr uint32_t STATUS_DESTROYED = 0x2000;

  explicit VDestructionComponent(int iComponentFlags = 0);
  ~VDestructionComponent() override;

  // Breaks the owner (a CMover) with the force as smash direction and the power.
  // Pieces of an earlier break are removed first.
  void ApplyForce(const hkvVec3& force, float power);
  // Appends a record and answers its index.
  int SetDebrisParameter(const char* name, float friction, float mass, float linearDamping);
  int GetDebrisParameterCount() const { return (int)m_DebrisParameters.size(); }
  VDebrisParameter_t* GetDebrisParameter(int i) const {
    return i >= 0 && i < GetDebrisParameterCount() ? m_DebrisParameters[(size_t)i].get() : nullptr;
  }

  void Init();
  void Reset();
  void Stop();
  void RemoveDebrisObjects();
  bool IsExpired() const;
  bool IsFadeOut() const { return m_DebrisTimer.IsEnable(); }
  bool IsComplete() const { return m_bComplete != 0; }
  bool IsSmashed() const { return m_bSmashed != 0; }
  float GetCurTime() const { return m_DebrisTimer.GetTimer(); }
  float GetMass() const { return ObjectMass; }
  int GetDebrisCount() const;
  // The pieces made by the last break (null when nothing is broken).
  int GetPieceCount() const;
  VisMeshBufferObject_cl* GetPiece(int i) const;
  // One frame of the holding time (the manager calls it).
  void Tick(float dt);
  void SetEffectName(const char* name) { m_strEffectName = name ? name : ""; }
  const char* GetEffectName() const { return m_strEffectName.AsChar(); }

  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void Serialize(VArchive& ar) override;

  V_DECLARE_SERIAL(VDestructionComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VDestructionComponent)

  float Friction = 0.8f;
  float LinearDamping = 0.0f;
  float Restitution = -1.0f;
  float ObjectMass = 30.0f;
  float DebrisHoldingTime = 3.0f;
  float SmashPower = 10.0f;
  hkvVec3 SmashDirection{0.0f, 0.0f, 1.0f};
  BOOL OnDestroy = FALSE;
  VString m_strSoundEventName;

 private:
  bool MakePieces(VisBaseEntity_cl* pOwner);
  VDebrisParameter_t* ParametersFor(const char* surfaceName);
  void ApplyImpulses();

  std::unique_ptr<VisMeshBufferObjectCollection_cl> m_pDebris;
  std::vector<std::unique_ptr<VDebrisParameter_t>> m_DebrisParameters;
  int m_bSmashed = 0;
  int m_bComplete = 0;
  LogicTimer m_DebrisTimer;
  VString m_strEffectName;
};
