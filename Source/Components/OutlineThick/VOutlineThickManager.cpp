/*
 * On each scene update, measures how far every listed character is from the main camera and sets
 * its outline thickness from its controller. Controllers join and leave through their own
 * SetOwner.
 */
#include "Components/OutlineThick/VOutlineThickManager.h"

#include "Characters/CMover.h"
#include "Components/OutlineThick/VOutlineThickController.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VOutlineThickManager& VOutlineThickManager::GlobalManager() {
  static VLibraryStatic<VOutlineThickManager> s_Manager;
  return *s_Manager;
}

VOutlineThickManager::~VOutlineThickManager() { m_Controllers.Clear(); }

void VOutlineThickManager::RegisterCallbacks() { Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this); }

void VOutlineThickManager::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  // Controllers still attached are dropped too, and registering again does not bring them back.
  m_Controllers.Clear();
}

void VOutlineThickManager::Apply() {
  const hkvVec3 camera = VisCamera_cl::GetMainCamera()->GetPosition();
  m_Controllers.ForEach([&camera](VOutlineThickController* c) {
    CMover* mover = vdynamic_cast<CMover>(c->GetOwner());
    if (!mover) return;
    // A disabled controller forces the thickness to 0 on every pass, while an enabled one that is
    // not distance-driven leaves the character's thickness untouched.
    if (!c->IsEnable()) {
      mover->SetOutlineThickness(0.0f);
    } else if (c->IsDistanceDriven()) {
      const float d = (camera - mover->GetPosition()).getLength();
      mover->SetOutlineThickness(c->ThicknessAt(d));
    }
  });
}

void VOutlineThickManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) Apply();
}
