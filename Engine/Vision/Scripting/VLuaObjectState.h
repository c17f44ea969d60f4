// Settings that scripts give engine objects and that the headless engine only records:
// an object's rotation delta, an entity's foreground and static-shadow switches, its
// primary sorting key, far clip distance and the shader assignments it was given by
// name. They are kept beside the objects (a weak reference each), not in them, and go
// when the object goes.
#pragma once

#include <string>
#include <vector>

#include "Base/hkvMath.h"

class VisTypedEngineObject_cl;

struct VLuaRecordedObjectState {
  hkvVec3 m_vRotationDelta;
  bool m_bAlwaysInForeground = false;
  bool m_bCastStaticShadows = false;
  int m_iPrimarySortingKey = 0;
  float m_fFarClipDistance = 0.0f;
  // "technique <lib> <technique>", "effect <lib> <effect>", "texture <surface> <file>" in
  // the order they were given; a technique or effect set (not added) replaces the list.
  std::vector<std::string> m_ShaderAssignments;
};

namespace VLuaObjectState {
// The object's recorded state, or null when it has none (or the object is gone).
VISION_APIFUNC const VLuaRecordedObjectState* Find(const VisTypedEngineObject_cl* pObject);
// The object's recorded state, made on first use.
VISION_APIFUNC VLuaRecordedObjectState& Get(VisTypedEngineObject_cl* pObject);
// How many objects have a recorded state (objects that went are counted until swept).
VISION_APIFUNC size_t GetCount();
}  // namespace VLuaObjectState
