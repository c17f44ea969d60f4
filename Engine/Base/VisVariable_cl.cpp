/*
 * Turns text into object members and back for one editor variable. A variable is created with a
 * type, which decides how text is parsed, and a storage kind, which decides how the member's
 * memory is written and read. SetValue finds the member's address, checks the text through
 * IsValidValue and then lets Parse store it; GetValue goes the other way by storage kind. Enum
 * names and the arguments of editor hints are picked out of strings by small helpers. Creation
 * also reads a shared active category, so the order of definitions matters.
 */
#include "Base/VisVariable_cl.h"

#include <cstring>
#include <strings.h>

#include "Base/VStringUtil.h"
#include "Base/VTypedObject.h"

// Shared by all tables: a variable created without a category of its own takes whatever is current
// at that moment.
const char* VisVariable_cl::s_szActiveCategory = nullptr;

namespace {
// Empty entries are kept, because an item's position is its enum value: "A,,B" gives three items,
// with B at 2. The loop also handles the terminator as a separator, so the last item is stored
// without a trailing comma.
std::vector<VString> SplitItems(const char* list) {
  std::vector<VString> items;
  if (!list || !*list) return items;
  std::string cur;
  for (const char* p = list;; ++p) {
    if (*p == ',' || *p == '\0') {
      // Items may be written with blanks after the commas.
      size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
      items.emplace_back(a == std::string::npos ? std::string() : cur.substr(a, b - a + 1));
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return items;
}

// "Name(args)" -> args when the hint starts with Name (any case).
bool HintArgs(const VString& hint, const char* name, VString& args) {
  size_t n = strlen(name);
  const std::string& h = hint.str();
  // The + 2 makes room for both parentheses. For "Slider(0,10)" n is 6 and the size 12, so the
  // four characters from position 7, "0,10", are returned. On a mismatch args is left as it was.
  if (h.size() < n + 2 || strncasecmp(h.c_str(), name, n) != 0 || h[n] != '(' || h.back() != ')') return false;
  args = VString(h.substr(n + 1, h.size() - n - 2));
  return true;
}

// Scratch value for one variable (what Parse produces).
struct ParsedValue {
  int i = 0;
  unsigned int u = 0;
  bool b = false;
  float f = 0;
  hkvVec3 v;
  VColorRef c;
  VString s;
};
}  // namespace


VisVariable_cl* VisVariable_cl::NewVariable(const char* name, const char* description, int type, VVarMemberFunc member,
                                            VisVariableStorage_e storage, int storageSize, const char* defaultValue,
                                            int displayHint, const char* editorHint, const char* extra, const char* category) {
  // Offset -1 marks the offset as unused, leaving the accessor function as the only way to the
  // member.
  VisVariable_cl* v = NewVariable(name, description, type, -1, storage, storageSize, defaultValue, displayHint, editorHint, extra, category);
  v->m_pfnMember = member;
  return v;
}

VisVariable_cl* VisVariable_cl::NewVariable(const char* name, const char* description, int type, int memberOffset,
                                            VisVariableStorage_e storage, int storageSize, const char* defaultValue,
                                            int displayHint, const char* editorHint, const char* extra, const char* category) {
  VisVariable_cl* v = new VisVariable_cl();
  v->m_sName = name;
  v->m_sDescription = description;
  v->m_iType = type;
  v->m_iMemberOffset = memberOffset;
  v->m_eStorage = storage;
  v->m_iStorageSize = storageSize;
  v->m_sDefaultValue = defaultValue;
  v->m_iDisplayHint = displayHint;
  v->m_sEditorHint = editorHint;
  v->m_sCategory = category ? category : s_szActiveCategory;
  if (type == VULPTYPE_ENUM) {
    v->m_sExtra = extra;
    v->m_EnumItems = SplitItems(extra);
  }
  // One byte of the buffer is kept for the terminator: a 64-byte buffer allows 63 characters.
  if (storage == VVARSTORE_CHARBUF && storageSize > 0) v->m_iMaxLength = storageSize - 1;
  return v;
}

// The pass that ignores letter case runs only when no item matched exactly, so items differing
// only in case can still be told apart. Returns -1 for null or an unknown name.
int VisVariable_cl::GetEnumIndex(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_EnumItems.size(); ++i)
    if (m_EnumItems[i] == name) return (int)i;
  for (size_t i = 0; i < m_EnumItems.size(); ++i)
    if (m_EnumItems[i].CompareNoCase(name) == 0) return (int)i;
  return -1;
}

VString VisVariable_cl::MakeFilePickerHint(const char* filter) { return VString::Formatted("FilePicker(%s)", filter ? filter : ""); }
VString VisVariable_cl::MakeDropDownListHint(const char* listName) { return VString::Formatted("DropDownList(%s)", listName ? listName : ""); }
VString VisVariable_cl::MakeSliderHint(float fMin, float fMax) {
  return VString::Formatted("Slider(%s,%s)", VStringUtil::FormatFloat(fMin).AsChar(), VStringUtil::FormatFloat(fMax).AsChar());
}
bool VisVariable_cl::GetFilePickerFilter(VString& filter) const { return HintArgs(m_sEditorHint, "FilePicker", filter); }
bool VisVariable_cl::GetDropDownList(VString& listName) const { return HintArgs(m_sEditorHint, "DropDownList", listName); }
bool VisVariable_cl::GetSliderRange(float& fMin, float& fMax) const {
  VString args;
  float r[2];
  // Both numbers must parse before either output is written, so a failure leaves the caller's
  // range unchanged.
  if (!HintArgs(m_sEditorHint, "Slider", args) || !VStringUtil::ParseFloatList(args, ",", r, 2)) return false;
  fMin = r[0];
  fMax = r[1];
  return true;
}

// The accessor takes precedence over the offset. An unbound variable has neither and yields null,
// on which SetValue and GetValue return false.
void* VisVariable_cl::GetMemberAddress(VTypedObject* pObj) const {
  if (!pObj) return nullptr;
  if (m_pfnMember) return m_pfnMember(pObj);
  if (m_iMemberOffset >= 0) return (char*)pObj + m_iMemberOffset;
  return nullptr;
}

// Works in two stages: the text is parsed into a scratch value by type, then copied to dest by
// storage kind. Text that fails to parse therefore never touches the member, and a null dest makes
// the call a pure check.
bool VisVariable_cl::Parse(const char* text, void* dest) const {
  if (!text) return false;
  ParsedValue p;
  switch (m_iType) {
    case VULPTYPE_INT:
      if (m_eStorage == VVARSTORE_UINT) {
        if (!VStringUtil::ParseUInt(text, p.u)) return false;
      } else if (!VStringUtil::ParseInt(text, p.i)) {
        return false;
      }
      break;
    case VULPTYPE_ENUM: {
      p.i = GetEnumIndex(text);
      // Item names win over numbers. With "Walk,Run", both "run" and "1" give 1, while "2" is
      // refused as out of range.
      if (p.i < 0) {
        int idx;
        if (!VStringUtil::ParseInt(text, idx) || idx < 0 || idx >= GetEnumCount()) return false;
        p.i = idx;
      }
      break;
    }
    case VULPTYPE_FLOAT:
      if (!VStringUtil::ParseFloat(text, p.f)) return false;
      break;
    case VULPTYPE_BOOL:
      if (!VStringUtil::ParseBool(text, p.b)) return false;
      break;
    case VULPTYPE_VECTOR_FLOAT: {
      float f[3];
      if (!VStringUtil::ParseFloatList(text, "/,", f, 3)) return false;
      p.v.set(f[0], f[1], f[2]);
      break;
    }
    case VULPTYPE_COLOR: {
      int c[4] = {0, 0, 0, 255};
      if (!VStringUtil::ParseIntList(text, "/,", c, 4) && !VStringUtil::ParseIntList(text, "/,", c, 3)) return false;
      // The range is checked before narrowing to uint8_t; otherwise 256 would wrap to 0 instead of
      // being refused.
      for (int k = 0; k < 4; ++k)
        if (c[k] < 0 || c[k] > 255) return false;
      p.c = VColorRef((uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2], (uint8_t)c[3]);
      break;
    }
    case VULPTYPE_VSTRING:
    case VULPTYPE_FILENAME:
      // Counts bytes, not characters of a multi-byte encoding; a maximum of 0 means no limit.
      if (m_iMaxLength > 0 && strlen(text) > (size_t)m_iMaxLength) return false;
      p.s = text;
      break;
    default:
      return false;
  }
  if (!dest) return true;
  switch (m_eStorage) {
    case VVARSTORE_INT:
      *(int*)dest = m_iType == VULPTYPE_BOOL ? (p.b ? 1 : 0) : p.i;
      break;
    case VVARSTORE_UINT: *(unsigned int*)dest = p.u; break;
    // An enum kept in a bool stores false for its first item and true for any later one.
    case VVARSTORE_BOOL: *(bool*)dest = m_iType == VULPTYPE_ENUM ? p.i != 0 : p.b; break;
    case VVARSTORE_FLOAT: *(float*)dest = p.f; break;
    case VVARSTORE_VEC3: *(hkvVec3*)dest = p.v; break;
    case VVARSTORE_COLOR: *(VColorRef*)dest = p.c; break;
    case VVARSTORE_VSTRING: *(VString*)dest = p.s; break;
    case VVARSTORE_CHARBUF:
      if (m_iStorageSize <= 0 || p.s.str().size() >= (size_t)m_iStorageSize) return false;
      memcpy(dest, p.s.AsChar(), p.s.str().size() + 1);
      break;
    default: return false;
  }
  return true;
}

bool VisVariable_cl::IsValidValue(const char* value) const {
  // Parse casts dest by storage kind alone, so a type and storage that don't belong together must
  // be turned away before anything is written.
  if (!VVarStorageFits(m_iType, m_eStorage)) return false;
  return Parse(value, nullptr);
}

bool VisVariable_cl::SetValue(VTypedObject* pObj, const char* value) const {
  void* dest = GetMemberAddress(pObj);
  if (!dest || !IsValidValue(value)) return false;
  return Parse(value, dest);
}

bool VisVariable_cl::GetValue(VTypedObject* pObj, VString& value) const {
  const void* src = GetMemberAddress(pObj);
  if (!src) return false;
  switch (m_eStorage) {
    case VVARSTORE_INT: {
      int i = *(const int*)src;
      if (m_iType == VULPTYPE_BOOL)
        value = i ? "TRUE" : "FALSE";
      else if (m_iType == VULPTYPE_ENUM && GetEnumName(i))
        value = GetEnumName(i);
      else
        value.Format("%d", i);
      return true;
    }
    case VVARSTORE_UINT: value.Format("%u", *(const unsigned int*)src); return true;
    case VVARSTORE_BOOL:
      if (m_iType == VULPTYPE_ENUM && GetEnumName(*(const bool*)src ? 1 : 0))
        value = GetEnumName(*(const bool*)src ? 1 : 0);
      else
        value = *(const bool*)src ? "TRUE" : "FALSE";
      return true;
    case VVARSTORE_FLOAT: value = VStringUtil::FormatFloat(*(const float*)src); return true;
    case VVARSTORE_VEC3: {
      const hkvVec3& v = *(const hkvVec3*)src;
      // Slashes are among the separators Parse accepts for vectors, so this text can be given to
      // SetValue again.
      value = VStringUtil::FormatFloat(v.x) + "/" + VStringUtil::FormatFloat(v.y).AsChar() + "/" + VStringUtil::FormatFloat(v.z).AsChar();
      return true;
    }
    case VVARSTORE_COLOR: {
      const VColorRef& c = *(const VColorRef*)src;
      value.Format("%d/%d/%d/%d", c.r, c.g, c.b, c.a);
      return true;
    }
    case VVARSTORE_VSTRING: value = *(const VString*)src; return true;
    case VVARSTORE_CHARBUF: {
      const char* s = (const char*)src;
      // The length is bounded by the buffer size, so a buffer filled to its end without a
      // terminator is not read past.
      value = VString(std::string(s, strnlen(s, (size_t)m_iStorageSize)));
      return true;
    }
    default: return false;
  }
}
