// A component of a particle effect instance that takes the effect's decal
// groups (those drawn with the shader effect "DecalParticle") out of normal
// rendering and hands them to the decal particle manager while it is attached.
#pragma once

#include <vector>

#include "Base/VVarTableRegistrar.h"
#include "Vision/IVObjectComponent.h"

class ParticleGroupBase_cl;

class DecalParticleComponent : public IVObjectComponent {
 public:
  DecalParticleComponent();
  ~DecalParticleComponent() override;

  // Only particle effects.
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  // Attaching moves the effect's decal groups to the manager (and hides them here);
  // detaching takes them out of the manager again.
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void Serialize(VArchive& ar) override;

  int GetDecalGroupCount() const { return (int)m_Groups.size(); }
  ParticleGroupBase_cl* GetDecalGroup(int i) const { return i >= 0 && i < GetDecalGroupCount() ? m_Groups[(size_t)i] : nullptr; }

  V_DECLARE_SERIAL(DecalParticleComponent, )
  V_DECLARE_VARTABLE(DecalParticleComponent)

 private:
  std::vector<ParticleGroupBase_cl*> m_Groups;
};
