// The character controller: an upright capsule that moves its owner through the
// physics world. Once per frame (the physics step after the think pass) it takes
// the owner's motion delta, slides along what blocks it, climbs onto ground up to
// the step height, never onto a slope steeper than its maximum slope, falls
// under gravity when nothing holds it, lands, and writes the owner's position.
//
// The owner's position is the character's feet; the capsule is given relative to
// it by the centres of its two end spheres (Character_Bottom, Character_Top) and
// its radius. Units are the engine's (centimetres); gravity pulls with 981 units/s²
// times the gravity scale. In fly state the controller moves the owner by the
// whole motion delta (up and down too) and does not fall.
#pragma once

#include <cstdint>

#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Physics/vHavokGeometry.h"
#include "Vision/IVObjectComponent.h"

class VisObject3D_cl;

class VISION_APIFUNC vHavokCharacterController : public IVObjectComponent {
 public:
  static constexpr float GRAVITY = 981.0f;

  vHavokCharacterController();
  ~vHavokCharacterController() override;

  // Joins the physics world at the owner's position and leaves it with null.
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  // Only objects with a place in the world (entities) take a controller.
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  bool IsPhysicsObject() const override { return true; }
  // The engine's set-up after construction: the character stands still.
  void Initialize() override;

  // Properties by their names ("Capsule_Radius", "Step_Height", "Jump_Height", ...);
  // false for an unknown name or a value that does not parse.
  bool SetVariable(const char* szName, const char* szValue);
  bool GetVariable(const char* szName, VString& sValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;

  // The capsule: its radius and the centres of its two end spheres from the feet.
  float GetCapsuleRadius() const { return Capsule_Radius; }
  void SetCapsuleRadius(float radius);
  const hkvVec3& GetCharacterTop() const { return Character_Top; }
  void SetCharacterTop(const hkvVec3& top);
  const hkvVec3& GetCharacterBottom() const { return Character_Bottom; }
  void SetCharacterBottom(const hkvVec3& bottom);
  float GetStaticFriction() const { return Static_Friction; }
  void SetStaticFriction(float f) { Static_Friction = f; }
  float GetDynamicFriction() const { return Dynamic_Friction; }
  void SetDynamicFriction(float f) { Dynamic_Friction = f; }
  // Steepest ground the character walks on, in degrees.
  float GetMaxSlope() const { return Max_Slope; }
  void SetMaxSlope(float degrees) { Max_Slope = degrees; }
  float GetCharacterStrength() const { return Character_Strength; }
  void SetCharacterStrength(float s) { Character_Strength = s; }
  float GetGravityScale() const { return Gravity_Scale; }
  void SetGravityScale(float s) { Gravity_Scale = s; }
  float GetJumpHeight() const { return Jump_Height; }
  void SetJumpHeight(float h) { Jump_Height = h; }
  // Highest step the character climbs.
  float GetStepHeight() const { return Step_Height; }
  void SetStepHeight(float h) { Step_Height = h; }

  // Places the character (and its owner) and stops its fall.
  void SetPosition(const hkvVec3& pos);
  hkvVec3 GetPosition() const;
  void SetFlyState(bool fly);
  bool GetFlyState() const { return m_bFly; }
  // How the owner's motion delta is meant (0 free, 1 and 2 fixed), as the owner
  // asked; the step treats every mode alike.
  void SetFixedMotionDelta(int mode) { m_iFixedMotionDelta = mode; }
  int GetFixedMotionDelta() const { return m_iFixedMotionDelta; }
  void SetCollisionInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith);
  uint32_t GetCollisionFilterInfo() const { return m_iFilterInfo; }
  // Whether the last step ended on the ground.
  bool IsStanding() const { return m_bStanding; }
  float GetVerticalVelocity() const { return m_fVerticalVelocity; }
  VisObject3D_cl* GetOwnerObject() const { return m_pOwnerObject; }

  // The capsule with the owner's feet at a position, and the same capsule with
  // its lowest point raised to the step height.
  vHavokGeometry::Capsule GetCapsule(const hkvVec3& feet) const;
  vHavokGeometry::Capsule GetLiftedCapsule(const hkvVec3& feet) const;
  float GetRadius() const { return Capsule_Radius > 0.0f && Capsule_Radius < 1e30f ? Capsule_Radius : 0.0f; }

  // One physics step (vHavokPhysicsModule::OnRunPhysics).
  void Step(float dt);
  // The owner moved: the world finds the character at its new place.
  void OnOwnerTransformChanged() override;

  V_DECLARE_DYNCREATE(vHavokCharacterController)
  V_DECLARE_VARTABLE(vHavokCharacterController)

 private:
  float Penetration(const hkvVec3& feet) const;
  // Moves the feet by delta or as far toward it as nothing blocks; true when it moved.
  bool TryMove(hkvVec3& feet, const hkvVec3& delta, float& penetration, bool climb) const;
  void Climb(hkvVec3& feet) const;

  // The properties, under their variable names.
  float Capsule_Radius = 30.0f;
  hkvVec3 Character_Top{0.0f, 0.0f, 150.0f};
  hkvVec3 Character_Bottom{0.0f, 0.0f, 30.0f};
  float Static_Friction = 0.0f;
  float Dynamic_Friction = 0.8f;
  float Max_Slope = 75.0f;
  float Character_Strength = 1000.0f;
  float Gravity_Scale = 1.0f;
  float Jump_Height = 1.5f;
  float Step_Height = 30.0f;

  friend class vHavokPhysicsModule;
  VisObject3D_cl* m_pOwnerObject = nullptr;
  bool m_bInWorld = false;
  // Where the physics world lists the character (vHavokPhysicsModule).
  uint32_t m_iSerial = 0;
  int64_t m_iCellKey = 0;
  bool m_bListed = false;
  bool m_bFly = false;
  bool m_bStanding = false;
  float m_fVerticalVelocity = 0.0f;
  int m_iFixedMotionDelta = 0;
  uint32_t m_iFilterInfo = 1;  // layer 1
};
