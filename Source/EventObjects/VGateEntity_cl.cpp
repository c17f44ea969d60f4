#include "EventObjects/VGateEntity_cl.h"

#include <algorithm>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VGateEntity_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)
V_REGISTER_VAR_TABLE(VGateEntity_cl, "Gate Property", 4, "Gate Entity")

START_VAR_TABLE_BUILDER(VGateEntity_cl, VisBaseEntity_cl)
  DEFINE_VAR_VSTRING(VGateEntity_cl, m_sOpenAnimation, "Open sequence name", "Door_Open", 512, 0, 0)
  DEFINE_VAR_VSTRING(VGateEntity_cl, m_sCloseAnimation, "Close sequence name", "Door_Close", 512, 0, 0)
  DEFINE_VAR_VSTRING(VGateEntity_cl, m_sOpenMaterialParam, "Open material name", "RedDoor", 512, 0, 0)
  DEFINE_VAR_VSTRING(VGateEntity_cl, m_sCloseMaterialParam, "Close material name", "OpenState", 512, 0, 0)
  DEFINE_VAR_VSTRING(VGateEntity_cl, m_sSound, "Gate sound", "Sounds/Level/SE_FX_E_Shelter_Door.wav", 512, 0, 0)
END_VAR_TABLE

VGateEntity_cl::VGateEntity_cl()
    : m_sOpenAnimation("Door_Open"),
      m_sCloseAnimation("Door_Close"),
      m_sOpenMaterialParam("RedDoor"),
      m_sCloseMaterialParam("OpenState"),
      m_sSound("Sounds/Level/SE_FX_E_Shelter_Door.wav") {}

VGateEntity_cl::~VGateEntity_cl() {
  // Its components come off as it goes (calls out): what hears them may initialise it again.
  SetOutForGood();
}

void VGateEntity_cl::Serialize(VArchive& ar) {
  VisBaseEntity_cl::Serialize(ar);
  VString* texts[] = {&m_sOpenAnimation, &m_sCloseAnimation, &m_sOpenMaterialParam, &m_sCloseMaterialParam, &m_sSound};
  if (ar.IsLoading()) {
    uint8_t version = 0;
    ar >> version;  // read and ignored
    char buffer[MAX_TEXT_LENGTH + 1];
    for (VString* text : texts) {
      std::fill(buffer, buffer + sizeof(buffer), '\0');
      if (ar.ReadStringBinary(buffer, (int)sizeof(buffer)) < 0) return;
      *text = buffer;
    }
    if (ar.IsInErrorState()) return;
    InitFunction();
  } else {
    ar << ARCHIVE_VERSION;
    for (VString* text : texts) ar.WriteStringBinary(text->AsChar());
  }
}

void VGateEntity_cl::InitFunction() {
  // A door on its way out takes no components or body and is not listed again.
  if (IsOnItsWayOut()) return;
  GetVisData()->SetVisTestFlags(GetVisData()->GetVisTestFlags() | VISDATA_FLAG_GATE);
  VisBaseEntity_cl::InitFunction();
  // A door starts closed, also when it is initialised again after it was opened.
  m_bOpened = false;
  if (!Vision::Editor.IsInEditor()) {
    // Each is held until the door has it: a callee's exception while it joins lets go of it.
    if (!GetComponentOfType<VDirectingOfEntityComponent>()) AddComponent(IVObjectComponentPtr(new VDirectingOfEntityComponent(0)));
    if (!GetComponentOfType<VChangeMaterialController>()) AddComponent(IVObjectComponentPtr(new VChangeMaterialController()));
    if (GetMesh()) {
      if (vHavokRigidBody* body = GetComponentOfType<vHavokRigidBody>()) {
        body->SetMotionType(vHavokRigidBody::MotionType_FIXED);
        body->SetQualityType(0);
        body->SetActive(true);  // a closed door blocks the way
      } else {
        vHavokRigidBody::InitTemplate templ;
        templ.m_iMotionType = vHavokRigidBody::KIT_MOTION_FIXED;
        templ.m_iQualityType = 0;
        templ.m_fThird = -1.0f;
        VSmartPtr<vHavokRigidBody> created = new vHavokRigidBody();
        // A model without bounds gives no body rather than a default block.
        if (created->InitConvexRb(GetMesh(), hkvVec3(1.0f, 1.0f, 1.0f), templ)) AddComponent(created);
      }
    }
    SetZonePortals(false);
  }
  // Listed once: reading a door from an archive initialises it, and the engine
  // initialises it again when it enters the game.
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  const auto& gates = sm->GetGateEntityList();
  if (std::find(gates.begin(), gates.end(), this) == gates.end()) sm->AddGateEntity(*this);
}

