/*
 * Turns XML attribute text into floats, integers, vectors and unit quaternions. The float, vector
 * and quaternion readers share one tokenizer that insists on an exact count of numbers. Values are
 * parsed into locals first, so the caller's output changes only after the whole attribute has
 * passed.
 */
#include "Vision/Animation/VisAnimXmlUtil.h"

#include <tinyxml.h>

#include <string>

#include "Base/VStringUtil.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Exactly n finite numbers separated by runs of blanks.
bool ParseFloats(const char* s, float* out, int n) {
  const char* p = s;
  for (int i = 0; i < n; ++i) {
    while (IsBlank(*p)) ++p;
    const char* end = p;
    while (*end && !IsBlank(*end)) ++end;
    // An empty token means the text ran out early, as with "1 2" when three numbers are wanted.
    // The token is copied out so that ParseFloat gets one terminated number without the rest of
    // the list.
    if (end == p || !VStringUtil::ParseFloat(std::string(p, end).c_str(), out[i])) return false;
    p = end;
  }
  while (IsBlank(*p)) ++p;
  // Leftover text fails the read: "1 2 3 4" read as three numbers stops here at the 4.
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

bool ReadInt(const TiXmlElement* e, const char* name, int& out, bool required) { return ReadInteger(e, name, out, required); }

bool ReadInteger(const TiXmlElement* e, const char* name, int64_t lo, int64_t hi, int64_t& out, bool required) {
  const char* s = e->Attribute(name);
  if (!s) return !required;
  int64_t v = 0;
  if (!VStringUtil::ParseInt64(s, v) || v < lo || v > hi) return false;
  out = v;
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
  // Written as a negated comparison so that a NaN length is refused too; the second test catches
  // squares that overflow to infinity. "0 0 0 2" has length 2 and is stored as 0 0 0 1.
  if (!(l > 1e-6f) || !std::isfinite(l)) return false;
  out = hkvQuat(v[0] / l, v[1] / l, v[2] / l, v[3] / l);
  return true;
}

const char* Text(const TiXmlElement* e, const char* name) {
  // A null element is accepted here, while the readers above dereference theirs at once.
  const char* s = e ? e->Attribute(name) : nullptr;
  return s ? s : "";
}
}  // namespace VisAnimXmlUtil
