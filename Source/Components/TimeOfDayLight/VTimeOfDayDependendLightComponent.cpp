/*
 * Hides a light or light cone by setting its visible bitmask to 0 during the off period and giving
 * it a remembered mask outside it. Attaching enters the component in the global manager, which
 * calls Init when a scene has loaded and Apply with the day time on each late frame update;
 * detaching takes it out again. Init has to see the owner's own mask, so it must not run while
 * Apply has the light switched off.
 */
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"

#include "Base/VArchive.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"
#include "EnginePlugin/VolumetricCone_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Renderer/VisLightSource_cl.h"

V_IMPLEMENT_SERIAL(VTimeOfDayDependendLightComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VTimeOfDayDependendLightComponent, VTypedObject,
                "TimeOfDay dependent light Component. Can be attached to any dynamic light.", 0, "DawnReaver TimeOfDay Depend. Light")
  DEFINE_VAR_FLOAT(VTimeOfDayDependendLightComponent, OffStartTime, "At which time the light will be switched off", "0.18", 0,
                   "Slider(0,1)")
  DEFINE_VAR_FLOAT(VTimeOfDayDependendLightComponent, OffEndTime, "At which time the light will be switched on again", "0.8", 0,
                   "Slider(0,1)")
END_VAR_TABLE

VTimeOfDayDependendLightComponent::VTimeOfDayDependendLightComponent(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {}

VTimeOfDayDependendLightComponent::~VTimeOfDayDependendLightComponent() = default;

void VTimeOfDayDependendLightComponent::Init() {
  // A mask read during the off period would be 0, and Apply would then restore 0 and keep the
  // light dark.
  if (VisLightSource_cl* light = vdynamic_cast<VisLightSource_cl>(GetOwner())) m_iRestoreBitmask = light->GetVisibleBitmask();
  else if (vdynamic_cast<VolumetricCone_cl>(GetOwner())) m_iRestoreBitmask = 0xFFFFFFFFu;
}

void VTimeOfDayDependendLightComponent::SetOwnerBitmask(unsigned int mask) {
  // Both types have SetVisibleBitmask but are reached through separate casts; an owner of another
  // type is left alone.
  if (VisLightSource_cl* light = vdynamic_cast<VisLightSource_cl>(GetOwner())) light->SetVisibleBitmask(mask);
  else if (VolumetricCone_cl* cone = vdynamic_cast<VolumetricCone_cl>(GetOwner())) cone->SetVisibleBitmask(mask);
}

void VTimeOfDayDependendLightComponent::Apply(float fDayTime) {
  if (!GetOwner()) return;
  // With the defaults, 0.18 and 0.5 give mask 0, while 0.8 gives the remembered mask again. The
  // period does not wrap past the end of the day, so OffStartTime must be below OffEndTime for the
  // light to go off at all.
  SetOwnerBitmask(OffStartTime <= fDayTime && fDayTime < OffEndTime ? 0u : m_iRestoreBitmask);
}

bool VTimeOfDayDependendLightComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  // The base class may refuse first, and its message is then kept.
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisLightSource_cl)) && !pObject->IsOfType(V_RUNTIME_CLASS(VolumetricCone_cl))) {
    sErrorMsgOut = "Component can only be added to dynamic light sources or VolumetricCone.";
    return false;
  }
  return true;
}

void VTimeOfDayDependendLightComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  // Remove comes last and no member is used after it, because the manager's reference may be the
  // one that keeps this component alive.
  if (pOwner) VTimeOfDayDependendLightComponentManager::GlobalManager().Add(this);
  else VTimeOfDayDependendLightComponentManager::GlobalManager().Remove(this);
}

void VTimeOfDayDependendLightComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    float start = 0.0f, end = 0.0f;
    ar >> version;
    // An unknown version stops the reading before the times, since their layout would be unknown
    // too; both keep their present values.
    if (version > ARCHIVE_VERSION || version < 0) {
      CDebugLog::GetInstance()->ShowLog(1, "VTimeOfDayDependendLightComponent: archive version %d is not known (at most %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    ar >> start >> end;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "VTimeOfDayDependendLightComponent: the archive ends inside the component (%s).",
                                        ar.GetLastError());
      return;
    }
    // Assigned only after the error check, so a shortened archive never changes one time without
    // the other.
    OffStartTime = start;
    OffEndTime = end;
  } else {
    // Loading reads in this same order: version, start, end. A change here needs a new
    // ARCHIVE_VERSION and a matching branch above.
    ar << ARCHIVE_VERSION << OffStartTime << OffEndTime;
  }
}
