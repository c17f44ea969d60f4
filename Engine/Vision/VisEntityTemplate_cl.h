// What an entity is made from: its class, model, placement, key and properties
// (VisGame_cl::CreateEntity).
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"

class VType;

class VISION_APIFUNC VisEntityTemplate_cl {
 public:
  VString m_sClassName;   // used when no class record is given
  VType* m_pClassType = nullptr;
  VString m_sModelFile;
  hkvVec3 m_vPosition;
  hkvVec3 m_vOrientation;  // yaw, pitch, roll in degrees
  hkvVec3 m_vScaling{1.0f, 1.0f, 1.0f};
  VString m_sKey;
  VString m_sProperties;  // "name=value;..."
};
