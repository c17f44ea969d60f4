// Reads the values of one trigger element of an action-data file: base-10
// integers within the member's range, finite floats, "x y z" vectors, texts.
// A missing attribute keeps the member's default. The first bad value stops
// the reading and is named in the error text.
#pragma once

#include <string>

#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/Animation/VisAnimXmlUtil.h"

class TiXmlElement;

class VISION_APIFUNC VActionValueReader {
 public:
  VActionValueReader(const TiXmlElement* e, const char* triggerName) : m_pElement(e), m_sTrigger(triggerName ? triggerName : "") {}

  template <class T>
  VActionValueReader& Integer(const char* name, T& value, bool required = false) {
    if (m_bOk && !VisAnimXmlUtil::ReadInteger(m_pElement, name, value, required)) Fail(name);
    return *this;
  }
  VActionValueReader& Integer(const char* name, int64_t lo, int64_t hi, int64_t& value, bool required = false);
  VActionValueReader& Float(const char* name, float& value);
  // A float of at most `most`.
  VActionValueReader& FloatAtMost(const char* name, float most, float& value);
  // A float of at least 0.
  VActionValueReader& Time(const char* name, float& value);
  VActionValueReader& Vector(const char* name, hkvVec3& value);
  VActionValueReader& Text(const char* name, VString& value);

  bool IsOk() const { return m_bOk; }
  const std::string& GetError() const { return m_sError; }

 private:
  void Fail(const char* name);
  const TiXmlElement* m_pElement;
  std::string m_sTrigger;
  bool m_bOk = true;
  std::string m_sError;
};
