// Parses arbitrary bytes as XML through XMLHelper and exchanges attributes of
// every element in both directions. The nesting scan that guards TinyXML's recursion
// must never answer less than the depth TinyXML builds.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Base/VBaseLog.h"
#include "Base/XMLHelper.h"
#include "../tests/Support/XmlTreeDepth.h"

namespace {
void Quiet(const char*) {}

void Visit(TiXmlElement* e, int depth) {
  for (; e; e = e->NextSiblingElement()) {
    for (TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      std::string name = a->Name();
      int i = 0;
      unsigned int u = 0;
      float f = 0;
      bool b = false;
      char buf[8];
      VString vs;
      float fl[3];
      int il[4];
      hkvVec3 v;
      VColorRef c;
      XMLHelper::Exchange_Int(e, name.c_str(), i, false);
      XMLHelper::Exchange_UInt(e, name.c_str(), u, false);
      XMLHelper::Exchange_Float(e, name.c_str(), f, false);
      XMLHelper::Exchange_Bool(e, name.c_str(), b, false);
      XMLHelper::Exchange_String(e, name.c_str(), buf, sizeof(buf), false);
      XMLHelper::Exchange_VString(e, name.c_str(), vs, false);
      XMLHelper::Exchange_Floats(e, name.c_str(), fl, 3, false);
      XMLHelper::Exchange_Ints(e, name.c_str(), il, 4, false);
      XMLHelper::Exchange_Vec3(e, name.c_str(), v, false);
      XMLHelper::Exchange_Color(e, name.c_str(), c, false);
    }
    // Writing back adds attributes; a missing sub-node is created once.
    float f = 1.5f;
    XMLHelper::Exchange_Float(e, "FuzzF", f, true);
    XMLHelper::SubNode(e, "FuzzChild", false);
    if (depth < 64) Visit(e->FirstChildElement(), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VBaseLog::SetHandler(&Quiet);
  TiXmlDocument doc;
  const bool parsed = XMLHelper::ParseDocument(doc, (const char*)data, size, "fuzz");
  // What TinyXML built (also before an error) lies within the scan's bound.
  const std::string text((const char*)data, size);
  const int bound = XMLHelper::GetNestingDepth(text.c_str(), XMLHelper::MAX_NESTING_DEPTH);
  if (bound <= XMLHelper::MAX_NESTING_DEPTH && XmlTreeDepth(&doc) > bound) __builtin_trap();
  if (parsed) {
    Visit(doc.RootElement(), 0);
    TiXmlPrinter printer;
    doc.Accept(&printer);
  }
  return 0;
}
