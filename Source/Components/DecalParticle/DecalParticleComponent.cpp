/*
 * Hands the decal groups of a particle effect to the global DecalParticleManager while the
 * component is attached to that effect. SetOwner picks the groups by their shader effect name and
 * remembers them in m_Groups, so that detaching or destruction removes just the entries this
 * component added.
 */
#include "Components/DecalParticle/DecalParticleComponent.h"

#include <cstring>

#include "Base/VArchive.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_SERIAL(DecalParticleComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(DecalParticleComponent, VTypedObject, "Decal Particle", 0, "DecalParticle")
END_VAR_TABLE

DecalParticleComponent::DecalParticleComponent() = default;

DecalParticleComponent::~DecalParticleComponent() {
  // The manager holds plain pointers, so entries left behind here would outlast the component that
  // has to remove them.
  for (ParticleGroupBase_cl* g : m_Groups) DecalParticleManager::GlobalManager().Remove(g);
}

bool DecalParticleComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject || !pObject->IsOfType(V_RUNTIME_CLASS(VisParticleEffect_cl))) {
    sErrorMsgOut = "Component can only be added to instances of VisParticleGroup_cl or derived classes.";
    return false;
  }
  return true;
}

void DecalParticleComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  DecalParticleManager& manager = DecalParticleManager::GlobalManager();
  if (pOwner) {
    VisParticleEffect_cl* effect = vdynamic_cast<VisParticleEffect_cl>(pOwner);
    for (int i = 0; effect && i < effect->GetParticleGroupCount(); ++i) {
      ParticleGroupBase_cl* group = effect->GetParticleGroup(i);
      // The name must match exactly, including case; groups without a descriptor are passed over.
      if (!group || !group->GetDescriptor() || strcmp(group->GetDescriptor()->GetEffectName(), "DecalParticle") != 0) continue;
      manager.Add(group);
      group->SetVisibleBitmask(0);
      // Recorded once for each Add, which keeps later Remove calls in balance with the manager's
      // entry counts.
      m_Groups.push_back(group);
    }
  } else {
    for (ParticleGroupBase_cl* g : m_Groups) manager.Remove(g);
    m_Groups.clear();
  }
  IVObjectComponent::SetOwner(pOwner);
}

void DecalParticleComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    ar >> version;
  } else {
    ar << (char)0;
  }
}
