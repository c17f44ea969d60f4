#include "EventObjects/VInterActionBox.h"

#include <cstdio>
#include <cstring>

#include "Base/VNoThrow.h"

#include "EventObjects/VEventInfoFromObject.h"
#include "EventObjects/VInterActionBoxInfo.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"

START_VAR_TABLE_BUILDER(VInterActionBox, VEventBox)
  DEFINE_EVENT_VAR(VInterActionBox, m_iInteractionID, "m_iInteractionID", VULPTYPE_INT, "Interactive table ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VInterActionBox, m_sObjectKey, "m_sObjectKey", VULPTYPE_VSTRING, "Interactive ObjectKey", "", nullptr, 0, 512, "Interaction Key")
END_VAR_TABLE

VInterActionBox::VInterActionBox(const char* szUnused) : VEventBox(12, szUnused) {}

VInterActionBox::~VInterActionBox() {
  // A box destroyed without its de-init (held by its host outside the game) lets go of what it
  // made all the same: its effects finish and its prefab's objects go. Their disposal is heard
  // (their components): an exception there cannot go on from a destructor; it is reported and
  // the rest goes as usual (Base/VNoThrow.h). What hears it may ask the box for more: it is
  // on its way out and makes nothing.
  SetOutForGood();
  VNoThrow::RunToEnd("the destruction of an interaction box", [this] { ReleaseRenderingObjects(); });
}

VisParticleEffect_cl* VInterActionBox::GetRenderedEffect() const { return m_spRenderedEffect.GetPtr(); }
VisParticleEffect_cl* VInterActionBox::GetEnableEffect() const { return m_spEnableEffect.GetPtr(); }

namespace {
// Hides an effect and lets it go: it was made for the box alone, so it finishes.
void ReleaseEffect(VSmartPtr<VisParticleEffect_cl>& spEffect) {
  if (!spEffect) return;
  spEffect->SetVisible(false);
  spEffect->SetRemoveWhenFinished(true);
  spEffect->Finish();
  spEffect = nullptr;
}
}  // namespace

bool VInterActionBox::InitRenderingObject(eInterActionBoxRenderingType eType, const char* szFileName, bool bShow, bool bEnableEffect,
                                          int iValue, float fMaxActiveRange, int iRunCount, float fActionTime) {
  if (IsOnItsWayOut()) return false;
  // What an earlier call made for another type goes now; what it made for this type
  // goes once the new file has loaded (a file that does not load keeps it).
  if (eType != eInterActionBoxRenderingType_Particle) ReleaseEffect(m_spRenderedEffect);
  if (eType != eInterActionBoxRenderingType_Prefab) ReleasePrefabInstances();
  m_eRenderingType = eType;
  m_fActionTime = fActionTime;
  m_iRunCount = m_iCurrentRunCount = iRunCount;
  m_fActionElapsed = 0.0f;
  SetTraceAccuracy(2);
  if (bEnableEffect) m_iState &= ~STATE_DISABLED;
  else m_iState |= STATE_DISABLED;
  OnStateChanged();
  // What the box loads it holds for the rest of the set-up: letting go of what an earlier
  // call made may destroy an effect whose components hear it, or dispose of a made effect
  // (calls out), where a host may purge the unused resources.
  if (eType == eInterActionBoxRenderingType_Particle) {
    const VisParticleEffectFilePtr file = VParticleEffectUtil::LoadEffectFile(szFileName);
    if (!file) return false;
    ReleaseEffect(m_spRenderedEffect);
    m_spRenderedEffect = CreateLODParticleEffect(GetPos(), file, GetRotate(), 0, false, false);
    // The effect's making calls out (its decal component joins): a box that set out on its
    // way there keeps none.
    if (IsOnItsWayOut()) {
      VParticleEffectUtil::DisposeEffect(m_spRenderedEffect);
      return false;
    }
    hkvAlignedBBox box = file->GetBoundingBox();
    if (box.isValid()) {
      const float height = box.m_vMax.z - box.m_vMin.z;
      box.m_vMin.z = 0.0f;
      box.m_vMax.z = height;
      SetCustomTraceBBox(&box);
    }
    if (m_spRenderedEffect) m_spRenderedEffect->SetObjectKey(GetObjectKey());
    SetObjectKey(nullptr);
  } else if (eType == eInterActionBoxRenderingType_Prefab) {
    const VPrefabPtr prefab = szFileName && *szFileName ? VPrefabManager::GlobalManager().LoadPrefab(szFileName) : nullptr;
    if (!prefab) return false;
    prefab->AddResourceFlag(0x200);
    ReleasePrefabInstances();
    m_PrefabInstance.m_vInstancePos = GetPos();
    m_PrefabInstance.m_vInstanceEuler = GetRotate();
    // A made entity's InitFunction may take the box away (remove it, or release the last
    // reference of one the game does not list): the box is held weakly and takes what was
    // made only while it lives and is not on its way out; otherwise what was made goes now,
    // as it would have gone with the box, and nothing of the box is touched.
    const VWeakRef<VInterActionBox> self(this);
    const VPrefabInstances made = prefab->Instantiate(m_PrefabInstance);
    VInterActionBox* alive = self.Get();
    if (!alive || alive->IsOnItsWayOut()) {
      VParticleEffectUtil::DisposePrefabInstances(made);
      return false;
    }
    VParticleEffectUtil::SetMaker(made, this);  // the box disposes of them (its release, its end)
    m_PrefabInstance.Record(made);
  }
  Show(bShow);
  m_iValue1 = m_iValue2 = iValue;
  m_fMaxActiveRange = fMaxActiveRange;
  return true;
}

void VInterActionBox::Show(bool bShow) {
  if (bShow == m_bShow) return;
  m_bShow = bShow;
  switch (m_eRenderingType) {
    case eInterActionBoxRenderingType_None: SetVisibleBitmask(0); break;
    case eInterActionBoxRenderingType_Particle:
      SetVisibleBitmask(bShow ? 1u : 0u);
      if (m_spRenderedEffect) m_spRenderedEffect->SetVisible(bShow);
      break;
    case eInterActionBoxRenderingType_Prefab:
      for (const auto& ref : m_PrefabInstance.m_Instances) {
        VisTypedEngineObject_cl* o = ref.Get();
        if (VisParticleEffect_cl* effect = vdynamic_cast<VisParticleEffect_cl>(o)) effect->SetVisible(bShow);
        else if (VisBaseEntity_cl* entity = vdynamic_cast<VisBaseEntity_cl>(o)) entity->SetVisibleBitmask(bShow ? 1u : 0u);
      }
      break;
  }
  if (m_spEnableEffect) {
    if (!bShow) m_spEnableEffect->SetVisible(false);
    else if (VEventObject::CheckState(STATE_DISABLED)) ReleaseEffect(m_spEnableEffect);
    else m_spEnableEffect->SetVisible(true);
  }
  if (vHavokRigidBody* body = GetComponentOfType<vHavokRigidBody>()) {
    body->SetActive(m_bShow);
    body->SetCollisionInfo(24, 12, 1, 1);
  }
}

void VInterActionBox::InitEnableEffect(const char* szFileName, float fValue, const hkvVec3& vOffset, const hkvVec3& vOrientation) {
  m_sEnableEffectFile = szFileName ? szFileName : "";
  m_fEnableEffectValue = fValue;
  m_vEnableEffectOffset = vOffset;
  m_vEnableEffectOrientation = vOrientation;
}

void VInterActionBox::OnStateChanged() {
  if (VEventObject::CheckState(STATE_DISABLED)) {
    ReleaseEffect(m_spEnableEffect);
    return;
  }
  if (m_spEnableEffect) {
    m_spEnableEffect->SetVisible(m_bShow);
    return;
  }
  // A box on its way out makes none (one that set out on its way as it was made goes at once).
  if (m_sEnableEffectFile.IsEmpty() || IsOnItsWayOut()) return;
  VisParticleEffectFile_cl* file = VParticleEffectUtil::LoadEffectFile(m_sEnableEffectFile);
  if (!file) return;
  m_spEnableEffect = CreateLODParticleEffect(GetPos() + m_vEnableEffectOffset, file, m_vEnableEffectOrientation, 0, false, false);
  if (IsOnItsWayOut()) VParticleEffectUtil::DisposeEffect(m_spEnableEffect);
  if (!m_spEnableEffect) return;
  m_spEnableEffect->SetVisible(m_bShow);
  m_spEnableEffect->SetObjectFlag(32);
}

void VInterActionBox::StartAction() {
  AddState(INTERACTION_STATE_ACTION);
  m_fActionElapsed = 0.0f;
}

void VInterActionBox::Tick(float fSeconds) {
  ++m_iTickCount;
  if (CheckState(INTERACTION_STATE_ACTION)) {
    m_fActionElapsed += fSeconds;
    if (m_fActionElapsed >= m_fActionTime) DeleteState(INTERACTION_STATE_ACTION);
  }
  if (m_eRenderingType == eInterActionBoxRenderingType_None && GetMesh()) {
    // Traces follow the mesh: its visibility box, taken back to the entity's own place.
    hkvAlignedBBox box;
    if (GetCollisionBoundingBox(box)) SetCustomTraceBBox(&box);
  }
}

VDirectingOfEntityComponent* VInterActionBox::GetDirecting() const { return GetComponentOfType<VDirectingOfEntityComponent>(); }

void VInterActionBox::PlayAnimation(const char* szName, int iFlags, bool bDirect) {
  // The component is held across its joining and its play (calls out): one made here is not
  // lost when a callee throws as it joins, nor freed when the host takes it off meanwhile.
  VSmartPtr<VDirectingOfEntityComponent> directing = GetDirecting();
  if (!directing) {
    if (IsOnItsWayOut()) return;  // no new component for a box on its way out
    directing = new VDirectingOfEntityComponent(0);
    if (!AddComponent(directing)) return;
  }
  if (bDirect) directing->PlayDirect(szName, iFlags);
  else directing->Play(szName, iFlags);
}

VisSkeletalAnimControl_cl* VInterActionBox::GetAnimControl() const {
  VDirectingOfEntityComponent* directing = GetDirecting();
  return directing ? directing->GetAnimControl() : nullptr;
}

int VInterActionBox::GetAnimationFlag() const {
  VDirectingOfEntityComponent* directing = GetDirecting();
  return directing ? directing->GetAnimationFlag() : 0;
}

void VInterActionBox::SetAnimationFlag(int iFlags) {
  if (VDirectingOfEntityComponent* directing = GetDirecting()) directing->SetAnimationFlag(iFlags);
}

bool VInterActionBox::IsPlayComplete() const {
  VDirectingOfEntityComponent* directing = GetDirecting();
  return directing && !directing->IsPlaying() && directing->IsPlayComplete();
}

void VInterActionBox::ReleasePrefabInstances() { VParticleEffectUtil::DisposePrefabInstances(m_PrefabInstance); }

void VInterActionBox::ReleaseRenderingObjects() {
  ReleaseEffect(m_spRenderedEffect);
  ReleasePrefabInstances();
  ReleaseEffect(m_spEnableEffect);
}

void VInterActionBox::DeInitFunction() {
  // What the release calls out to (the prefab's objects' components) may ask the box for more:
  // it is held, and on its way out and makes nothing while this runs.
  const auto deInit = BeginDeInit();
  ReleaseRenderingObjects();
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->DeleteScreenFocusing(this);
  VEventBox::DeInitFunction();
}

bool VInterActionBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 12)) return false;
  const VInterActionBoxInfo& r = static_cast<const VInterActionBoxInfo&>(info);
  m_iInteractionID = r.m_iInteractionID;
  m_sObjectKey = r.m_sObjectKey;
  SetObjectKey(m_sObjectKey);
  return true;
}

