#include "Base/XMLHelper.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "Base/VStringUtil.h"

namespace {
const char* Attr(TiXmlElement* pElem, const char* attrib) {
  return (pElem && attrib) ? pElem->Attribute(attrib) : nullptr;
}
bool CanWrite(TiXmlElement* pElem, const char* attrib) { return pElem && attrib && *attrib; }

// Parses a terminated text; bytes after an embedded NUL are not read.
bool ParseTerminated(TiXmlDocument& doc, const char* text, const char* name) {
  XMLHelper::ParseText(doc, text);
  if (doc.Error()) {
    VBaseLog::Warning("XML file '%s' could not be parsed: %s (line %d, column %d)", name ? name : "", doc.ErrorDesc(),
                      doc.ErrorRow(), doc.ErrorCol());
    return false;
  }
  if (!doc.RootElement()) {
    VBaseLog::Warning("XML file '%s' could not be parsed: no root element (line 1, column 1)", name ? name : "");
    return false;
  }
  return true;
}
}  // namespace

bool XMLHelper::IsWellFormedUtf8(const char* text, size_t length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char c = p[i];
    size_t extra;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (length - i <= extra) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k <= extra; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    i += extra + 1;
  }
  return true;
}

void XMLHelper::ParseText(TiXmlDocument& doc, const char* text, int encoding) {
  doc.Clear();
  doc.ClearError();
  if (!text) text = "";
  TiXmlEncoding enc = IsWellFormedUtf8(text, strlen(text)) ? (TiXmlEncoding)encoding : TIXML_ENCODING_LEGACY;
  doc.Parse(text, nullptr, enc);
}

bool XMLHelper::ParseDocument(TiXmlDocument& doc, const char* text, size_t length, const char* name) {
  // TinyXML needs a terminated text.
  std::string copy(text ? text : "", text ? length : 0);
  return ParseTerminated(doc, copy.c_str(), name);
}

bool XMLHelper::LoadDocument(TiXmlDocument& doc, const char* path) {
  // The file is read once into a terminated text and parsed from there.
  std::string text;
  if (!VFileAccessManager::GetInstance().ReadAll(path, text)) {
    VBaseLog::Warning("XML file '%s' not found", path ? path : "");
    return false;
  }
  return ParseTerminated(doc, text.c_str(), path);
}

bool XMLHelper::SaveDocument(const TiXmlDocument& doc, const char* path) {
  TiXmlPrinter printer;
  doc.Accept(&printer);
  if (!VFileAccessManager::GetInstance().WriteAll(path, printer.CStr(), printer.Size())) {
    VBaseLog::Warning("XML file '%s' could not be written", path ? path : "");
    return false;
  }
  return true;
}

TiXmlElement* XMLHelper::SubNode(TiXmlElement* pParent, const char* name, bool bCreate) {
  if (!pParent || !name || !*name) return nullptr;
  if (TiXmlElement* e = pParent->FirstChildElement(name)) return e;
  if (!bCreate) return nullptr;
  return pParent->InsertEndChild(TiXmlElement(name))->ToElement();
}

bool XMLHelper::Exchange_Int(TiXmlElement* pElem, const char* attrib, int& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, VString::Formatted("%d", value).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseInt(t, value);
}

bool XMLHelper::Exchange_UInt(TiXmlElement* pElem, const char* attrib, unsigned int& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, VString::Formatted("%u", value).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseUInt(t, value);
}

bool XMLHelper::Exchange_Float(TiXmlElement* pElem, const char* attrib, float& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib) || !std::isfinite(value)) return false;
    pElem->SetAttribute(attrib, VStringUtil::FormatFloat(value).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseFloat(t, value);
}

bool XMLHelper::Exchange_Bool(TiXmlElement* pElem, const char* attrib, bool& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, value ? "true" : "false");
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseBool(t, value);
}

bool XMLHelper::Exchange_String(TiXmlElement* pElem, const char* attrib, char* pBuffer, int bufferSize, bool bWrite) {
  if (!pBuffer || bufferSize <= 0) return false;
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, std::string(pBuffer, strnlen(pBuffer, (size_t)bufferSize)).c_str());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  if (!t) return false;
  size_t n = strlen(t);
  if (n >= (size_t)bufferSize) return false;
  memcpy(pBuffer, t, n + 1);
  return true;
}

bool XMLHelper::Exchange_String(TiXmlElement* pElem, const char* attrib, std::string& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, value.c_str());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  if (!t) return false;
  value = t;
  return true;
}

bool XMLHelper::Exchange_VString(TiXmlElement* pElem, const char* attrib, VString& value, bool bWrite) {
  return Exchange_String(pElem, attrib, value.str(), bWrite);
}

bool XMLHelper::Exchange_Floats(TiXmlElement* pElem, const char* attrib, float* pValues, int count, bool bWrite) {
  if (!pValues || count <= 0) return false;
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    VString text;
    for (int i = 0; i < count; ++i) {
      if (!std::isfinite(pValues[i])) return false;
      if (i) text += ",";
      text += VStringUtil::FormatFloat(pValues[i]);
    }
    pElem->SetAttribute(attrib, text.AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseFloatList(t, ",", pValues, count);
}

bool XMLHelper::Exchange_Ints(TiXmlElement* pElem, const char* attrib, int* pValues, int count, bool bWrite) {
  if (!pValues || count <= 0) return false;
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    VString text;
    for (int i = 0; i < count; ++i) {
      if (i) text += ",";
      text += VString::Formatted("%d", pValues[i]);
    }
    pElem->SetAttribute(attrib, text.AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  return t && VStringUtil::ParseIntList(t, ",", pValues, count);
}

bool XMLHelper::Exchange_Vec3(TiXmlElement* pElem, const char* attrib, hkvVec3& value, bool bWrite) {
  float f[3] = {value.x, value.y, value.z};
  if (!Exchange_Floats(pElem, attrib, f, 3, bWrite)) return false;
  value.set(f[0], f[1], f[2]);
  return true;
}

bool XMLHelper::Exchange_Color(TiXmlElement* pElem, const char* attrib, VColorRef& value, bool bWrite) {
  if (bWrite) {
    if (!CanWrite(pElem, attrib)) return false;
    pElem->SetAttribute(attrib, VString::Formatted("%d,%d,%d,%d", value.r, value.g, value.b, value.a).AsChar());
    return true;
  }
  const char* t = Attr(pElem, attrib);
  if (!t) return false;
  int c[4] = {0, 0, 0, 255};
  if (!VStringUtil::ParseIntList(t, ",", c, 4) && !VStringUtil::ParseIntList(t, ",", c, 3)) return false;
  for (int v : c)
    if (v < 0 || v > 255) return false;
  value = VColorRef((uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2], (uint8_t)c[3]);
  return true;
}
