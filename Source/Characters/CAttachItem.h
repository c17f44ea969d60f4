// The engine entity that shows a weapon or an accessory at a bone of a character.
// Once attached it follows the bone every frame, places the particle effects
// registered for it at bones of its own model, can aim its first bone at a world
// point and fold a chain of bones towards it (a weapon target), switches its model
// as the owner's health falls, and asks the host to show a hidden weapon again
// when it fades back in.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Base/VReentrantList.h"
#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"

class CItem;
class VCharacterParticleComponent;

class V_EXPORT CAttachItem : public VisBaseEntity_cl {
 public:
  // The weapon chain: bone 0 turns towards the target, bones 2 to 16 are the links
  // that fold.
  static constexpr int WEAPON_CHAIN_FIRST_LINK = 2;
  static constexpr int WEAPON_CHAIN_LINKS = 15;
  // The engine's mode of the custom bone transformations the weapon target sets.
  static constexpr unsigned int CUSTOM_BONE_MODE = 5;

  CAttachItem() = default;
  ~CAttachItem() override;

  // Follows bone of parent (a character with a skeleton) with the given offset.
  // particles (or an effect handle other than -1) registers (effect, bone) as an
  // attached effect. 0, and detached, for a missing parent, bone, model or skeleton.
  int Attach(VisBaseEntity_cl* parent, const char* bone, const hkvQuat& rotation, const hkvVec3& translation,
             VCharacterParticleComponent* particles, int effect);
  void AttachTrans(const hkvQuat& rotation, const hkvVec3& translation);
  // Stops following; the engine parent link stays.
  void Detach();
  // After the character's skeleton changed: takes the character's particle component
  // again (when one was set) and updates.
  void Reattach();
  void Update();
  void ThinkFunction() override { Update(); }

  // The carrying character's current animation time, 0 when not attached to one.
  float GetAnimSequenceTime();

  // Fades the entity: at or below 0 hides item; above 0 on a hidden entity asks the
  // host (hub member 34) to show the weapon, or shows item itself without a parent.
  void SetAlphaValue(CItem* item, float alpha, bool chain);
  float GetAlphaValue() const { return m_fAlphaValue; }

  // Models by health: rate is in hundredths of a percent of the maximum health.
  void SetHealth(int health);
  void AddChangeMeshInfo(int rate, const char* model);
  void UpdateHealth(int health);

  void SetWeaponTarget(const hkvVec3& target);
  void ResetWeaponTarget();
  void SetWeaponLength(float length);

  int AttachParticle(VCharacterParticleComponent* particles, int handle, const char* bone);
  unsigned int GetAttachItemEffectCount() const { return (unsigned int)m_AttachedEffects.GetCount(); }
  unsigned int GetAttachItemEffctHandle(unsigned int index) const;
  void ClearAttachItemHandle() { DeleteAttachedEffects(); }

  bool IsAttached() const { return m_iAttached != 0; }
  const VString& GetBoneName() const { return m_sBoneName; }
  const hkvQuat& GetLocalRotation() const { return m_qLocalRotation; }
  const hkvVec3& GetLocalTranslation() const { return m_vLocalTranslation; }
  int GetChangeMeshIndex() const { return m_iChangeMeshIndex; }
  int GetChangeMeshCount() const { return (int)m_ChangeMeshes.size(); }
  int GetChangeMeshThreshold(int i) const { return m_ChangeMeshes[(size_t)i].first; }
  int GetMaxHealth() const { return m_iMaxHealth; }
  int GetFoldedBoneCount() const { return m_iFoldedBoneCount; }
  bool IsWeaponTargetActive() const { return m_iWeaponTarget != 0; }
  VCharacterParticleComponent* GetParticleComponent() const { return m_ParticleComponent.Get(); }

  V_DECLARE_SERIAL(CAttachItem, V_EXPORT)
  V_DECLARE_VARTABLE(CAttachItem)

 private:
  void ForgetAttachment();
  // An effect placed at a bone of the item's model: its handle among the particle
  // component's extra particles, and the bone.
  struct AttachedEffect {
    uint32_t m_iHandle;
    VString m_sBone;
  };
  void AddAttachedEffect(uint32_t handle, const char* bone);
  // Each record leaves the list before it is deleted: a placement under way passes over it.
  void DeleteAttachedEffects();
  VisAnimFinalSkeletalResult_cl* GetFinalSkeletalResult() const;

  uint32_t m_iAttached = 0;
  hkvQuat m_qLocalRotation;
  hkvVec3 m_vLocalTranslation;
  VString m_sBoneName;
  std::vector<std::pair<int32_t, VString>> m_ChangeMeshes;
  int32_t m_iChangeMeshIndex = -1;
  int32_t m_iMaxHealth = 0;
  int32_t m_iLastHealth = 0;
  uint32_t m_iWeaponTarget = 0;
  int32_t m_iFoldedBoneCount = 0;
  float m_fAlphaValue = 1.0f;
  VWeakRef<VCharacterParticleComponent> m_ParticleComponent;
  // Placed by Update, whose moves call out: a VReentrantList (docs/call-outs.md).
  VReentrantList<AttachedEffect> m_AttachedEffects;
};
