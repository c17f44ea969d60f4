// The plain record twin of every level event box and point: the stored
// settings of the object without any engine state. The stored image of each
// record class has a fixed size and fixed byte offsets, little-endian, packed.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/hkvMath.h"

class TiXmlElement;
class IVEventInfoExchange;
class VEventInfoXMLReader;

enum eEventObjectType {
  eEventObjectType_None = 0,
  eEventObjectType_Box = 1,
  eEventObjectType_Point = 2,
};

enum eEventBoxType {
  eEventBoxType_Start = 0,
  eEventBoxType_MonsterSpawn,
  eEventBoxType_CheckMonsterSpawn,
  eEventBoxType_OpenMaze,
  eEventBoxType_CheckSceneDirecting,
  eEventBoxType_Portal,
  eEventBoxType_CommonPosition,
  eEventBoxType_Sector,
  eEventBoxType_CheckSector,
  eEventBoxType_ServerGate,
  eEventBoxType_MazeEscape,
  eEventBoxType_LuaFunction,
  eEventBoxType_InteractionObjectBox,
  eEventBoxType_QuestMoveCheck,
  eEventBoxType_CutScene,
  eEventBoxType_CheckEventSpawn,
  eEventBoxType_PortalExit,
  eEventBoxType_PersonalShopArea,
  eEventBoxType_SafeArea,
  eEventBoxType_SectorStart,
  eEventBoxType_SocialItemExclude,
  eEventBoxType_Max,
};

enum eEventPointType {
  eEventPointType_Way = 0,
  eEventPointType_Escort = 1,
  eEventPointType_Count = 2,
};

// Layers: bit 0 Common (every level), bits 1..3 Normal, VeryHard, Expert,
// bits 4..28 Stage01..Stage25.
#define EVENT_LAYER_COUNT 29
#define EVENT_LEVEL_COUNT 28
// Identifiers of level n start at (n + 1) * EVENT_LEVEL_ID_SPACING.
#define EVENT_LEVEL_ID_SPACING 100000

class VEventObjectInfo {
 public:
  VEventObjectInfo() = default;
  virtual ~VEventObjectInfo() = default;

  // A new record of the same class with every field copied.
  virtual VEventObjectInfo* Clone() const = 0;
  // Reads the base fields, then the class's own, from the child elements of the
  // object element. False when a value is refused (a number that is not finite);
  // the reader then drops the record.
  virtual bool ReadXML(const TiXmlElement* pObject);
  // The same from an object's fields as the batch reader gathered them (whatever
  // parsed the file); ReadXML gathers them from a TinyXML element and comes here.
  virtual bool ReadFields(VEventInfoXMLReader& fields);
  // Fills m_Planes from the corners, the size and the rotation.
  virtual void ComputePlanes();
  // Every field in stored order.
  virtual void Exchange(IVEventInfoExchange& ex);
  // Bytes of the stored image.
  virtual int GetStoredSize() const { return 156; }
  // The record class name ("VMonsterSpawnInfo").
  virtual const char* GetInfoClassName() const { return "VEventObjectInfo"; }
  // The box type of a box record, the point type of a point record, -1 otherwise.
  virtual int GetTypeNumber() const { return -1; }

  // Appends the stored image (GetStoredSize bytes); the first 4 bytes are zero.
  void WriteStored(std::vector<uint8_t>& out) const;
  // Reads a stored image; false (record unchanged) when fewer than GetStoredSize bytes are given.
  bool ReadStored(const uint8_t* pData, size_t iSize);

  // The position: centre of the corners in x and y, the low corner's z.
  hkvVec3 GetPosition() const;
  // Lowest layer index the record carries, -1 for none.
  int GetLayerIndex() const;

  int32_t m_ID = 0;
  int32_t m_iGenerateID = 0;
  int32_t m_eObjectType = eEventObjectType_None;
  hkvVec3 m_vPosTopLeft;
  hkvVec3 m_vPosBottomRight;
  hkvVec3 m_vSize;
  float m_fRotation = 0.0f;
  hkvVec4 m_Planes[6];
  int32_t iLayerBitmask = 0;

 protected:
  VEventObjectInfo(const VEventObjectInfo&) = default;
  VEventObjectInfo& operator=(const VEventObjectInfo&) = default;
};

// Makes the record class for "EventBox" with a box type 0..20 or "EventPoint"
// with a point type 0..2: all fields zero, the object type and type number set.
// Null for any other name or number.
VEventObjectInfo* CreateEventObjectInfo(const char* szEventType, int iType);
// The same for a kind known as a number (1 "EventBox", 2 "EventPoint"; null for any other).
VEventObjectInfo* CreateEventObjectInfoOfKind(int iKind, int iType);

// Display name of a box type ("Monster/NPCSpawn"), null for types without one.
const char* GetEventBoxTypeName(int iType);
// "WayPoint" for 0, null otherwise.
const char* GetEventPointTypeName(int iType);
// The entity class of a box type 0..20 ("VMonsterSpawnBox") or a point type 0..1
// ("VWayPoint", "VEscortPoint"); null outside the tables.
const char* GetEventBoxClassName(int iType);
const char* GetEventPointClassName(int iType);
// "Start" .. "SocialItemExclude", "Max" for 21; null outside 0..21.
const char* GetEventBoxTypeShortName(int iType);
// "Way", "Escort", "Count"; null outside 0..2.
const char* GetEventPointTypeShortName(int iType);

// Layer names: "Common", "Normal", "VeryHard", "Expert", "Stage01" .. "Stage25".
const char* GetEventLayerName(int iIndex);
// The editor's item list of all 29 layer names, comma separated.
const char* GetEventLayerItems();
// Index of a layer name, also accepting "Racon", "Clash" and "Warfare" for 1..3; -1 when unknown.
int FindEventLayerIndex(const char* szName);
// The layer bit of a layer name, 0 when unknown.
int32_t GetEventLayerBit(const char* szName);

// Comma-separated item lists: position of a name (letter case ignored), -1 when absent.
int FindEventEnumItem(const char* szItems, const char* szName);
// The item at a position; false when there is none.
bool GetEventEnumItem(const char* szItems, int iIndex, char* szOut, int iOutSize);

// The unique identifier of an event object on a level: (level + 1) * 100000 + id;
// false when the level is outside 0..27 or the sum leaves the int32 range. The one
// place the formula lives: records, objects and searches all ask here.
bool ComputeEventLevelID(int iLevel, int32_t iID, int32_t& iResult);

// The six bounding planes of an event box, each (normal x, y, z, d) with an outward
// normal and d = -(normal . point on the plane), in this order: -X', +X', -Y', +Y',
// the top (+Z) and the bottom (-Z), where X' and Y' are the axes turned by the yaw
// (degrees) about the vertical. The box is size.x by size.y about the position's x
// and y and reaches from the position's z up by size.z.
void ComputeEventBoxPlanes(const hkvVec3& vPosition, float fYawDegrees, const hkvVec3& vSize, hkvVec4 planes[6]);
