// XML helpers over TinyXML. Documents are read and written through the file
// layer (VFileAccessManager). Every Exchange_* function either reads (bWrite
// false) or writes (bWrite true) one attribute of an element:
// - read: true and the value set when the attribute is there and parses; false
//   and the value unchanged when the element or attribute is missing or the text
//   does not parse (non-finite floats and out-of-range numbers do not parse);
// - write: sets the attribute (false only for a null element or a non-finite float).
// Attribute texts, always in the C locale whatever the process locale:
//   int "-12", unsigned "12", float the shortest exact text ("0.25", "1.0"),
//   bool "true"/"false" (reads also 1/0, yes/no, on/off in any case),
//   float and int lists "1.0,2.5,3.0" (exactly the expected count),
//   colour "r,g,b,a" 0..255 each (reads also "r,g,b" with alpha 255).
#pragma once

#include <string>

#include "Base/VString.h"
#include "Base/hkvMath.h"

class TiXmlDocument;
class TiXmlElement;

class VBASE_IMPEXP XMLHelper {
 public:
  // Loads a document through the file layer. False, with a warning, when the
  // file is missing or does not parse (the warning gives TinyXML's error text,
  // line and column).
  static bool LoadDocument(TiXmlDocument& doc, const char* path);
  // Reads a file through the file layer, as LoadDocument does; false, with the
  // warning LoadDocument gives for a missing file, when it cannot be read.
  static bool ReadFile(const char* path, std::string& text);
  // Parses text (name only for the warning). Same results as LoadDocument.
  static bool ParseDocument(TiXmlDocument& doc, const char* text, size_t length, const char* name);
  // The one way to hand TinyXML a terminated text: a text that is not well-formed
  // UTF-8 is parsed byte by byte (TinyXML's legacy mode), because its UTF-8 mode
  // steps over multi-byte characters by their lead byte and would read past the
  // end of a text cut inside one. TinyXML reads nested elements by recursion, so a
  // text nested deeper than MAX_NESTING_DEPTH elements is refused before it gets
  // there (a warning names the line). `encoding` is a TiXmlEncoding (0: detect).
  // Errors are left in the document for the caller to report.
  static void ParseText(TiXmlDocument& doc, const char* text, int encoding = 0);
  // True when every multi-byte sequence of the text is complete and well-formed.
  static bool IsWellFormedUtf8(const char* text, size_t length);

  // Deepest element nesting that ParseText accepts.
  static constexpr int MAX_NESTING_DEPTH = 256;
  // How deep TinyXML would nest the elements of a terminated text, never less than
  // it would: an element counts from its "<name" on and closes at its "/>" or at an
  // end tag in its content; comments, CDATA sections, declarations and other markup
  // are stepped over as TinyXML steps over them. The scan stops as soon as the depth
  // passes `limit` (the answer is then limit + 1, and only then is *pLine set: the line
  // it happened on).
  // A declaration that TinyXML could read two ways answers limit + 1 as well.
  static int GetNestingDepth(const char* text, int limit, int* pLine = nullptr);

  // The text as it must be handed to TinyXML's printer so that the document it
  // writes is well-formed XML: bytes that are not well-formed UTF-8 and characters
  // XML does not allow (controls other than tab, line feed and carriage return,
  // U+FFFE, U+FFFF; the printer would write them as references that XML refuses)
  // are left out, or each such byte replaced by `replacement` when it is not 0.
  // Answers how many bytes were left out or replaced.
  static size_t MakeWritableText(const char* text, std::string& out, char replacement = 0);
  // True when the text can name an element or an attribute: an ASCII letter or "_"
  // first, then ASCII letters, digits, "_", "-", "." and ":".
  static bool IsXmlName(const char* text);

  // Writes a document through the file layer (creating missing directories).
  static bool SaveDocument(const TiXmlDocument& doc, const char* path);

  // The first child element of that name; with bCreate a missing one is appended.
  static TiXmlElement* SubNode(TiXmlElement* pParent, const char* name, bool bCreate);

  static bool Exchange_Int(TiXmlElement* pElem, const char* attrib, int& value, bool bWrite);
  static bool Exchange_UInt(TiXmlElement* pElem, const char* attrib, unsigned int& value, bool bWrite);
  static bool Exchange_Float(TiXmlElement* pElem, const char* attrib, float& value, bool bWrite);
  static bool Exchange_Bool(TiXmlElement* pElem, const char* attrib, bool& value, bool bWrite);
  // Into a buffer: a text that does not fit (with its terminator) is refused.
  static bool Exchange_String(TiXmlElement* pElem, const char* attrib, char* pBuffer, int bufferSize, bool bWrite);
  static bool Exchange_String(TiXmlElement* pElem, const char* attrib, std::string& value, bool bWrite);
  static bool Exchange_VString(TiXmlElement* pElem, const char* attrib, VString& value, bool bWrite);
  static bool Exchange_Floats(TiXmlElement* pElem, const char* attrib, float* pValues, int count, bool bWrite);
  static bool Exchange_Ints(TiXmlElement* pElem, const char* attrib, int* pValues, int count, bool bWrite);
  static bool Exchange_Vec3(TiXmlElement* pElem, const char* attrib, hkvVec3& value, bool bWrite);
  static bool Exchange_Color(TiXmlElement* pElem, const char* attrib, VColorRef& value, bool bWrite);
};
