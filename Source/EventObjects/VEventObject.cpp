/*
 * Keeps a level event marker's stored placement, identifiers and layer bit in step with the engine
 * entity, its record and the registry's lists. Data comes in through ApplyInfo, which fills only
 * the stored fields; PlaceForLevel then moves the entity and derives the corners. It goes out
 * through Save, which reads the entity's placement back into a fresh record. Identifier writes
 * reach the registry only while the object is listed, so Listing is the state that InitFunction,
 * DeInitFunction, the destructor and VEventObjectID share.
 */
#include "EventObjects/VEventObject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Base/VChunkFile.h"
#include "Base/VStringUtil.h"
#include "EventObjects/VEventInfoFromObject.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "EventObjects/IVEventObjectRegistry.h"
#include "Vision/Vision.h"

// The handlers below compare these member names as strings, so a renamed member has to be renamed
// there too.
START_VAR_TABLE_BUILDER(VEventObject, VisBaseEntity_cl)
  DEFINE_VAR_INT(VEventObject, m_ID, "Event Object ID", "", 0, 0)
  DEFINE_VAR_INT(VEventObject, m_iGenerateID, "Event Object Unique ID", "", 0, 0)
  DEFINE_VAR_ENUM(VEventObject, iLayerBitmask, "Event Object Layer", "Common", GetEventLayerItems(), 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(VEventObject, m_vPosTopLeft,
                          "Position of the top-left event object(The value is automatically assigned.)", "0.0/0.0/0.0", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(VEventObject, m_vPosBottomRight,
                          "Position of the bottom-right event object(The value is automatically assigned.)", "0.0/0.0/0.0", 0, 0)
  DEFINE_VAR_FLOAT(VEventObject, m_fRotation, "Rotation of event object(The value is automatically assigned.)", "0.0", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(VEventObject, m_vSize, "Scale of event object", "100.0/100.0/100.0", 0, 0)
  DEFINE_VAR_BOOL(VEventObject, m_bShowCustomEntity, "Visibile of event boject(true or false)", "TRUE", 0, 0)
  DEFINE_VAR_COLORREF(VEventObject, m_ColorLDR, "Color of event object", "0/0/0/255", 0, 0)
END_VAR_TABLE

IVEventObjectRegistry* VEventObject::s_pRegistry = nullptr;

VEventObjectID& VEventObjectID::operator=(int32_t iValue) {
  m_iValue = iValue;
  // The value is stored first, so a registry that reads the object during the call sees the new
  // identifier; the old one is still in Listing.
  if (m_pOwner) m_pOwner->NotifyIDChanged();
  return *this;
}

VEventObject::VEventObject(int eObjectType, const char*) : m_eObjectType(eObjectType) { SetTraceAccuracy(0); }

VEventObject::~VEventObject() {
  // An object destroyed without its de-init must not stay behind in the scene manager's lists.
  if (m_Listing.m_bListed && s_pRegistry) s_pRegistry->ForgetEventObject(this);
}

void VEventObject::SetGenerateID(int iID) { m_iGenerateID = iID; }

void VEventObject::NotifyIDChanged() {
  if (m_Listing.m_bListed && s_pRegistry) s_pRegistry->OnEventObjectIDChanged(this);
}

void VEventObject::AddState(mEventObjectState bits) {
  m_iState |= bits;
  OnStateChanged();
}

void VEventObject::DeleteState(mEventObjectState bits) {
  m_iState &= ~bits;
  OnStateChanged();
}

void VEventObject::SetVisibleBitmask(unsigned int mask) {
  if (Vision::Editor.IsInEditor()) m_iRememberedVisibleBitmask = mask;
  VisBaseEntity_cl::SetVisibleBitmask(mask);
}

void VEventObject::SetIgnoreRender(int iIgnore) {
  if (iIgnore) {
    // The virtual SetVisibleBitmask overwrites the remembered mask inside the editor, so it is
    // saved around the call and put back.
    const unsigned int remembered = m_iRememberedVisibleBitmask;
    SetVisibleBitmask(0);
    m_iRememberedVisibleBitmask = remembered;
  } else {
    SetVisibleBitmask(0xFFFFFFFFu);
  }
}

// Works from the entity's placement, so the entity must be placed first. Position (1000, 2000, 50)
// with size (100, 200, 300) gives corners (950, 1900, 50) and (1050, 2100, 350): x and y are
// centred, z is the bottom. The corners ignore the yaw.
void VEventObject::UpdateBasePropertyValue() {
  m_vPos = GetPosition();
  m_vRotate = GetOrientation();
  m_fRotation = m_vRotate.x;
  m_vPosTopLeft.set(m_vPos.x - m_vSize.x * 0.5f, m_vPos.y - m_vSize.y * 0.5f, m_vPos.z);
  m_vPosBottomRight.set(m_vPos.x + m_vSize.x * 0.5f, m_vPos.y + m_vSize.y * 0.5f, m_vPos.z + m_vSize.z);
}

bool VEventObject::PlaceForLevel(int iLevel) {
  SetPosition(m_vPos);
  SetOrientation(m_vRotate);
  int32_t id = 0;
  const bool fits = ComputeEventLevelID(iLevel, m_ID, id);
  // The assignment goes through VEventObjectID, so a listed object is indexed again under the new
  // identifier.
  if (fits)
    m_iGenerateID = id;
  else
    CDebugLog::GetInstance()->ShowLog(0, "VEventObject(%d): no unique identifier on level %d", GetID(), iLevel);
  UpdateBasePropertyValue();
  SetTraceAccuracy(0);
  SetVisibleBitmask(0);
  return fits;
}

bool VEventObject::ApplyInfo(const VEventObjectInfo& info) {
  ApplyBaseInfo(info);
  return true;
}

// The entity itself does not move here, and the corners and m_fRotation stay as they were until
// UpdateBasePropertyValue runs. Only the yaw comes from the record; the other two angles become
// zero.
void VEventObject::ApplyBaseInfo(const VEventObjectInfo& info) {
  m_ID = info.m_ID;
  m_vPos = info.GetPosition();
  m_vSize = info.m_vSize;
  m_vRotate.set(info.m_fRotation, 0.0f, 0.0f);
}

// Overwrites m_vPos and m_vRotate with the entity's placement, so a record applied but not yet
// placed loses its position here.
void VEventObject::FillBaseInfo(VEventObjectInfo& info) {
  m_vPos = GetPosition();
  m_vRotate = GetOrientation();
  info.m_ID = m_ID;
  info.m_eObjectType = m_eObjectType;
  info.m_vPosTopLeft.set(m_vPos.x - m_vSize.x * 0.5f, m_vPos.y - m_vSize.y * 0.5f, m_vPos.z);
  info.m_vPosBottomRight.set(m_vPos.x + m_vSize.x * 0.5f, m_vPos.y + m_vSize.y * 0.5f, m_vPos.z + m_vSize.z);
  info.m_vSize = m_vSize;
  info.m_fRotation = m_vRotate.x;
}

void VEventObject::Save(VChunkFile& file) {
  std::unique_ptr<VEventObjectInfo> info(CreateRecord());
  if (!info) return;
  FillRecord(*info);
  std::vector<uint8_t> bytes;
  bytes.reserve((size_t)info->GetStoredSize());
  info->WriteStored(bytes);
  file.Write(bytes.data(), bytes.size());
}

void VEventObject::FillRecord(VEventObjectInfo& info) {
  FillBaseInfo(info);
  VEventInfoFromObject fields(this);
  info.Exchange(fields);
}

void VEventObject::InitFunction() {
  if (s_pRegistry) s_pRegistry->AddEventObject(this);
}

void VEventObject::DeInitFunction() {
  if (!s_pRegistry) return;
  // m_bListed is read again after this call, so ForgetEventObject runs only for an object the
  // removal left listed.
  s_pRegistry->RemoveEventObject(this);
  // In the game the lists were filled by the batch loading; the object leaves them as well.
  if (m_Listing.m_bListed) s_pRegistry->ForgetEventObject(this);
}

void VEventObject::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (!pVariable) return;
  const char* name = pVariable->GetName();
  for (const char* hidden : {"m_vPosTopLeft", "m_vPosBottomRight", "m_fRotation", "m_iGenerateID"})
    if (strcmp(name, hidden) == 0) destInfo.m_bHidden = true;
}

void VEventObject::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  if (!pVar || !value) return;
  // The property system writes the identifier in place, past VEventObjectID's assignment, so the
  // registry has to be told here.
  if (strcmp(pVar->GetName(), "m_ID") == 0 || strcmp(pVar->GetName(), "m_iGenerateID") == 0) {
    NotifyIDChanged();
  } else if (strcmp(pVar->GetName(), "iLayerBitmask") == 0) {
    // The property holds the layer index; the object keeps its bit.
    m_iLayerBitmask = (int)(1u << ((unsigned)iLayerBitmask % 32u));
  } else if (strcmp(pVar->GetName(), "m_vSize") == 0) {
    // Parsed into a local array so that a text that fails to parse leaves m_vSize alone;
    // "100/200/300" sets all three axes.
    float size[3];
    if (VStringUtil::ParseFloatList(value, "/,", size, 3)) m_vSize.set(size[0], size[1], size[2]);
  }
}

// Both checks precede the first write, so a mismatch sends no identifier notice either.
bool VEventObject::ApplyBaseInfoOfKind(const VEventObjectInfo& info, int objectType, int typeNumber) {
  if (info.m_eObjectType != objectType || info.GetTypeNumber() != typeNumber) return false;
  ApplyBaseInfo(info);
  return true;
}
