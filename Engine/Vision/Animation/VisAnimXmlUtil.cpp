#include "Vision/Animation/VisAnimXmlUtil.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>

namespace {
// Parses up to n finite floats separated by blanks; exactly n are required.
bool ParseFloats(const char* s, float* out, int n) {
  const char* p = s;
  for (int i = 0; i < n; ++i) {
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(p, &end);
    if (end == p || errno == ERANGE || !std::isfinite(v)) return false;
    out[i] = v;
    p = end;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return *p == 0;
}
}  // namespace

namespace VisAnimXmlUtil {
bool ReadFloat(const TiXmlElement* e, const char* name, float& out, bool required) {
  const char* s = e->Attribute(name);
  if (!s) return !required;
  float v;
  if (!ParseFloats(s, &v, 1)) return false;
  out = v;
  return true;
}

bool ReadInt(const TiXmlElement* e, const char* name, int& out, bool required) {
  const char* s = e->Attribute(name);
  if (!s) return !required;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 0);
  if (end == s || *end != 0 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = (int)v;
  return true;
}

bool ReadVec3(const TiXmlElement* e, const char* name, hkvVec3& out, bool required) {
  const char* s = e->Attribute(name);
  if (!s) return !required;
  float v[3];
  if (!ParseFloats(s, v, 3)) return false;
  out.set(v[0], v[1], v[2]);
  return true;
}

bool ReadQuat(const TiXmlElement* e, const char* name, hkvQuat& out, bool required) {
  const char* s = e->Attribute(name);
  if (!s) return !required;
  float v[4];
  if (!ParseFloats(s, v, 4)) return false;
  float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
  if (!(l > 1e-6f) || !std::isfinite(l)) return false;
  out = hkvQuat(v[0] / l, v[1] / l, v[2] / l, v[3] / l);
  return true;
}

const char* Text(const TiXmlElement* e, const char* name) {
  const char* s = e ? e->Attribute(name) : nullptr;
  return s ? s : "";
}
}  // namespace VisAnimXmlUtil