VInterActionBox::FoundState VInterActionBox::GetFoundState() const {
  FoundState state;
  state.m_iID = m_ID;
  state.m_iGenerateID = m_iGenerateID;
  state.m_vPos = m_vPos;
  state.m_vSize = m_vSize;
  state.m_vRotate = m_vRotate;
  state.m_vPosTopLeft = m_vPosTopLeft;
  state.m_vPosBottomRight = m_vPosBottomRight;
  state.m_fRotation = m_fRotation;
  state.m_vPosition = GetPosition();
  state.m_vOrientation = GetOrientation();
  state.m_iTraceAccuracy = GetTraceAccuracy();
  state.m_iVisibleBitmask = GetVisibleBitmask();
  state.m_iRememberedVisibleBitmask = m_iRememberedVisibleBitmask;
  for (int i = 0; i < 6; ++i) state.m_Planes[i] = m_Planes[i];
  state.m_iInteractionID = m_iInteractionID;
  state.m_sObjectKey = m_sObjectKey;
  state.m_sEntityKey = GetObjectKey();
  return state;
}

void VInterActionBox::PutBack(const FoundState& state) {
  m_ID = state.m_iID;
  m_iGenerateID = state.m_iGenerateID;
  m_vPos = state.m_vPos;
  m_vSize = state.m_vSize;
  m_vRotate = state.m_vRotate;
  m_vPosTopLeft = state.m_vPosTopLeft;
  m_vPosBottomRight = state.m_vPosBottomRight;
  m_fRotation = state.m_fRotation;
  SetTraceAccuracy(state.m_iTraceAccuracy);
  SetVisibleBitmask(state.m_iVisibleBitmask);
  m_iRememberedVisibleBitmask = state.m_iRememberedVisibleBitmask;
  for (int i = 0; i < 6; ++i) m_Planes[i] = state.m_Planes[i];
  m_iInteractionID = state.m_iInteractionID;
  m_sObjectKey = state.m_sObjectKey;
  SetObjectKey(state.m_sEntityKey.AsChar());
  SetPosition(state.m_vPosition);
  SetOrientation(state.m_vOrientation);
}

void VInterActionBox::FillRecord(VEventObjectInfo& info) {
  VEventBox::FillRecord(info);
  VInterActionBoxInfo& r = static_cast<VInterActionBoxInfo&>(info);
  VEventInfoFromObject::CopyText(GetObjectKey(), r.m_sObjectKey, (int)sizeof(r.m_sObjectKey));
}


void VInterActionBox::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (pVariable && strcmp(pVariable->GetName(), "m_sObjectKey") == 0) destInfo.m_bHidden = true;
}

void VInterActionBox::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  if (pVar && value && strcmp(pVar->GetName(), "m_sObjectKey") == 0) SetObjectKey(value);
  VEventBox::OnVariableValueChanged(pVar, value);
}

void VInterActionBox::InitFunction() {
  // A box placed with a key shows that key in its property.
  if (m_sObjectKey.IsEmpty()) m_sObjectKey = GetObjectKey();
  VEventBox::InitFunction();
}
