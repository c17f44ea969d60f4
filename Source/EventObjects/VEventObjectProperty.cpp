/*
 * Converts one property between its text form and the field of a record. Both directions get the
 * field's address from m_pfnField and m_iFieldIndex and then choose the conversion by m_eField, so
 * that kind must match the member's real type, as the pointer is cast unchecked. GetElementName
 * derives the name used in batch files.
 */
#include "EventObjects/VEventObjectProperty.h"

#include <cstring>

#include "Base/hkvMath.h"
#include "EventObjects/VEventObjectInfo.h"
#include "EventObjects/VEventValueText.h"
#include "Plugin/CDebugLog.h"

std::string VEventObjectProperty::GetValue(const VEventObjectInfo& info) const {
  if (m_eField == FIELD_NONE || !m_pfnField) return m_sDefault;
  // The accessor takes a mutable record because SetValue shares it; this path only reads through
  // the pointer.
  void* field = m_pfnField(const_cast<VEventObjectInfo&>(info), m_iFieldIndex);
  switch (m_eField) {
    case FIELD_INT: return VEventValueText::FormatInt(*static_cast<int32_t*>(field));
    case FIELD_UINT: return VEventValueText::FormatUInt(*static_cast<uint32_t*>(field));
    case FIELD_FLOAT: return VEventValueText::FormatFloat(*static_cast<float*>(field));
    case FIELD_BOOL: return *static_cast<int32_t*>(field) ? "TRUE" : "FALSE";
    case FIELD_ENUM: {
      char item[64];
      // When no item is found for the stored index, the default text stands in.
      return GetEventEnumItem(m_szItems, *static_cast<int32_t*>(field), item, sizeof(item)) ? std::string(item) : m_sDefault;
    }
    case FIELD_TEXT: {
      const char* text = static_cast<const char*>(field);
      // Bounded by the field size, so a field filled to its last byte without a terminating zero
      // is not read past its end.
      return std::string(text, strnlen(text, (size_t)m_iFieldSize));
    }
    case FIELD_VEC3: return VEventValueText::FormatVec3(*static_cast<hkvVec3*>(field), '/');
    case FIELD_LAYER: {
      // The property holds the layer index; a record without a layer gives an empty text.
      const char* name = GetEventLayerName(info.GetLayerIndex());
      return name ? name : "";
    }
    default: return m_sDefault;
  }
}

bool VEventObjectProperty::SetValue(VEventObjectInfo& info, const char* szText) const {
  if (m_eField == FIELD_NONE || !m_pfnField || !szText) return false;
  void* field = m_pfnField(info, m_iFieldIndex);
  switch (m_eField) {
    case FIELD_INT: return VEventValueText::ParseInt(szText, *static_cast<int32_t*>(field));
    case FIELD_UINT: return VEventValueText::ParseUInt(szText, *static_cast<uint32_t*>(field));
    case FIELD_FLOAT: return VEventValueText::ParseFloat(szText, *static_cast<float*>(field));
    case FIELD_BOOL: {
      bool b = false;
      // Parsed into a local, so a refused text leaves the field untouched.
      if (!VEventValueText::ParseBool(szText, b)) return false;
      *static_cast<int32_t*>(field) = b ? 1 : 0;
      return true;
    }
    case FIELD_ENUM: {
      int index = FindEventEnumItem(m_szItems, szText);
      if (index < 0) return false;
      *static_cast<int32_t*>(field) = index;
      return true;
    }
    case FIELD_TEXT:
      // The editor allows longer texts than the record field holds.
      if (!VEventValueText::CopyText(static_cast<char*>(field), m_iFieldSize, szText))
        CDebugLog::GetInstance()->ShowLog(1, "Event object %d: %s is longer than %d bytes and was cut", info.m_ID,
                                          m_sName.c_str(), VEventValueText::MAX_TEXT_LENGTH);
      return true;
    case FIELD_VEC3: return VEventValueText::ParseVec3(szText, *static_cast<hkvVec3*>(field));
    case FIELD_LAYER: {
      if (!*szText) {
        // An empty text clears the mask, the counterpart of the empty text GetValue gives for a
        // record without a layer.
        info.iLayerBitmask = 0;
        return true;
      }
      int index = FindEventLayerIndex(szText);
      if (index < 0) return false;
      // The old mask is replaced by a single bit: index 3 gives 1 << 3 = 8.
      info.iLayerBitmask = (int32_t)(1u << index);
      return true;
    }
    default: return false;
  }
}

std::string VEventObjectProperty::GetElementName() const {
  std::string name = m_sName;
  size_t open = name.find('[');
  // m_iCheckBox[3] becomes m_iCheckBox_3; a name without brackets passes unchanged.
  if (open != std::string::npos) name[open] = '_';
  size_t close = name.find(']');
  if (close != std::string::npos) name.erase(close, 1);
  return name;
}
