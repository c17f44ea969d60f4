// Fills the fields of an event object record from the object's properties of
// the same names (the names the event batch file uses), for the chunk records
// that the objects write. The common part (identifiers, corners, size, rotation,
// layer) and the bytes without a name are left alone.
//
// Texts: a text that fits its field with its terminating zero is copied whole;
// a longer one is cut to the field's size less two bytes, never inside a UTF-8
// character, and the rest of the field is zero.
#pragma once

#include <string>
#include <unordered_map>

#include "EventObjects/IVEventInfoExchange.h"

class VisVariable_cl;
class VTypedObject;

class VEventInfoFromObject : public IVEventInfoExchange {
 public:
  explicit VEventInfoFromObject(VTypedObject* pObject);

  // Copies the text into a field of iSize bytes as above.
  static void CopyText(const char* szText, char* pField, int iSize);

  void Int(const char* name, int32_t& value) override;
  void UInt(const char* name, uint32_t& value) override;
  void Float(const char* name, float& value) override;
  void Bool(const char* name, int32_t& value) override { Int(name, value); }
  void Enum(const char* name, int32_t& value, const char*) override { Int(name, value); }
  void Text(const char* name, char* text, int size) override;
  void Vec3(const char* name, hkvVec3& value) override;
  void Layer(const char*, int32_t&) override {}
  void Bytes(uint8_t*, int) override {}

 private:
  // The bound property of a record field; null for the common part and unknown names.
  const VisVariable_cl* Find(const char* name) const;
  void* Member(const VisVariable_cl* var) const;

  VTypedObject* m_pObject;
  std::unordered_map<std::string, const VisVariable_cl*> m_Vars;
};
