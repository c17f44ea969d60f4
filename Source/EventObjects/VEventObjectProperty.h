// One editor property of an event object class: its name (the element name of
// the batch file), type code, default and help texts, editor hint, item list or
// maximum length, display name, and the record field it stands for.
#pragma once

#include <cstdint>
#include <string>

class VEventObjectInfo;

class VEventObjectProperty {
 public:
  // Type codes of the engine's property system.
  enum {
    TYPE_INT = 0,
    TYPE_FLOAT = 2,
    TYPE_ENUM = 4,
    TYPE_BOOL = 5,
    TYPE_VEC3 = 7,
    TYPE_TEXT = 12,
    TYPE_COLOR = 132,
  };
  // Display hint of file-path texts.
  static constexpr int HINT_FILEPATH = 8;
  static constexpr int DEFAULT_TEXT_LENGTH = 512;

  // How the value sits in the record; FIELD_NONE for properties that only the
  // entity has (their value is the default).
  enum eFieldKind { FIELD_NONE, FIELD_INT, FIELD_UINT, FIELD_FLOAT, FIELD_BOOL, FIELD_ENUM, FIELD_TEXT, FIELD_VEC3, FIELD_LAYER };
  typedef void* (*FieldFunc)(VEventObjectInfo& info, int index);

  std::string m_sName;
  int m_iType = TYPE_INT;
  std::string m_sDefault;
  std::string m_sHelp;
  int m_iHint = 0;
  const char* m_szItems = nullptr;  // enumerations: the comma-separated item list
  int m_iMaxLength = 0;             // texts: the longest text the editor accepts
  std::string m_sDisplayName;
  eFieldKind m_eField = FIELD_NONE;
  int m_iFieldSize = 0;             // texts: bytes of the record field
  FieldFunc m_pfnField = nullptr;
  int m_iFieldIndex = 0;

  // The value as the property system writes it ("1.5", "Center", "TRUE",
  // "1.0/2.0/3.0", "0/0/0/255"), numbers in the C locale.
  std::string GetValue(const VEventObjectInfo& info) const;
  // Sets the record field from a property text. A text longer than the field
  // holds is cut (never past the field) and logged; false when the text is not
  // a value of the property's type (the field keeps its value).
  bool SetValue(VEventObjectInfo& info, const char* szText) const;
  // The element name in a batch file: the first "[" becomes "_", the first "]" goes.
  std::string GetElementName() const;
};
