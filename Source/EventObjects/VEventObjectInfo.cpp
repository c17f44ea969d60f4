/*
 * Moves the settings of level event boxes and points between records, XML fields and packed byte
 * images, and translates type numbers, layer bits and names. Writing an image, reading one and the
 * fallback path of reading XML all go through the virtual Exchange, so its call order is the byte
 * layout. ReadStored fills a record that already exists, so a caller first picks the class by kind
 * and type number through the Create functions. The name tables are indexed by the enum values and
 * must keep step with them.
 */
#include "EventObjects/VEventObjectInfo.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEventInfoStream.h"
#include "EventObjects/VEventInfoXMLReader.h"
#include "EventObjects/VCheckEventSpawnBoxInfo.h"
#include "EventObjects/VCheckMonsterSpawnInfo.h"
#include "EventObjects/VCheckSceneDirectingInfo.h"
#include "EventObjects/VCheckSectorBoxInfo.h"
#include "EventObjects/VCommonPositionBoxInfo.h"
#include "EventObjects/VCutSceneEventBoxInfo.h"
#include "EventObjects/VEscortPointInfo.h"
#include "EventObjects/VInterActionBoxInfo.h"
#include "EventObjects/VLuaFunctionBoxInfo.h"
#include "EventObjects/VMazeEscapeBoxInfo.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VOpenMazeBoxInfo.h"
#include "EventObjects/VPersonalShopAreaBoxInfo.h"
#include "EventObjects/VPortalBoxInfo.h"
#include "EventObjects/VPortalExitBoxInfo.h"
#include "EventObjects/VQuestMoveCheckBoxInfo.h"
#include "EventObjects/VSafeAreaBoxInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VSectorStartBoxInfo.h"
#include "EventObjects/VServerGateBoxInfo.h"
#include "EventObjects/VSocialItemExcludeBoxInfo.h"
#include "EventObjects/VStartEventBoxInfo.h"
#include "EventObjects/VWayPointInfo.h"

namespace {
// The position in this table is the bit number in iLayerBitmask, and FindEventLayerIndex relies on
// stage n standing at 3 + n. Reordering the names would change the meaning of existing masks.
const char* const s_LayerNames[EVENT_LAYER_COUNT] = {
    "Common",  "Normal",  "VeryHard", "Expert",  "Stage01", "Stage02", "Stage03", "Stage04", "Stage05", "Stage06",
    "Stage07", "Stage08", "Stage09",  "Stage10", "Stage11", "Stage12", "Stage13", "Stage14", "Stage15", "Stage16",
    "Stage17", "Stage18", "Stage19",  "Stage20", "Stage21", "Stage22", "Stage23", "Stage24", "Stage25"};
// Older names of the first four layers, still accepted when reading.
const char* const s_AlternativeLayerNames[4] = {"Common", "Racon", "Clash", "Warfare"};

// Indexed by eEventBoxType. The last four types, PersonalShopArea to SocialItemExclude, have no
// display name, so a null from GetEventBoxTypeName does not prove that the number is out of range.
const char* const s_BoxDisplayNames[eEventBoxType_Max] = {
    "StartBox",       "Monster/NPCSpawn", "CheckMonsterSpawn", "OpenMaze",          "CheckSceneDirecting",
    "Portal",         "CommonPosition",   "Sector",            "CheckSector",       "ServerGate",
    "MazeEscape",     "LuaFunction",      "InteractionObject", "CheckQuestMove",    "CutScene",
    "CheckEventSpawn", "PortalExit",      nullptr,             nullptr,             nullptr,
    nullptr};

// One entry longer than the display names, because eEventBoxType_Max has a short name too. A new
// box type needs its entry at the same position in all three box tables; a forgotten one still
// compiles and leaves a null at the end.
const char* const s_BoxShortNames[eEventBoxType_Max + 1] = {
    "Start",      "MonsterSpawn",    "CheckMonsterSpawn", "OpenMaze",        "CheckSceneDirecting", "Portal",
    "CommonPosition", "Sector",      "CheckSector",       "ServerGate",      "MazeEscape",          "LuaFunction",
    "InteractionObjectBox", "QuestMoveCheck", "CutScene", "CheckEventSpawn", "PortalExit",          "PersonalShopArea",
    "SafeArea",   "SectorStart",     "SocialItemExclude", "Max"};

const char* const s_PointShortNames[3] = {"Way", "Escort", "Count"};
}  // namespace

