// One editor property of an engine class: a name, a type, a default written as
// text, editor hints and the member of the object it edits. Values pass as text:
//   integer "-12"; float "1.5" (C locale); boolean "TRUE"/"FALSE" (reads also
//   true/false/1/0); enumeration the item name (reads also the item index);
//   three floats "x/y/z" (reads also "x,y,z"); colour "r/g/b/a", 0..255 each
//   (reads also "r/g/b" with alpha 255 and ',' separators); text as it is.
#pragma once

#include <type_traits>
#include <vector>

#include "Base/VString.h"
#include "Base/hkvMath.h"

class VTypedObject;

// Type codes (stored in scenes and lists, keep the numbers).
enum VisVariableType_e {
  VULPTYPE_INT = 0,
  VULPTYPE_FLOAT = 2,
  VULPTYPE_ENUM = 4,           // member int: index into the comma-separated item list (a bool member: two items)
  VULPTYPE_BOOL = 5,
  VULPTYPE_VECTOR_FLOAT = 7,   // hkvVec3
  VULPTYPE_FILENAME = 9,       // a file name the editor picks; not bound to a member
  VULPTYPE_VSTRING = 12,       // text: a VString or a char buffer
  VULPTYPE_COLOR = 132         // VColorRef
};

// How the member is stored in the object.
enum VisVariableStorage_e {
  VVARSTORE_NONE = 0,  // not bound to a member
  VVARSTORE_INT,       // int (also BOOL and enumerations)
  VVARSTORE_UINT,      // unsigned int
  VVARSTORE_BOOL,      // bool
  VVARSTORE_FLOAT,
  VVARSTORE_VEC3,      // hkvVec3
  VVARSTORE_COLOR,     // VColorRef
  VVARSTORE_VSTRING,   // VString
  VVARSTORE_CHARBUF    // char[N], N = the buffer size
};

// Display hints.
#define DISPLAY_HINT_NONE 0
#define DISPLAY_HINT_FILEPATH 8  // text that names a file (the editor shows a file picker)

// Address of the member inside an object (the macros generate these).
typedef void* (*VVarMemberFunc)(VTypedObject* pObj);

class VBASE_IMPEXP VisVariable_cl {
 public:
  // Category given to new variables that do not name one (null: none).
  static const char* s_szActiveCategory;

  // A variable bound through an accessor (what the DEFINE_VAR_* macros use).
  // category null: s_szActiveCategory. extra: the enumeration's items, or unused.
  static VisVariable_cl* NewVariable(const char* name, const char* description, int type, VVarMemberFunc member,
                                     VisVariableStorage_e storage, int storageSize, const char* defaultValue,
                                     int displayHint = DISPLAY_HINT_NONE, const char* editorHint = nullptr,
                                     const char* extra = nullptr, const char* category = nullptr);
  // A variable bound by byte offset from the object's VTypedObject address (-1: not bound).
  static VisVariable_cl* NewVariable(const char* name, const char* description, int type, int memberOffset,
                                     VisVariableStorage_e storage, int storageSize, const char* defaultValue,
                                     int displayHint = DISPLAY_HINT_NONE, const char* editorHint = nullptr,
                                     const char* extra = nullptr, const char* category = nullptr);
  static void DeleteVariable(VisVariable_cl* pVar) { delete pVar; }

  const char* GetName() const { return m_sName.AsChar(); }
  // The display name, or the name when there is none.
  const char* GetDisplayName() const { return m_sDisplayName.IsEmpty() ? m_sName.AsChar() : m_sDisplayName.AsChar(); }
  void SetDisplayName(const char* name) { m_sDisplayName = name; }
  const char* GetDescription() const { return m_sDescription.AsChar(); }
  int GetType() const { return m_iType; }
  VisVariableStorage_e GetStorage() const { return m_eStorage; }
  const char* GetDefaultValue() const { return m_sDefaultValue.AsChar(); }
  int GetDisplayHint() const { return m_iDisplayHint; }
  const char* GetEditorHint() const { return m_sEditorHint.AsChar(); }
  const char* GetCategory() const { return m_sCategory.AsChar(); }
  int GetMemberOffset() const { return m_iMemberOffset; }
  bool IsBound() const { return m_pfnMember != nullptr || m_iMemberOffset >= 0; }

  // Enumerations: the items of the list.
  const char* GetEnumValues() const { return m_sExtra.AsChar(); }
  int GetEnumCount() const { return (int)m_EnumItems.size(); }
  const char* GetEnumName(int i) const { return i >= 0 && i < GetEnumCount() ? m_EnumItems[(size_t)i].AsChar() : nullptr; }
  int GetEnumIndex(const char* name) const;  // exact, then ignoring case; -1 when none

