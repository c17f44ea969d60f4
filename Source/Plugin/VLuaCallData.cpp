/*
 * Hands out the contacted box's script text after a run-time type check, with an empty string as
 * fallback.
 */
#include "Plugin/VLuaCallData.h"

#include "EventObjects/VCheckSceneDirectingBox.h"

const char* VLuaCallData::GetLua() const {
  if (!m_pEventObject || !m_pEventObject->IsOfType(V_RUNTIME_CLASS(VCheckSceneDirectingBox))) return "";
  const char* lua = static_cast<const VCheckSceneDirectingBox*>(m_pEventObject)->GetLua();
  return lua ? lua : "";
}