void VGateEntity_cl::DeInitFunction() {
  const auto deInit = BeginDeInit();
  if (VQuenvarelSceneManager::Exists()) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    // Every entry goes, however it came there.
    while (std::find(sm->GetGateEntityList().begin(), sm->GetGateEntityList().end(), this) != sm->GetGateEntityList().end())
      sm->DeleteGateEntity(*this);
  }
  VisBaseEntity_cl::DeInitFunction();
}

VisVisibilityZone_cl* VGateEntity_cl::GetZone() { return VisSceneVisibility_cl::GetInstance().FindVisibilityZone(*GetVisData()); }

void VGateEntity_cl::PlaySound() {
  VFmodEventPlayDataObject_cl data;
  data.m_sProjectName = "";
  data.m_sEventName = m_sSound;
  data.m_vPosition = GetPosition();
  data.m_bFlag = false;
  data.m_pComponent = nullptr;
  QuenvarelCallbacks::Callbacks.OnFmodEventPlay.TriggerCallbacks(&data);
}

void VGateEntity_cl::SetZonePortals(bool bOpen) {
  VisVisibilityZone_cl* zone = GetZone();
  if (!zone) return;
  for (int i = 0; i < zone->GetPortalCount(); ++i) {
    VisPortal_cl* portal = zone->GetPortal(i);
    if (portal->GetTarget() == zone) continue;  // a way back into the same zone is never touched
    if (bOpen) {
      if (portal->IsActive()) continue;  // only a portal that changes state is touched and logged
      portal->SetActive(true);
      CDebugLog::GetInstance()->ShowLog(1, "Gate(%s) : VisPortal_cl is activated", GetObjectKey());
    } else {
      if (!portal->GetTarget() || !portal->IsActive()) continue;
      portal->SetActive(false);
      CDebugLog::GetInstance()->ShowLog(1, "Gate(%s) : VisPortal_cl is deactivated", GetObjectKey());
    }
  }
}

void VGateEntity_cl::Open() {
  VCallOutScope<VGateEntity_cl> scope(this);
  const uint32_t request = ++m_iRequests;
  if (VDirectingOfEntityComponent* directing = GetComponentOfType<VDirectingOfEntityComponent>()) directing->Play(m_sOpenAnimation, 1);
  if (VChangeMaterialController* material = GetComponentOfType<VChangeMaterialController>()) material->Init(m_sOpenMaterialParam);
  if (vHavokRigidBody* body = GetComponentOfType<vHavokRigidBody>()) body->SetActive(false);
  // The host hears of the sound (a call out): a door it removes meanwhile is on its way
  // out and opens nothing more; one it opens or closes again meanwhile stays as that
  // request left it.
  PlaySound();
  if (scope.IsTakenAway() || m_iRequests != request) return;
  m_bOpened = true;
  SetZonePortals(true);
  CMover::m_vGateOrPortalPos = GetPosition();
}

void VGateEntity_cl::Close() {
  VCallOutScope<VGateEntity_cl> scope(this);
  const uint32_t request = ++m_iRequests;
  if (VDirectingOfEntityComponent* directing = GetComponentOfType<VDirectingOfEntityComponent>()) directing->Play(m_sCloseAnimation, 1);
  if (VChangeMaterialController* material = GetComponentOfType<VChangeMaterialController>()) material->Init(m_sCloseMaterialParam);
  if (vHavokRigidBody* body = GetComponentOfType<vHavokRigidBody>()) body->SetActive(true);
  PlaySound();  // as in Open
  if (scope.IsTakenAway() || m_iRequests != request) return;
  m_bOpened = false;
  SetZonePortals(false);
}
