// Reading numbers and vectors from the attributes of the stand-in XML files
// (models, sequence sets, transition tables, action data). Numbers are read
// through the engine's string utilities: base 10, the C locale, blanks around
// allowed and nothing else after them.
#pragma once

#include <cstdint>
#include <limits>

#include "Base/hkvMath.h"

class TiXmlElement;

namespace VisAnimXmlUtil {
// Each returns false (and leaves the output alone) when the attribute is
// present but not a finite number list of the right length or range; a missing
// attribute keeps the default and returns true unless required.
bool ReadFloat(const TiXmlElement* e, const char* name, float& out, bool required = false);
bool ReadInt(const TiXmlElement* e, const char* name, int& out, bool required = false);
// A base-10 integer within lo..hi.
bool ReadInteger(const TiXmlElement* e, const char* name, int64_t lo, int64_t hi, int64_t& out, bool required = false);
// The same within the range of T (an 8- to 32-bit integer type).
template <class T>
bool ReadInteger(const TiXmlElement* e, const char* name, T& out, bool required = false) {
  int64_t v = (int64_t)out;
  if (!ReadInteger(e, name, (int64_t)std::numeric_limits<T>::min(), (int64_t)std::numeric_limits<T>::max(), v, required)) return false;
  out = (T)v;
  return true;
}
// "x y z": three numbers separated by blanks.
bool ReadVec3(const TiXmlElement* e, const char* name, hkvVec3& out, bool required = false);
// "x y z w"; normalised, a zero quaternion is refused.
bool ReadQuat(const TiXmlElement* e, const char* name, hkvQuat& out, bool required = false);
const char* Text(const TiXmlElement* e, const char* name);  // "" when missing
}  // namespace VisAnimXmlUtil
