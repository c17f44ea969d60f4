// Writes or reads the stored image of an event object record: every field in
// stored order, little-endian, packed; texts as their full fixed fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "EventObjects/IVEventInfoExchange.h"

class VEventInfoStream : public IVEventInfoExchange {
 public:
  // Appends to `out`.
  explicit VEventInfoStream(std::vector<uint8_t>& out) : m_pOut(&out) {}
  // Reads from `pData`; reading past `iSize` bytes marks the stream failed and yields zeros.
  VEventInfoStream(const uint8_t* pData, size_t iSize) : m_pIn(pData), m_iSize(iSize) {}

  bool IsLoading() const { return m_pIn != nullptr; }
  bool HasFailed() const { return m_bFailed; }
  size_t GetPosition() const { return m_iPos; }

  void Int(const char* name, int32_t& value) override;
  void UInt(const char* name, uint32_t& value) override;
  void Float(const char* name, float& value) override;
  void Bool(const char* name, int32_t& value) override;
  void Enum(const char* name, int32_t& value, const char* items) override;
  void Text(const char* name, char* text, int size) override;
  void Vec3(const char* name, hkvVec3& value) override;
  void Layer(const char* name, int32_t& bit) override;
  void Bytes(uint8_t* data, int size) override;

 private:
  void Word(uint32_t& value);

  std::vector<uint8_t>* m_pOut = nullptr;
  const uint8_t* m_pIn = nullptr;
  size_t m_iSize = 0;
  size_t m_iPos = 0;
  bool m_bFailed = false;
};
