// The scene file: a small XML document listing the entities of a scene
// (docs/formats/scene.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Base/VString.h"
#include "Base/hkvMath.h"

struct VisSceneEntityDesc_t {
  std::string sClassName;
  std::string sKey;
  hkvVec3 vPosition;
  hkvVec3 vOrientation;  // yaw, pitch, roll in degrees
  std::string sModelFile;
  std::string sProperties;  // "name=value;..."
  // The entity's rigid body (a "rigidbody" child element).
  bool bRigidBody = false;
  hkvVec3 vRigidBodySize;
  hkvVec3 vRigidBodyOffset;
  int iMotionType = 0;
  bool bRigidBodyActive = true;
  uint32_t iRigidBodyFilterInfo = 1;
};

// A static collision shape of the scene: a box (two corners) or a triangle (three).
struct VisSceneShapeDesc_t {
  bool bTriangle = false;
  hkvVec3 vCorner[3];
  uint32_t iFilterInfo = 1;
  int iHitType = 4;  // VisPhysicsHitType_e: 1 terrain, 4 static geometry
};

// A path of the scene with its nodes (positions and control points in the path's space).
struct VisScenePathNodeDesc_t {
  hkvVec3 vPosition, vControlIn, vControlOut;
  int iInType = 0, iOutType = 0;  // VisPathNodeType_e
};
struct VisScenePathDesc_t {
  std::string sKey;
  hkvVec3 vPosition, vOrientation;
  bool bClosed = false;
  std::vector<VisScenePathNodeDesc_t> nodes;
};

// A visibility zone of the scene: its key, the box it covers and its portals
// (target: the index of another zone of the scene, or -1 for none).
struct VisScenePortalDesc_t {
  int iTarget = -1;
  bool bActive = true;
};
struct VisSceneZoneDesc_t {
  std::string sKey;
  hkvVec3 vMin, vMax;
  std::vector<VisScenePortalDesc_t> portals;
};

struct VisSceneDesc_t {
  std::vector<VisSceneEntityDesc_t> entities;
  std::vector<VisSceneShapeDesc_t> shapes;
  std::vector<VisScenePathDesc_t> paths;
  std::vector<VisSceneZoneDesc_t> zones;
};

class VISION_APIFUNC VisSceneFile_cl {
 public:
  // Reads a scene document from memory. On failure returns false with a readable
  // reason in sError and
  // leaves the description empty.
  static bool Parse(const char* data, size_t size, VisSceneDesc_t& scene, VString& sError);
  static bool Parse(const char* data, size_t size, std::vector<VisSceneEntityDesc_t>& entities, VString& sError);
  // Reads a scene file: a data path through the data roots (backslashes are folder
  // separators; a path the file layer refuses or does not find is not read), or a file on
  // disk named by its absolute path ("/...").
  static bool Load(const char* szFileName, VisSceneDesc_t& scene, VString& sError);
  static bool Load(const char* szFileName, std::vector<VisSceneEntityDesc_t>& entities, VString& sError);
};
