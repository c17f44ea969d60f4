// Walks the fields of an event object record in their stored order. The same
// walk writes and reads the stored record image (VEventInfoStream) and reads
// the fields from an event batch file (VEventInfoXMLReader).
#pragma once

#include <cstdint>

struct hkvVec3;

class IVEventInfoExchange {
 public:
  virtual ~IVEventInfoExchange() = default;

  // `name` is the element of the batch file that holds the field, or null for
  // fields that only the stored image carries.
  virtual void Int(const char* name, int32_t& value) = 0;
  virtual void UInt(const char* name, uint32_t& value) = 0;
  virtual void Float(const char* name, float& value) = 0;
  // A 4-byte 0 or 1.
  virtual void Bool(const char* name, int32_t& value) = 0;
  // The position of the name in the comma-separated item list.
  virtual void Enum(const char* name, int32_t& value, const char* items) = 0;
  // A NUL-terminated text in a fixed field of `size` bytes (at most 127 bytes of text).
  virtual void Text(const char* name, char* text, int size) = 0;
  virtual void Vec3(const char* name, hkvVec3& value) = 0;
  // The layer bit; the batch file names the layer.
  virtual void Layer(const char* name, int32_t& bit) = 0;
  // Bytes without meaning to the batch file (reserved blocks, the record class word).
  virtual void Bytes(uint8_t* data, int size) = 0;
};