bool VEventObjectInfo::ReadXML(const TiXmlElement* pObject) {
  if (!pObject) return false;
  VEventInfoXMLReader fields(pObject);
  return ReadFields(fields);
}

// A refused value is reported only after the walk, so on false the record may already hold some of
// the new values and should be dropped.
bool VEventObjectInfo::ReadFields(VEventInfoXMLReader& fields) {
  // A reader that knows the record's class reads what Exchange asks for without it.
  if (!fields.ReadByLayout(*this)) Exchange(fields);
  return !fields.IsRefused();
}

// The order and width of these calls fix the offsets: m_ID at 4, the corners from 16, m_fRotation
// at 52, the planes from 56 and the layer mask at 152, which ends at the 156 bytes of
// GetStoredSize. Adding, removing or moving a call shifts what follows and makes existing images
// unreadable.
void VEventObjectInfo::Exchange(IVEventInfoExchange& ex) {
  uint8_t classWord[4] = {0, 0, 0, 0};  // the in-memory dispatch word; stored as zero, ignored on reading
  ex.Bytes(classWord, 4);
  ex.Int("m_ID", m_ID);
  ex.Int("m_iGenerateID", m_iGenerateID);
  ex.Int(nullptr, m_eObjectType);
  ex.Vec3("m_vPosTopLeft", m_vPosTopLeft);
  ex.Vec3("m_vPosBottomRight", m_vPosBottomRight);
  ex.Vec3("m_vSize", m_vSize);
  ex.Float("m_fRotation", m_fRotation);
  for (hkvVec4& plane : m_Planes) {
    ex.Float(nullptr, plane.x);
    ex.Float(nullptr, plane.y);
    ex.Float(nullptr, plane.z);
    ex.Float(nullptr, plane.w);
  }
  ex.Layer("iLayerBitmask", iLayerBitmask);
}

// The planes are derived data: after a change to the corners, the size or the rotation they are
// stale until this runs again.
void VEventObjectInfo::ComputePlanes() { ComputeEventBoxPlanes(GetPosition(), m_fRotation, m_vSize, m_Planes); }

void ComputeEventBoxPlanes(const hkvVec3& vPosition, float fYawDegrees, const hkvVec3& vSize, hkvVec4 planes[6]) {
  // The factor is pi / 180 rounded to single precision. A more exact constant could change the
  // last bits of the computed planes.
  const double yaw = (double)fYawDegrees * 0.01745329238474369;
  const float c = (float)std::cos(yaw), s = (float)std::sin(yaw);
  const hkvVec3 X(c, s, 0.0f), Y(-s, c, 0.0f), Z(0.0f, 0.0f, 1.0f);
  const float hx = vSize.x * 0.5f, hy = vSize.y * 0.5f, h = vSize.z;
  const hkvVec3 normals[6] = {-X, X, -Y, Y, Z, -Z};
  // One point on the face for each normal, in the same order. The x and y faces lie half a size
  // from the position, but the top lies a full size.z above it, because the position is at the
  // bottom of the box.
  const hkvVec3 points[6] = {vPosition - X * hx, vPosition + X * hx, vPosition - Y * hy,
                             vPosition + Y * hy, vPosition + Z * h,  vPosition};
  // With position (10, 20, 5), yaw 0 and size (4, 6, 3), the -X' face passes through x = 8 and
  // gets (-1, 0, 0, 8), and the top at z = 8 gets (0, 0, 1, -8). A point inside the box gives zero
  // or less for normal . point + d on all six.
  for (int i = 0; i < 6; ++i) planes[i].set(normals[i].x, normals[i].y, normals[i].z, -normals[i].dot(points[i]));
}

