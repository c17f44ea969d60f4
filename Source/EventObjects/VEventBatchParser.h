// The one-pass batch reader: reads the records of an event batch text straight from its
// bytes, without a tree, with the records, answers and log lines that the engine's XML
// layer (TinyXML) gives for the same bytes (XMLHelper::ParseText and
// VEventBatchReader::ReadDocument): the same element and attribute names, the values
// with their entity and character references decoded as TinyXML decodes them
// (VEventBatchTextRules), no white-space normalisation, and the same lines in the log.
//
// It reads the common forms of a batch text (what the editor writes, and the like; the
// grammar is in docs/level-events.md) and is unsure of every other text: then it has
// read and logged nothing, and the caller reads the text through TinyXML.
//
// Objects of one start tag repeat their field elements byte for byte but for the
// values: the reader learns those starts from the objects it reads the long way and
// reads them again with one compare. The learnt starts are held in tables of a fixed
// size, found by a hash of all their bytes within a few slots; what does not fit is
// read the long way. Whatever the text, reading it stays linear in its length.
#pragma once

#include <cstddef>

#include "EventObjects/VEventInfoTable.h"

class VEventBatchParser {
 public:
  enum eResult {
    RESULT_READ,    // the objects are in the table
    RESULT_UNSURE,  // TinyXML could read the text otherwise; nothing was read
  };

  // The bounds of the learnt starts of one text.
  static constexpr size_t kLongestStart = 256;     // bytes of a learnt start tag or field start
  static constexpr size_t kMaxLearntTags = 256;    // object start tags learnt
  static constexpr size_t kMaxLearntHeads = 4096;  // field starts learnt
  static constexpr size_t kMaxLearntFields = 256;  // field elements of one start tag learnt
  static constexpr size_t kStartWindow = 8;        // slots a learnt start is looked for in

  // What the learnt starts took for one text (for the tests of their bounds).
  struct ScanCounts {
    size_t m_iLearntTags = 0;    // object start tags learnt
    size_t m_iLearntHeads = 0;   // field starts learnt
    size_t m_iLookups = 0;       // starts looked for among those learnt
    size_t m_iSlotVisits = 0;    // slots of the learnt tables looked at
    size_t m_iByteCompares = 0;  // learnt starts compared with the text byte by byte
  };

  // Reads the objects of iLength bytes of text into the table in one pass over the bytes,
  // with log lines as VEventBatchReader gives them, for the common forms of a batch text;
  // RESULT_UNSURE, with nothing read or logged, for every other text and for a text with
  // a NUL among its bytes. With pCounts, what the learnt starts took is told there.
  static eResult Scan(const char* pText, size_t iLength, VEventInfoTable& table, const char* szFileName,
                      ScanCounts* pCounts = nullptr);
};
