/*
 * Reads an object's bound properties through its type's variable list and copies them into a
 * record's fields by name. The constructor builds the name map once; each typed call then looks up
 * the name, takes the member's address in the object and copies only if the storage kind fits. A
 * missing name, null name or other kind leaves the field as it was.
 */
#include "EventObjects/VEventInfoFromObject.h"

#include <cstring>

#include "Base/VTypedObject.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "EventObjects/VEventBatchWriter.h"

namespace {
// Fields of the common part: FillBaseInfo writes them, or they stay zero.
const char* const kCommonFields[] = {"m_ID", "m_iGenerateID", "m_vPosTopLeft", "m_vPosBottomRight", "m_vSize", "m_fRotation",
                                     "iLayerBitmask"};
}  // namespace

VEventInfoFromObject::VEventInfoFromObject(VTypedObject* pObject) : m_pObject(pObject) {
  const VisVariableList_cl* list = pObject ? VisVariableList_cl::GetListOfType(pObject->GetTypeId()) : nullptr;
  // Without an object or list the map stays empty, so no lookup reaches Member with a null object.
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    const VisVariable_cl* var = list->GetAt(i);
    if (!var->IsBound()) continue;
    m_Vars.emplace(VEventBatchWriter::GetElementName(var->GetName()), var);  // the first of a name counts
  }
  // With these names gone Find misses them, so the values already in the record survive.
  for (const char* common : kCommonFields) m_Vars.erase(common);
}

const VisVariable_cl* VEventInfoFromObject::Find(const char* name) const {
  if (!name) return nullptr;
  auto it = m_Vars.find(name);
  return it == m_Vars.end() ? nullptr : it->second;
}

void* VEventInfoFromObject::Member(const VisVariable_cl* var) const { return var ? var->GetMemberAddress(m_pObject) : nullptr; }

void VEventInfoFromObject::Int(const char* name, int32_t& value) {
  const VisVariable_cl* var = Find(name);
  void* p = Member(var);
  if (!p) return;
  switch (var->GetStorage()) {
    case VVARSTORE_INT:
    case VVARSTORE_UINT: memcpy(&value, p, 4); break;
    // A bool is narrower than the field, so it is widened here; copying four bytes would read past
    // it.
    case VVARSTORE_BOOL: value = *static_cast<const bool*>(p) ? 1 : 0; break;
    default: break;
  }
}

void VEventInfoFromObject::UInt(const char* name, uint32_t& value) {
  // Starts from the current value, so a miss in Int hands it back unchanged.
  int32_t v = (int32_t)value;
  Int(name, v);
  value = (uint32_t)v;
}

void VEventInfoFromObject::Float(const char* name, float& value) {
  const VisVariable_cl* var = Find(name);
  void* p = Member(var);
  if (p && var->GetStorage() == VVARSTORE_FLOAT) memcpy(&value, p, 4);
}

void VEventInfoFromObject::Vec3(const char* name, hkvVec3& value) {
  const VisVariable_cl* var = Find(name);
  void* p = Member(var);
  if (p && var->GetStorage() == VVARSTORE_VEC3) value = *static_cast<const hkvVec3*>(p);
}

void VEventInfoFromObject::Text(const char* name, char* text, int size) {
  const VisVariable_cl* var = Find(name);
  void* p = Member(var);
  if (!p || size <= 0) return;
  if (var->GetStorage() == VVARSTORE_VSTRING)
    CopyText(static_cast<const VString*>(p)->AsChar(), text, size);
  else if (var->GetStorage() == VVARSTORE_CHARBUF)
    CopyText(static_cast<const char*>(p), text, size);
}

void VEventInfoFromObject::CopyText(const char* szText, char* pField, int iSize) {
  if (!pField || iSize <= 0) return;
  memset(pField, 0, (size_t)iSize);
  const size_t length = szText ? strlen(szText) : 0;
  size_t n = length;
  // With an 8-byte field, 7 bytes are copied whole; 8 bytes do not fit with their zero, so the cut
  // starts at 6. If the first dropped byte continues a character, the cut moves back to drop that
  // character entirely.
  if (length + 1 > (size_t)iSize) {
    n = iSize >= 2 ? (size_t)iSize - 2 : 0;
    // Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
    while (n > 0 && ((unsigned char)szText[n] & 0xC0) == 0x80) --n;
  }
  if (n) memcpy(pField, szText, n);
}