  // Text: the longest value accepted (bytes), 0 for no limit.
  int GetMaxLength() const { return m_iMaxLength; }
  void SetMaxLength(int len) { m_iMaxLength = len; }

  // Editor hints: "FilePicker(filter)", "DropDownList(list)", "Slider(min,max)".
  static VString MakeFilePickerHint(const char* filter);
  static VString MakeDropDownListHint(const char* listName);
  static VString MakeSliderHint(float fMin, float fMax);
  bool GetFilePickerFilter(VString& filter) const;
  bool GetDropDownList(VString& listName) const;
  bool GetSliderRange(float& fMin, float& fMax) const;

  // True when the text is a valid value of this variable (nothing is written).
  bool IsValidValue(const char* value) const;
  // Parses the text and writes the member; false (member untouched) when the text
  // is not a valid value or the variable is not bound.
  bool SetValue(VTypedObject* pObj, const char* value) const;
  // The member's value as text; false when the variable is not bound.
  bool GetValue(VTypedObject* pObj, VString& value) const;
  void* GetMemberAddress(VTypedObject* pObj) const;

 private:
  VisVariable_cl() = default;
  // Parses into a scratch value; writes it to dest when dest is not null.
  bool Parse(const char* value, void* dest) const;

  VString m_sName, m_sDisplayName, m_sDescription, m_sDefaultValue, m_sEditorHint, m_sCategory, m_sExtra;
  std::vector<VString> m_EnumItems;
  int m_iType = VULPTYPE_INT;
  VisVariableStorage_e m_eStorage = VVARSTORE_NONE;
  int m_iStorageSize = 0;
  int m_iDisplayHint = DISPLAY_HINT_NONE;
  int m_iMaxLength = 0;
  int m_iMemberOffset = -1;
  VVarMemberFunc m_pfnMember = nullptr;
};

// Storage of a member type (used by the DEFINE_VAR_* macros).
template <class T> struct VVarStorageOf { static constexpr VisVariableStorage_e value = VVARSTORE_NONE; static constexpr int size = 0; };
template <> struct VVarStorageOf<int> { static constexpr VisVariableStorage_e value = VVARSTORE_INT; static constexpr int size = 4; };
template <> struct VVarStorageOf<unsigned int> { static constexpr VisVariableStorage_e value = VVARSTORE_UINT; static constexpr int size = 4; };
template <> struct VVarStorageOf<bool> { static constexpr VisVariableStorage_e value = VVARSTORE_BOOL; static constexpr int size = 1; };
template <> struct VVarStorageOf<float> { static constexpr VisVariableStorage_e value = VVARSTORE_FLOAT; static constexpr int size = 4; };
template <> struct VVarStorageOf<hkvVec3> { static constexpr VisVariableStorage_e value = VVARSTORE_VEC3; static constexpr int size = 12; };
template <> struct VVarStorageOf<VColorRef> { static constexpr VisVariableStorage_e value = VVARSTORE_COLOR; static constexpr int size = 4; };
template <> struct VVarStorageOf<VString> { static constexpr VisVariableStorage_e value = VVARSTORE_VSTRING; static constexpr int size = 0; };
template <int N> struct VVarStorageOf<char[N]> { static constexpr VisVariableStorage_e value = VVARSTORE_CHARBUF; static constexpr int size = N; };
template <class E> requires std::is_enum_v<E> && (sizeof(E) == 4)
struct VVarStorageOf<E> { static constexpr VisVariableStorage_e value = VVARSTORE_INT; static constexpr int size = 4; };

// Which storages a type code can edit.
constexpr bool VVarStorageFits(int type, VisVariableStorage_e s) {
  switch (type) {
    case VULPTYPE_INT: return s == VVARSTORE_INT || s == VVARSTORE_UINT;
    case VULPTYPE_ENUM: return s == VVARSTORE_INT || s == VVARSTORE_BOOL;  // a bool: an enumeration of two items
    case VULPTYPE_FLOAT: return s == VVARSTORE_FLOAT;
    case VULPTYPE_BOOL: return s == VVARSTORE_BOOL || s == VVARSTORE_INT;
    case VULPTYPE_VECTOR_FLOAT: return s == VVARSTORE_VEC3;
    case VULPTYPE_COLOR: return s == VVARSTORE_COLOR;
    case VULPTYPE_VSTRING: return s == VVARSTORE_VSTRING || s == VVARSTORE_CHARBUF;
    case VULPTYPE_FILENAME: return s == VVARSTORE_NONE || s == VVARSTORE_VSTRING || s == VVARSTORE_CHARBUF;
    default: return false;
  }
}
