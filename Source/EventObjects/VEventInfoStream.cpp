/*
 * Moves record fields between memory and a packed byte image, in the order the calls come. Numbers
 * pass through Word and raw data through Bytes; both append when an output vector is set and
 * otherwise read at the shared position. Names are ignored, so reading must repeat the writing
 * order exactly.
 */
#include "EventObjects/VEventInfoStream.h"

#include <cstring>

#include "Base/hkvMath.h"

void VEventInfoStream::Word(uint32_t& value) {
  if (m_pOut) {
    for (int i = 0; i < 4; ++i) m_pOut->push_back((uint8_t)(value >> (8 * i)));
    // Counts only what this stream appended, not bytes the vector already held.
    m_iPos += 4;
    return;
  }
  // The position never passes the size, so the subtraction cannot wrap. Once failed, later reads
  // give zeros too, even if they would fit.
  if (m_bFailed || m_iSize - m_iPos < 4) {
    m_bFailed = true;
    value = 0;
    return;
  }
  const uint8_t* p = m_pIn + m_iPos;
  value = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
  m_iPos += 4;
}

void VEventInfoStream::Int(const char*, int32_t& value) {
  uint32_t w = (uint32_t)value;
  Word(w);
  value = (int32_t)w;
}

void VEventInfoStream::UInt(const char*, uint32_t& value) { Word(value); }

void VEventInfoStream::Float(const char*, float& value) {
  uint32_t w;
  memcpy(&w, &value, 4);
  Word(w);
  memcpy(&value, &w, 4);
}

void VEventInfoStream::Bool(const char* name, int32_t& value) { Int(name, value); }
void VEventInfoStream::Enum(const char* name, int32_t& value, const char*) { Int(name, value); }
void VEventInfoStream::Layer(const char* name, int32_t& bit) { Int(name, bit); }

void VEventInfoStream::Vec3(const char* name, hkvVec3& value) {
  Float(name, value.x);
  Float(name, value.y);
  Float(name, value.z);
}

void VEventInfoStream::Text(const char*, char* text, int size) {
  Bytes(reinterpret_cast<uint8_t*>(text), size);
  if (!m_pOut && size > 0) text[size - 1] = 0;  // a stored text always ends inside its field
}

void VEventInfoStream::Bytes(uint8_t* data, int size) {
  if (size <= 0) return;
  if (m_pOut) {
    m_pOut->insert(m_pOut->end(), data, data + size);
    m_iPos += (size_t)size;
    return;
  }
  // No partial copy: with 3 bytes left, a request for 4 zeroes all four.
  if (m_bFailed || m_iSize - m_iPos < (size_t)size) {
    m_bFailed = true;
    memset(data, 0, (size_t)size);
    return;
  }
  memcpy(data, m_pIn + m_iPos, (size_t)size);
  m_iPos += (size_t)size;
}