void VEventObjectInfo::WriteStored(std::vector<uint8_t>& out) const {
  VEventInfoStream stream(out);
  // Writing only reads the fields; the walk is shared with reading.
  const_cast<VEventObjectInfo*>(this)->Exchange(stream);
}

bool VEventObjectInfo::ReadStored(const uint8_t* pData, size_t iSize) {
  // Checked before any field is touched, which is what keeps the record unchanged on a short
  // image. Surplus bytes are accepted.
  if (!pData || iSize < (size_t)GetStoredSize()) return false;
  // Object type and type number are taken before the walk, because Exchange overwrites the fields
  // with the image's values.
  const int32_t objectType = m_eObjectType;
  const int typeNumber = GetTypeNumber();
  VEventInfoStream stream(pData, iSize);
  Exchange(stream);
  // The class decides what the record is, whatever the image says.
  m_eObjectType = objectType;
  // The casts trust m_eObjectType, so a record must carry Box or Point only if its class really
  // derives from VEventBoxInfo or VEventPointInfo.
  if (m_eObjectType == eEventObjectType_Box) static_cast<VEventBoxInfo*>(this)->m_eBoxType = typeNumber;
  if (m_eObjectType == eEventObjectType_Point) static_cast<VEventPointInfo*>(this)->m_ePointType = typeNumber;
  return !stream.HasFailed();
}

hkvVec3 VEventObjectInfo::GetPosition() const {
  return hkvVec3((m_vPosTopLeft.x + m_vPosBottomRight.x) * 0.5f, (m_vPosTopLeft.y + m_vPosBottomRight.y) * 0.5f,
                 m_vPosTopLeft.z);
}

int VEventObjectInfo::GetLayerIndex() const {
  // Unsigned, so that testing bit 31 is well defined. A mask with bits 1 and 4 gives 1; bits 29 to
  // 31 give an index for which GetEventLayerName returns null.
  const uint32_t bits = (uint32_t)iLayerBitmask;
  for (int i = 0; i < 32; ++i)
    if (bits & (1u << i)) return i;
  return -1;
}

VEventObjectInfo* CreateEventObjectInfo(const char* szEventType, int iType) {
  if (!szEventType) return nullptr;
  // The comparison is case-sensitive: "eventbox" becomes kind 0 and yields null.
  return CreateEventObjectInfoOfKind(strcmp(szEventType, "EventBox") == 0 ? 1 : strcmp(szEventType, "EventPoint") == 0 ? 2 : 0,
                                     iType);
}

// The caller owns the returned record and deletes it, which works through the base pointer because
// the destructor is virtual. A new type needs a case here as well as its table entries, or it
// yields null.
VEventObjectInfo* CreateEventObjectInfoOfKind(int iKind, int iType) {
  if (iKind == 1) {
    switch (iType) {
      case eEventBoxType_Start: return new VStartEventBoxInfo;
      case eEventBoxType_MonsterSpawn: return new VMonsterSpawnInfo;
      case eEventBoxType_CheckMonsterSpawn: return new VCheckMonsterSpawnInfo;
      case eEventBoxType_OpenMaze: return new VOpenMazeBoxInfo;
      case eEventBoxType_CheckSceneDirecting: return new VCheckSceneDirectingInfo;
      case eEventBoxType_Portal: return new VPortalBoxInfo;
      case eEventBoxType_CommonPosition: return new VCommonPositionBoxInfo;
      case eEventBoxType_Sector: return new VSectorBoxInfo;
      case eEventBoxType_CheckSector: return new VCheckSectorBoxInfo;
      case eEventBoxType_ServerGate: return new VServerGateBoxInfo;
      case eEventBoxType_MazeEscape: return new VMazeEscapeBoxInfo;
      case eEventBoxType_LuaFunction: return new VLuaFunctionBoxInfo;
      case eEventBoxType_InteractionObjectBox: return new VInterActionBoxInfo;
      case eEventBoxType_QuestMoveCheck: return new VQuestMoveCheckBoxInfo;
      case eEventBoxType_CutScene: return new VCutSceneEventBoxInfo;
      case eEventBoxType_CheckEventSpawn: return new VCheckEventSpawnBoxInfo;
      case eEventBoxType_PortalExit: return new VPortalExitBoxInfo;
      case eEventBoxType_PersonalShopArea: return new VPersonalShopAreaBoxInfo;
      case eEventBoxType_SafeArea: return new VSafeAreaBoxInfo;
      case eEventBoxType_SectorStart: return new VSectorStartBoxInfo;
      case eEventBoxType_SocialItemExclude: return new VSocialItemExcludeBoxInfo;
      default: return nullptr;
    }
  }
  if (iKind == 2) {
    switch (iType) {
      case eEventPointType_Way: return new VWayPointInfo;
      case eEventPointType_Escort: return new VEscortPointInfo;
      // Count is a real choice here and makes the plain point record, whereas eEventBoxType_Max
      // makes nothing.
      case eEventPointType_Count: return new VEventPointInfo;
      default: return nullptr;
    }
  }
  return nullptr;
}

