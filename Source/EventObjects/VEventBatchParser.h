// Reads the records of an event batch text through pugixml, an order of magnitude
// faster than the engine's XML layer (TinyXML), with the records that layer gives
// for the same bytes (XMLHelper::ParseText and VEventBatchReader::ReadDocument):
// the same element and attribute names, the values with their entity and character
// references decoded as TinyXML decodes them (its UTF-8 mode when the text is
// well-formed UTF-8 and starts with a byte-order mark or declares UTF-8 or no
// encoding, one byte per reference otherwise; an "&" that starts no reference is
// dropped), no white-space normalisation, and the same lines in the log.
//
// pugixml is stricter than TinyXML in some ways and more lenient in others. What it
// refuses, and any markup that the two could read differently (processing
// instructions, document types, a declaration anywhere but first, text or marks
// before the root, names that TinyXML reads otherwise, repeated attributes, character
// references that TinyXML would follow past their text, nesting past the XML layer's
// limit), is not read here: the caller reads such a text through TinyXML, so every
// text gives the results it always gave.
//
// Before the tree, Scan reads the common forms of a batch text in one pass over its
// bytes with the same results; it leaves every text it is not sure of to Read.
#pragma once

#include <cstddef>

#include "EventObjects/VEventInfoTable.h"

class VEventBatchParser {
 public:
  enum eResult {
    RESULT_READ,     // the objects are in the table
    RESULT_REFUSED,  // pugixml finds the text not well-formed; nothing was read
    RESULT_UNSURE,   // TinyXML could read the text otherwise; nothing was read
  };

  // Reads the objects of iLength bytes of text (no NUL among them) into the table,
  // with log lines as VEventBatchReader gives them. Nothing is logged and nothing
  // read unless the answer is RESULT_READ.
  static eResult Read(const char* pText, size_t iLength, VEventInfoTable& table, const char* szFileName);
  // The same in one pass over the bytes, without a tree, for the common forms of a batch
  // text (what the editor writes: a declaration, comments, elements with quoted
  // attributes, white space between them); RESULT_UNSURE, with nothing read or logged,
  // for every other text, and for a text with a NUL among its bytes. Tried before Read.
  static eResult Scan(const char* pText, size_t iLength, VEventInfoTable& table, const char* szFileName);
};
