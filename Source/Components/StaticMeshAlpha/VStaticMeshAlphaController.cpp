/*
 * Stores a finite alpha value and flags the owning static mesh instance through a collision bit.
 * Attaching sets the bit, detaching clears it, and loading passes through SetAlpha so that an
 * archive obeys the same check as a caller.
 */
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"

#include <cmath>

#include "Base/VArchive.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/VisStaticMeshInstance_cl.h"

V_IMPLEMENT_SERIAL(VStaticMeshAlphaController, IVObjectComponent, 0, &g_DawnReaverGameModule)

VStaticMeshAlphaController::VStaticMeshAlphaController(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {}

VStaticMeshAlphaController::~VStaticMeshAlphaController() = default;

bool VStaticMeshAlphaController::SetAlpha(float fAlpha) {
  if (!std::isfinite(fAlpha)) return false;
  m_fAlpha = fAlpha;
  return true;
}

void VStaticMeshAlphaController::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // This has to come before the base call, while GetOwner() still returns the instance being left.
  // Other bits of the mask stay as they are.
  if (!pOwner)
    if (auto* old = vdynamic_cast<VisStaticMeshInstance_cl>(GetOwner()))
      old->SetCollisionBitmask(old->GetCollisionBitmask() & ~ALPHA_COLLISION_BIT);
  IVObjectComponent::SetOwner(pOwner);
  if (auto* instance = vdynamic_cast<VisStaticMeshInstance_cl>(pOwner))
    instance->SetCollisionBitmask(instance->GetCollisionBitmask() | ALPHA_COLLISION_BIT);
}

void VStaticMeshAlphaController::Serialize(VArchive& ar) {
  if (!ar.IsLoading()) {
    ar << m_fAlpha;
    return;
  }
  // Read into a local first, so an archive that ends early leaves m_fAlpha unchanged.
  float alpha = 1.0f;
  ar >> alpha;
  if (ar.IsInErrorState()) {
    CDebugLog::GetInstance()->ShowLog(1, "VStaticMeshAlphaController: the archive ends inside the component (%s).", ar.GetLastError());
    return;
  }
  if (!SetAlpha(alpha)) CDebugLog::GetInstance()->ShowLog(1, "VStaticMeshAlphaController: the stored alpha is not a finite number; the alpha is kept.");
}