const char* GetEventBoxTypeName(int iType) {
  return (iType >= 0 && iType < eEventBoxType_Max) ? s_BoxDisplayNames[iType] : nullptr;
}

const char* GetEventPointTypeName(int iType) { return iType == eEventPointType_Way ? "WayPoint" : nullptr; }

const char* GetEventBoxTypeShortName(int iType) {
  // The upper bound is inclusive because the table has an entry for eEventBoxType_Max itself.
  return (iType >= 0 && iType <= eEventBoxType_Max) ? s_BoxShortNames[iType] : nullptr;
}

const char* GetEventPointTypeShortName(int iType) {
  return (iType >= 0 && iType <= eEventPointType_Count) ? s_PointShortNames[iType] : nullptr;
}

const char* GetEventLayerName(int iIndex) {
  return (iIndex >= 0 && iIndex < EVENT_LAYER_COUNT) ? s_LayerNames[iIndex] : nullptr;
}

const char* GetEventLayerItems() {
  // Built once on the first call and kept until the program ends, so the returned pointer stays
  // valid. Items stand in layer order, so a position found in this list by FindEventEnumItem is
  // the layer index: "Stage01" gives 4.
  static const std::string s_items = [] {
    std::string items;
    for (int i = 0; i < EVENT_LAYER_COUNT; ++i) {
      if (i) items += ',';
      items += s_LayerNames[i];
    }
    return items;
  }();
  return s_items.c_str();
}

int FindEventLayerIndex(const char* szName) {
  if (!szName) return -1;
  // The names as they are written, found at once (no other name equals one of them in
  // any letter case): "Stage01".."Stage25" by their number, then the first four.
  if (szName[0] == 'S' && strncmp(szName, "Stage", 5) == 0 && (unsigned)(szName[5] - '0') < 10u &&
      (unsigned)(szName[6] - '0') < 10u && szName[7] == '\0') {
    const int stage = (szName[5] - '0') * 10 + (szName[6] - '0');
    // "Stage07" gives 3 + 7 = 10. "Stage00" and "Stage26" fall through to the loops below, match
    // nothing and end at -1.
    if (stage >= 1 && stage <= EVENT_LAYER_COUNT - 4) return 3 + stage;
  }
  for (int i = 0; i < 4; ++i)
    if (szName[0] == s_LayerNames[i][0] && strcmp(szName, s_LayerNames[i]) == 0) return i;
  for (int i = 0; i < EVENT_LAYER_COUNT; ++i)
    if (strcasecmp(szName, s_LayerNames[i]) == 0) return i;
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(szName, s_AlternativeLayerNames[i]) == 0) return i;
  return -1;
}

