// Reads an event batch file (XML, extension "vbatch") into a table of records
// keyed by their unique identifier as read.
//
// Under the root (of any name), each "Batchs" element names its objects' kind in
// "eventtype" ("EventBox" or "EventPoint"); every child element of a "Batchs" is
// one object whose type is its "boxtype" ("eEventBoxType_Start" ..) or
// "pointtype" ("eEventPointType_Way" ..) attribute.
#pragma once

#include <cstddef>

#include "EventObjects/VEventInfoTable.h"

class TiXmlDocument;
class TiXmlElement;

class VEventBatchReader {
 public:
  // Reads every object of the document into the table. False when the document
  // has no root element. Objects of unknown kind or type, and objects with a
  // refused value, are skipped with a log line; a later object with the same
  // identifier replaces the earlier one.
  static bool ReadDocument(const TiXmlDocument& doc, VEventInfoTable& table, const char* szFileName = nullptr);
  // Parses the text of a batch file (not necessarily NUL-terminated); false,
  // with a log line, when it is not well-formed XML.
  static bool ReadText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName = nullptr);

  // The "boxtype" attribute: 0..20 for the box types, 21 (eEventBoxType_Max)
  // when it is missing or names none of them.
  static int ReadEventBoxType(const TiXmlElement* pObject);
  // Reads (bSave false) or writes (bSave true) the "boxtype" attribute; answers the box type.
  static int ExchangeEventBoxType(TiXmlElement* pObject, bool bSave, int iBoxType);
  // The "pointtype" attribute: 0..2, 2 (Count) when it is missing or names none of them.
  static int ReadEventPointType(const TiXmlElement* pObject);
};
