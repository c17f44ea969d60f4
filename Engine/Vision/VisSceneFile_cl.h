// The scene file: a small XML document listing the entities of a scene
// (docs/formats/scene.md).
#pragma once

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
};

class VISION_APIFUNC VisSceneFile_cl {
 public:
  // Reads a scene document from memory. On failure returns false with a readable
  // reason in sError and leaves entities empty.
  static bool Parse(const char* data, size_t size, std::vector<VisSceneEntityDesc_t>& entities, VString& sError);
  // Reads a scene file (backslashes in the name are taken as folder separators).
  static bool Load(const char* szFileName, std::vector<VisSceneEntityDesc_t>& entities, VString& sError);
};
