// How deep TinyXML nested the elements of a document (also of the part it read before an
// error): what the nesting scan that guards its recursion must never answer less than.
#pragma once

#include <tinyxml.h>

inline int XmlTreeDepth(const TiXmlNode* node) {
  int deepest = 0;
  for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
    const int d = XmlTreeDepth(c) + (c->ToElement() ? 1 : 0);
    if (d > deepest) deepest = d;
  }
  return deepest;
}