int32_t GetEventLayerBit(const char* szName) {
  const int index = FindEventLayerIndex(szName);
  // "Stage01" has index 4 and gives 16. The highest index is 28, so the result stays positive.
  return index < 0 ? 0 : (int32_t)(1u << index);
}

// Spaces are not trimmed, and the first of several equal items wins. In "Way,Escort" the name
// "escort" fails on the first item by length, then matches the second without regard to case and
// gives 1.
int FindEventEnumItem(const char* szItems, const char* szName) {
  if (!szItems || !szName) return -1;
  const size_t nameLength = strlen(szName);
  int index = 0;
  for (const char* p = szItems;; ++index) {
    // The item's bytes while they are the name's (the name holds no NUL before its end),
    // then to its end: an item of the name's length that is not the same bytes is
    // compared in any letter case.
    size_t length = 0;
    while (length < nameLength && p[length] == szName[length] && p[length] != ',') ++length;
    // Noted before the length runs on to the end of the item. For the name "Way" and the item
    // "WayPoint" it is true, but the length then becomes 8 instead of 3 and the item is rejected.
    const bool same = length == nameLength;
    while (p[length] && p[length] != ',') ++length;
    if (length == nameLength && (same || strncasecmp(p, szName, length) == 0)) return index;
    if (!p[length]) return -1;
    p += length + 1;
  }
}

bool GetEventEnumItem(const char* szItems, int iIndex, char* szOut, int iOutSize) {
  if (!szOut || iOutSize <= 0) return false;
  // Emptied before the remaining checks, so a later failure leaves an empty string rather than old
  // text. An empty item also gives an empty string, but returns true.
  szOut[0] = 0;
  if (!szItems || iIndex < 0) return false;
  const char* p = szItems;
  for (int i = 0; i < iIndex; ++i) {
    p = strchr(p, ',');
    if (!p) return false;
    ++p;
  }
  const char* end = strchr(p, ',');
  const size_t length = end ? (size_t)(end - p) : strlen(p);
  // An item that does not fit with its terminator is refused, not cut short: "Stage" needs a
  // buffer of at least 6.
  if (length >= (size_t)iOutSize) return false;
  memcpy(szOut, p, length);
  szOut[length] = 0;
  return true;
}

bool ComputeEventLevelID(int iLevel, int32_t iID, int32_t& iResult) {
  if (iLevel < 0 || iLevel >= EVENT_LEVEL_COUNT) return false;
  // Summed in 64 bits so that the range check sees the true value. Level 0 with id 25 gives
  // 100025. Results of different levels stay apart while iID is within 0..99999; iResult is left
  // alone on failure.
  const int64_t id = (int64_t)(iLevel + 1) * EVENT_LEVEL_ID_SPACING + (int64_t)iID;
  if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()) return false;
  iResult = (int32_t)id;
  return true;
}

const char* GetEventBoxClassName(int iType) {
  static const char* const s_names[eEventBoxType_Max] = {
      "VStartEventBox",    "VMonsterSpawnBox",   "VCheckMonsterSpawnBox", "VOpenMazeBox",         "VCheckSceneDirectingBox",
      "VPortalBox",        "VCommonPositionBox", "VSectorBox",            "VCheckSectorBox",      "VServerGateBox",
      "VMazeEscapeBox",    "VLuaFunctionBox",    "VInterActionBox",       "VQuestMoveCheckBox",   "VCutSceneEventBox",
      "VCheckEventSpawnBox", "VPortalExitBox",   "VPersonalShopAreaBox",  "VSafeAreaBox",         "VSectorStartBox",
      "VSocialItemExcludeBox"};
  return iType >= 0 && iType < eEventBoxType_Max ? s_names[iType] : nullptr;
}

const char* GetEventPointClassName(int iType) {
  switch (iType) {
    case eEventPointType_Way: return "VWayPoint";
    case eEventPointType_Escort: return "VEscortPoint";
    // Includes eEventPointType_Count, which has a record class and a short name but no entity
    // class name.
    default: return nullptr;
  }
}
