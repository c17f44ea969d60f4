// Builds little-endian file images byte by byte, independently of the writers under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Appends values to a growing byte vector and returns itself, so a file image reads as one chained
// expression in file order. Integers, floats and string lengths go through u32, which shifts out
// the lowest byte first. Chunk then puts the identifier and payload size in front of the finished
// bytes.
struct ByteWriter {
  std::vector<uint8_t> bytes;
  ByteWriter& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((uint8_t)(v >> (8 * i)));
    return *this;
  }
  ByteWriter& i32(int32_t v) { return u32((uint32_t)v); }
  ByteWriter& f32(float f) {
    uint32_t u;
    // Copies the bit pattern; a cast would convert the value, turning 1.5f into 1.
    memcpy(&u, &f, 4);
    return u32(u);
  }
  ByteWriter& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
  ByteWriter& b8(bool v) {
    bytes.push_back(v ? 1 : 0);
    return *this;
  }
  ByteWriter& str(const std::string& s) {
    // Length first, no terminator: "Rail" becomes 4 0 0 0 and four letters.
    u32((uint32_t)s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& raw(const std::vector<uint8_t>& v) {
    bytes.insert(bytes.end(), v.begin(), v.end());
    return *this;
  }
  // The bytes so far wrapped in one chunk with this identifier.
  std::vector<uint8_t> Chunk(uint32_t id) const {
    ByteWriter c;
    c.u32(id).u32((uint32_t)bytes.size()).raw(bytes);
    return c.bytes;
  }
};

inline void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

inline std::vector<uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
