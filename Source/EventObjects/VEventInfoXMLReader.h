// Reads the fields of an event object record from the child elements of its
// object element in an event batch file: each field from the element of the
// same name, its value in the attribute "value". A missing element, or one
// without a value, leaves the field zero; an unreadable value also leaves zero
// and is logged; a number that is not finite refuses the whole record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "EventObjects/IVEventInfoExchange.h"

class TiXmlElement;

class VEventInfoXMLReader : public IVEventInfoExchange {
 public:
  explicit VEventInfoXMLReader(const TiXmlElement* pObject);

  // True when a value refused the record.
  bool IsRefused() const { return m_bRefused; }
  // The first child element of that name, null when there is none.
  const TiXmlElement* FindField(const char* name) const;

  void Int(const char* name, int32_t& value) override;
  void UInt(const char* name, uint32_t& value) override;
  void Float(const char* name, float& value) override;
  void Bool(const char* name, int32_t& value) override;
  void Enum(const char* name, int32_t& value, const char* items) override;
  void Text(const char* name, char* text, int size) override;
  void Vec3(const char* name, hkvVec3& value) override;
  void Layer(const char* name, int32_t& bit) override;
  void Bytes(uint8_t* data, int size) override {}

 private:
  // The value text of a field element; null when the element or its value is missing.
  const char* FindValue(const char* name) const;
  void Unreadable(const char* name, const char* value, const char* kind);
  void Refuse(const char* name, const char* value);

  struct Field {
    std::string_view m_Name;
    const TiXmlElement* m_pElement;
    uint32_t m_iOrder;  // position among the object's child elements
  };

  const TiXmlElement* m_pObject;
  std::vector<Field> m_Fields;  // sorted by name, document order among equal names
  bool m_bRefused = false;
};
